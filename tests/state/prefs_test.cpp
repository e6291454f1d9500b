/*
 * Tests for the preferences layer. PrefsStore reads a language and a theme through a PrefsBackend
 * and falls back to the system language and ThemeMode::system for anything missing or invalid.
 * Saving writes compact JSON, creates the missing folders and keeps the file private, and failed
 * writes are swallowed. PrefsNotifier loads once at construction, writes the file on each real
 * change and emits changed with the old and new values. The helpers below build stores whose
 * system language is fixed, so each fallback shows which source won.
 */
#include "models/json.h"
#include "state/prefs.h"
#include "support/coro.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

using namespace wb;
using wb::test::await;

namespace prefs_test {

// The ASSERT_TRUE returns from this void helper on failure. The bytes are flushed when the QFile
// is destroyed at the end of the scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a missing file looks like an empty one.
// Callers that care check QFileInfo::exists separately.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The lambda captures its own QString copy, so the char pointer is not needed after this returns.
SystemLanguageFn systemIs(const char* code)
{
    return [c = QString::fromLatin1(code)] { return c; };
}

PrefsStore storeAt(const QString& file, const char* systemLanguage = "en")
{
    return PrefsStore(PrefsBackend::atPath(file), systemIs(systemLanguage));
}

// prefs.json with a member nested so that the whole text reaches `levels` levels.
QByteArray nestedPrefs(int levels)
{
    // The outer object counts as one level, so the arrays supply the rest. For example, levels=3
    // gives inner=2 and the text {"x":[[]],...}: one object plus two arrays.
    const int inner = levels - 1;
    // The deep member comes first: adding the later members used to copy it once per level.
    return QByteArray(R"({"x":)") + QByteArray(inner, '[') + QByteArray(inner, ']') +
           R"(,"language":"ja","theme":"dark"})";
}

// One row of the loading table. The language and theme are the values expected after load with the
// system language "it".
struct LoadCase
{
    const char* name;
    std::optional<QByteArray> content; // none: no file at all
    const char* language;
    ThemeMode theme;
};

TEST(PrefsStoreTest, LoadsEveryFileShape)
{
    // Language and theme are checked separately: a bad theme keeps a good language and the
    // reverse. The language must match a supported code exactly, so "EN" and "en-GB" fall back.
    // Text nested past kMaxJsonDepth rejects the whole file, including its valid members.
    const LoadCase cases[] = {
        {"missing", std::nullopt, "it", ThemeMode::system},
        {"empty", QByteArray(""), "it", ThemeMode::system},
        {"not json", QByteArray("{language: en"), "it", ThemeMode::system},
        {"json list", QByteArray(R"(["en","dark"])"), "it", ThemeMode::system},
        {"json string", QByteArray(R"("en")"), "it", ThemeMode::system},
        {"json null", QByteArray("null"), "it", ThemeMode::system},
        {"not utf-8", QByteArray("{\"language\":\"en\",\"theme\":\"dark\xff\"}"), "it", ThemeMode::system},
        {"both good", QByteArray(R"({"language":"ja","theme":"dark"})"), "ja", ThemeMode::dark},
        {"members reversed, extra ignored", QByteArray(R"({"x":1,"theme":"light","language":"zh"})"), "zh",
         ThemeMode::light},
        {"unknown language keeps theme", QByteArray(R"({"language":"de","theme":"dark"})"), "it", ThemeMode::dark},
        {"upper-case language", QByteArray(R"({"language":"EN","theme":"light"})"), "it", ThemeMode::light},
        {"region in language", QByteArray(R"({"language":"en-GB","theme":"light"})"), "it", ThemeMode::light},
        {"numeric language", QByteArray(R"({"language":7,"theme":"dark"})"), "it", ThemeMode::dark},
        {"capitalised theme keeps language", QByteArray(R"({"language":"fr","theme":"Dark"})"), "fr",
         ThemeMode::system},
        {"missing theme", QByteArray(R"({"language":"fr"})"), "fr", ThemeMode::system},
        {"theme of wrong kind", QByteArray(R"({"language":"en","theme":true})"), "en", ThemeMode::system},
        {"null members", QByteArray(R"({"language":null,"theme":null})"), "it", ThemeMode::system},
        {"empty object", QByteArray("{}"), "it", ThemeMode::system},
        {"nested at the limit", nestedPrefs(kMaxJsonDepth), "ja", ThemeMode::dark},
        {"nested one beyond the limit", nestedPrefs(kMaxJsonDepth + 1), "it", ThemeMode::system},
        {"nested 60000 levels", nestedPrefs(60000), "it", ThemeMode::system},
        {"whitespace around", QByteArray(" \n{ \"language\" : \"ru\" , \"theme\" : \"light\" }\n"), "ru",
         ThemeMode::light},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh directory per case, so no file from an earlier case is seen.
        test::TempDir dir;
        const QString file = dir.file(QStringLiteral("prefs.json"));
        if (c.content)
            writeFile(file, *c.content);
        // "it" appears in no file here, so getting it back proves the language came from the
        // fallback.
        const Prefs p = storeAt(file, "it").load();
        EXPECT_EQ(p.language, QString::fromLatin1(c.language));
        EXPECT_EQ(p.themeMode, c.theme);
        // Loading never touches the file.
        EXPECT_EQ(QFileInfo::exists(file), c.content.has_value());
        if (c.content) {
            EXPECT_EQ(readFile(file), *c.content);
        }
    }
}

TEST(PrefsStoreTest, UnreadableFileGivesDefaults)
{
    test::TempDir dir;
    // A directory where the file should be cannot be read as text.
    const QString file = dir.file(QStringLiteral("prefs.json"));
    // mkpath makes a directory at the file's own path. Reading it throws, but load turns that into
    // defaults.
    ASSERT_TRUE(QDir().mkpath(file));
    EXPECT_THROW(PrefsBackend::atPath(file).read(), std::exception);
    const Prefs p = storeAt(file, "zh").load();
    EXPECT_EQ(p, (Prefs{QStringLiteral("zh"), ThemeMode::system}));
}

TEST(PrefsStoreTest, SystemLanguageIsAskedOnEveryLoadAndChecked)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("prefs.json"));
    int asked = 0;
    QString answer = QStringLiteral("ja");
    // The counter shows the system language is asked even when the file supplies one.
    PrefsStore store(PrefsBackend::atPath(file), [&] {
        ++asked;
        return answer;
    });
    EXPECT_EQ(store.load().language, QStringLiteral("ja"));
    writeFile(file, R"({"language":"en","theme":"dark"})");
    EXPECT_EQ(store.load().language, QStringLiteral("en"));
    // One ask per load: two loads, two asks, with no caching between them.
    EXPECT_EQ(asked, 2);

    // A source that names no supported language falls back to Russian.
    QFile::remove(file);
    // "de" is not in supportedLanguages, so the system answer itself is rejected.
    answer = QStringLiteral("de");
    EXPECT_EQ(store.load().language, QStringLiteral("ru"));
    // Without any source the fallback is Russian too.
    EXPECT_EQ(PrefsStore(PrefsBackend::atPath(file)).load().language, QStringLiteral("ru"));
}

TEST(PrefsStoreTest, SaveWritesCompactTextLanguageFirstAndCreatesDirectories)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("a/b/prefs.json"));
    const PrefsStore store = storeAt(file);
    await(store.save(Prefs{QStringLiteral("en"), ThemeMode::dark}));
    // No spaces, and language comes before theme, whatever order the fields were set in.
    EXPECT_EQ(readFile(file), QByteArray(R"({"language":"en","theme":"dark"})"));
    await(store.save(Prefs{QStringLiteral("ja"), ThemeMode::system}));
    EXPECT_EQ(readFile(file), QByteArray(R"({"language":"ja","theme":"system"})"));
    EXPECT_EQ(store.load(), (Prefs{QStringLiteral("ja"), ThemeMode::system}));
}

TEST(PrefsStoreTest, TheFileIsTheOwnersOnlyAlsoWhenAnOlderOneWasOpenToOthers)
{
    // Masking with 07777 keeps only the permission bits. A failed stat gives 0, which never equals
    // the expected modes.
    auto modeOf = [](const QString& path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    test::TempDir dir;
    const QString folder = dir.file(QStringLiteral("data"));
    const QString file = folder + QStringLiteral("/prefs.json");
    const PrefsStore store = storeAt(file);
    await(store.save(Prefs{QStringLiteral("en"), ThemeMode::dark}));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);

    ::chmod(QFile::encodeName(file).constData(), 0644);
    // open takes the system-language function and a data-directory lookup and joins prefs.json to
    // that directory.
    auto opening = PrefsStore::open(systemIs("ru"), [&] { return folder; });
    const PrefsStore reopened = await(std::move(opening));
    EXPECT_EQ(modeOf(file), 0600u) << "tightened when opened";
    EXPECT_EQ(reopened.load().language, QStringLiteral("en"));
    await(reopened.save(Prefs{QStringLiteral("ja"), ThemeMode::system}));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(PrefsStoreTest, FailedWritesAreSwallowed)
{
    test::TempDir dir;
    // The parent "directory" is a plain file, so neither the directory nor the file can be made.
    writeFile(dir.file(QStringLiteral("blocker")), "x");
    const QString underFile = dir.file(QStringLiteral("blocker/prefs.json"));
    // The backend itself throws on a failed write; the store's save hides that error.
    EXPECT_THROW(await(PrefsBackend::atPath(underFile).write(QStringLiteral("{}"))), std::exception);
    EXPECT_NO_THROW(await(storeAt(underFile).save(Prefs{})));

    // A read-only directory; root writes into it regardless, so only check what can be checked.
    const QString roDir = dir.file(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(roDir));
    QFile::setPermissions(roDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString roFile = roDir + QStringLiteral("/prefs.json");
    EXPECT_NO_THROW(await(storeAt(roFile).save(Prefs{QStringLiteral("en"), ThemeMode::dark})));
    // root ignores directory permissions, so the file's absence can only be expected for other
    // users.
    if (geteuid() != 0) {
        EXPECT_FALSE(QFileInfo::exists(roFile));
    }
    // Write permission is restored so the temporary directory can be removed afterwards.
    QFile::setPermissions(roDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(PrefsStoreTest, BackendWithoutFile)
{
    // A backend with no path: reading yields nothing and writing is a no-op.
    const PrefsBackend none = PrefsBackend::empty();
    EXPECT_FALSE(none.path());
    EXPECT_EQ(none.read(), std::nullopt);
    EXPECT_NO_THROW(await(none.write(QStringLiteral("{}"))));
    EXPECT_EQ(PrefsStore(none, systemIs("fr")).load(), (Prefs{QStringLiteral("fr"), ThemeMode::system}));
}

TEST(PrefsStoreTest, OpenJoinsTheFileNameToTheDataDirectory)
{
    test::TempDir dir;
    const PrefsStore store = await(PrefsStore::open(systemIs("en"), [&] { return dir.path(); }));
    ASSERT_TRUE(store.backend().path());
    EXPECT_EQ(*store.backend().path(), dir.file(QStringLiteral("prefs.json")));

    // No data directory, or a failing lookup: a store that keeps nothing.
    EXPECT_FALSE(await(PrefsStore::open({}, [] { return QString(); })).backend().path());
    EXPECT_FALSE(
        await(PrefsStore::open({}, []() -> QString { throw std::runtime_error("no home"); })).backend().path());

    // By default the platform's data directory, which tests can redirect.
    qputenv("WORKBLOOM_DATA_DIR", dir.path().toUtf8());
    const PrefsStore platform = await(PrefsStore::open());
    qunsetenv("WORKBLOOM_DATA_DIR");
    ASSERT_TRUE(platform.backend().path());
    EXPECT_EQ(*platform.backend().path(), dir.file(QStringLiteral("prefs.json")));
}

TEST(PrefsNotifierTest, FirstStartWritesNothingUntilAChange)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("prefs.json"));
    PrefsNotifier prefs(storeAt(file, "en"));
    QSignalSpy spy(&prefs, &PrefsNotifier::changed);
    EXPECT_EQ(prefs.value(), (Prefs{QStringLiteral("en"), ThemeMode::system}));

    // None of these calls changes the value: the same language, an unsupported one, and a case
    // variant that must match exactly.
    prefs.setLanguage(QStringLiteral("en")); // the current one
    prefs.setLanguage(QStringLiteral("de")); // unsupported
    prefs.setLanguage(QStringLiteral("EN"));
    prefs.setThemeMode(ThemeMode::system); // the current one
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(file));

    prefs.setThemeMode(ThemeMode::dark);
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the old value first and then the new one, both as Prefs in QVariants.
    EXPECT_EQ(spy.at(0).at(0).value<Prefs>(), (Prefs{QStringLiteral("en"), ThemeMode::system}));
    EXPECT_EQ(spy.at(0).at(1).value<Prefs>(), (Prefs{QStringLiteral("en"), ThemeMode::dark}));
    EXPECT_EQ(readFile(file), QByteArray(R"({"language":"en","theme":"dark"})"));
}

TEST(PrefsNotifierTest, ChangesAccumulateInTheFile)
{
    test::TempDir dir;
    const QString file = dir.file(QStringLiteral("sub/prefs.json"));
    {
        PrefsNotifier prefs(storeAt(file, "ru"));
        prefs.setLanguage(QStringLiteral("en"));
        // The file is read right after each setter, so the write has finished by the time the
        // setter returns. Each write holds the full current value.
        EXPECT_EQ(readFile(file), QByteArray(R"({"language":"en","theme":"system"})"));
        prefs.setThemeMode(ThemeMode::dark);
        EXPECT_EQ(readFile(file), QByteArray(R"({"language":"en","theme":"dark"})"));
        prefs.setThemeMode(ThemeMode::light);
        EXPECT_EQ(prefs.value(), (Prefs{QStringLiteral("en"), ThemeMode::light}));
    }
    // The next start reads what the last change left.
    PrefsNotifier again(storeAt(file, "ru"));
    EXPECT_EQ(again.value(), (Prefs{QStringLiteral("en"), ThemeMode::light}));
}

TEST(PrefsNotifierTest, FileIsReadOnceAndAFailedSaveKeepsTheChange)
{
    test::TempDir dir;
    writeFile(dir.file(QStringLiteral("blocker")), "x");
    // Saving under a plain file fails silently, and the in-memory value still takes the change.
    PrefsNotifier prefs(storeAt(dir.file(QStringLiteral("blocker/prefs.json")), "fr"));
    prefs.setLanguage(QStringLiteral("it"));
    EXPECT_EQ(prefs.value().language, QStringLiteral("it"));

    const QString file = dir.file(QStringLiteral("prefs.json"));
    // Loaded here, before the file exists, so the later write is not seen.
    PrefsNotifier live(storeAt(file, "fr"));
    writeFile(file, R"({"language":"ja","theme":"dark"})");
    // A change made to the file from outside waits for the next start.
    EXPECT_EQ(live.value(), (Prefs{QStringLiteral("fr"), ThemeMode::system}));
}

TEST(PrefsTest, CopyWithAndNames)
{
    const Prefs p{QStringLiteral("en"), ThemeMode::light};
    EXPECT_EQ(p.copyWith(), p);
    EXPECT_EQ(p.copyWith(QStringLiteral("ja")), (Prefs{QStringLiteral("ja"), ThemeMode::light}));
    // std::nullopt leaves the language as it was and changes only the theme.
    EXPECT_EQ(p.copyWith(std::nullopt, ThemeMode::dark), (Prefs{QStringLiteral("en"), ThemeMode::dark}));
    // "ru" is the fallback used when no source names a supported language.
    EXPECT_EQ(supportedLanguages(), (QStringList{QStringLiteral("ru"), QStringLiteral("en"), QStringLiteral("fr"),
                                                 QStringLiteral("it"), QStringLiteral("ja"), QStringLiteral("zh")}));
    // Every mode's name parses back to the same mode.
    for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark})
        EXPECT_EQ(themeModeFromName(themeModeName(m)), m);
    // Names are matched case-sensitively, as the "Dark" loading case relies on.
    EXPECT_EQ(themeModeFromName(QStringLiteral("Dark")), std::nullopt);
}

} // namespace prefs_test
