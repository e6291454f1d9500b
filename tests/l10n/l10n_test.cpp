/*
 * Checks the localisation layer from its rules up to the source tree. pluralCategory picks a form
 * for a language and count; L10n::t looks up a key, tries the "<key>_<category>" form when a
 * "count" is an integer, then fills {name} placeholders; duration formats seconds; the language
 * list, systemLanguage and L10nContext choose and announce the active language. statedCategory is
 * an independent copy of the plural rules that the library's answers are compared against. The
 * last two groups check the translation table: pluralBases and categoriesOf give the keys each
 * language must hold, and scanKeyUses finds literal keys in sources so each can be matched against
 * the Russian texts.
 */
#include "l10n/l10n.h"
#include "l10n/l10n_context.h"
#include "l10n/translations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace wb {
namespace l10n_test {

// Converts a UTF-8 literal, so the Cyrillic and CJK expectations below reach QString intact.
QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Gives gtest a std::string, which it can compare with a const char* expectation and print
// readably on failure.
std::string s(const QString& text)
{
    return text.toStdString();
}

// Builds placeholder parameters from a brace list, one entry per pair under the converted name.
L10nParams params(std::initializer_list<std::pair<const char*, QVariant>> list)
{
    L10nParams p;
    for (const auto& [name, value] : list)
        p.insert(q(name), value);
    return p;
}

// ---- plural categories ------------------------------------------------------------------------

TEST(PluralCategory, FollowsEachLanguageRule)
{
    // One expected category for a language code and a count.
    struct Row
    {
        const char* lang;
        qint64 n;
        const char* category;
    };
    const Row rows[] = {
        {"ru", 0, "many"},
        {"ru", 1, "one"},
        {"ru", 2, "few"},
        {"ru", 4, "few"},
        {"ru", 5, "many"},
        {"ru", 11, "many"},
        {"ru", 12, "many"},
        {"ru", 14, "many"},
        {"ru", 21, "one"},
        {"ru", 22, "few"},
        {"ru", 25, "many"},
        {"ru", 101, "one"},
        {"ru", 111, "many"},
        {"ru", 112, "many"},
        {"ru", 1002, "few"},
        {"en", 0, "other"},
        {"en", 1, "one"},
        {"en", 2, "other"},
        {"en", 5, "other"},
        {"en", 11, "other"},
        {"en", 21, "other"},
        {"en", 22, "other"},
        {"en", 25, "other"},
        {"en", 101, "other"},
        {"en", 111, "other"},
        {"it", 0, "other"},
        {"it", 1, "one"},
        {"it", 2, "other"},
        {"it", 21, "other"},
        {"it", 101, "other"},
        {"fr", 0, "one"},
        {"fr", 1, "one"},
        {"fr", 2, "other"},
        {"fr", 5, "other"},
        {"fr", 11, "other"},
        {"fr", 21, "other"},
        {"fr", 101, "other"},
        {"fr", 111, "other"},
        {"ja", 0, "other"},
        {"ja", 1, "other"},
        {"ja", 2, "other"},
        {"ja", 21, "other"},
        {"ja", 111, "other"},
        {"zh", 0, "other"},
        {"zh", 1, "other"},
        {"zh", 5, "other"},
        {"zh", 22, "other"},
        {"zh", 101, "other"},
        {"de", 1, "other"},
        {"", 1, "other"},
        // Remainders are non-negative: -1 leaves 9 and -9 leaves 1 (and 91) in Russian.
        {"ru", -1, "many"},
        {"ru", -9, "one"},
        {"ru", -8, "few"},
        {"fr", -1, "other"},
        {"en", -1, "other"},
    };
    // The language and count are streamed so a failing row can be identified among the many.
    for (const auto& row : rows)
        EXPECT_EQ(s(pluralCategory(q(row.lang), row.n)), row.category) << row.lang << " " << row.n;
}

// The rule table as stated, for every language alike, to hold the library's answers against.
QString statedCategory(const QString& lang, qint64 n)
{
    // C++ % keeps the sign of the dividend, so -9 % 10 is -9; adding m and reducing again gives 1.
    // The first remainder lies strictly between -m and m, so the sum cannot overflow even for the
    // qint64 minimum.
    const auto mod = [](qint64 v, qint64 m) { return (v % m + m) % m; };
    if (lang == u"ru") {
        // Ends in 1 but not in 11: 21 gives one, while 111 leaves 11 modulo 100 and falls through.
        if (mod(n, 10) == 1 && mod(n, 100) != 11)
            return q("one");
        // Ends in 2 to 4 outside 12 to 14: 22 gives few, 112 leaves 12 and gives many.
        if (mod(n, 10) >= 2 && mod(n, 10) <= 4 && (mod(n, 100) < 12 || mod(n, 100) > 14))
            return q("few");
        return q("many");
    }
    // An exact comparison, so -1 in French is "other", not "one".
    if (lang == u"fr")
        return n == 0 || n == 1 ? q("one") : q("other");
    if (lang == u"en" || lang == u"it")
        return n == 1 ? q("one") : q("other");
    // Japanese, Chinese and any code not named above, such as "de", "pl" or the empty code.
    return q("other");
}

TEST(PluralCategory, MatchesTheStatedRuleFromZeroToTwoHundredAndForLargeCounts)
{
    // Every count from -200 to 200 covers all remainders modulo 100 on both signs.
    std::vector<qint64> counts;
    for (qint64 n = -200; n <= 200; ++n)
        counts.push_back(n);
    // Large bases, so the rule is shown to read only the last digits and not the size of the
    // count.
    for (qint64 base : {qint64(1000), qint64(1000000), qint64(1000000000), qint64(1000000000000),
                        qint64(1000000000000000), qint64(9007199254740992)}) {
        // Each delta gives the large base an ending that matters to the Russian rule, for example
        // 1000000 + 21 ends in 21 and is "one", 1000 + 111 ends in 11 and is "many".
        for (qint64 delta : {-12, -2, -1, 0, 1, 2, 11, 21, 22, 101, 111}) {
            counts.push_back(base + delta);
            // Negated as well, so negative remainders are checked at large magnitudes too.
            counts.push_back(-(base + delta));
        }
    }
    // The extremes go in as they are; the minimum is never negated here, so no overflow happens
    // while the list is built.
    counts.push_back(std::numeric_limits<qint64>::max());
    counts.push_back(std::numeric_limits<qint64>::max() - 8);
    counts.push_back(std::numeric_limits<qint64>::min());
    counts.push_back(std::numeric_limits<qint64>::min() + 1);
    // "de", "pl" and the empty code have no rule of their own, so they must always give "other".
    for (const char* lang : {"ru", "en", "fr", "it", "ja", "zh", "de", "pl", ""}) {
        for (qint64 n : counts)
            EXPECT_EQ(s(pluralCategory(q(lang), n)), s(statedCategory(q(lang), n))) << lang << " " << n;
    }
}

// ---- lookup -----------------------------------------------------------------------------------

TEST(L10nLookup, PluralFormsAndFallbacks)
{
    // One lookup: language, key, parameters and the exact text expected back.
    struct Row
    {
        const char* lang;
        const char* key;
        L10nParams params;
        const char* expected;
    };
    const Row rows[] = {
        {"en", "sync.offlinePending", params({{"count", 1}}), "Offline · 1 change waiting to sync"},
        {"en", "sync.offlinePending", params({{"count", 5}}), "Offline · 5 changes waiting to sync"},
        {"en", "sync.offlinePending", params({{"count", 0}}), "Offline · 0 changes waiting to sync"},
        {"ru", "sync.offlinePending", params({{"count", 5}}), "Офлайн · 5 изменений ждут отправки"},
        {"ru", "sync.offlinePending", params({{"count", 22}}), "Офлайн · 22 изменения ждут отправки"},
        {"ru", "sync.offlinePending", params({{"count", 21}}), "Офлайн · 21 изменение ждёт отправки"},
        {"ru", "admin.tasks", params({{"count", 111}}), "111 задач"},
        {"fr", "admin.tasks", params({{"count", 0}}), "0\u00a0tâche"},
        {"fr", "admin.tasks", params({{"count", 2}}), "2\u00a0tâches"},
        {"it", "admin.found", params({{"count", 1}}), "1 utente"},
        {"ja", "admin.found", params({{"count", 1}}), "1 人のユーザー"},
        {"zh", "admin.tasks", params({{"count", 1}}), "1 个任务"},
        // Other integer types count too.
        {"en", "admin.found", params({{"count", QVariant::fromValue(qint64(1))}}), "1 user"},
        {"en", "admin.found", params({{"count", QVariant::fromValue(2u)}}), "2 users"},
        {"ru", "admin.found", params({{"count", QVariant::fromValue(std::numeric_limits<qulonglong>::max())}}),
         "Найдено 18446744073709551615 пользователей"},
        // A count that is not an integer selects no form; the base key has no text of its own.
        {"en", "sync.offlinePending", params({{"count", 1.0}}), "sync.offlinePending"},
        {"ru", "admin.found", params({{"count", 1.5}}), "admin.found"},
        {"en", "admin.found", params({{"count", q("3")}}), "admin.found"},
        {"en", "admin.found", params({{"count", true}}), "admin.found"},
        {"en", "admin.found", params({{"n", 3}}), "admin.found"},
        // An unknown language reads the Russian texts with its own ("other") rule.
        {"de", "nav.board", {}, "Доска"},
        {"de", "sync.offlinePending", params({{"count", 5}}), "Офлайн · 5 изменения ждут отправки"},
        {"de", "admin.found", params({{"count", 5}}), "admin.found"},
        // A key no map holds comes back unchanged, placeholders included.
        {"en", "no.such {count}", params({{"count", 2}}), "no.such {count}"},
        {"ja", "nav.nothing", {}, "nav.nothing"},
    };
    // A fresh L10n is built for each row, so no language choice carries over from one row to the
    // next.
    for (const auto& row : rows)
        EXPECT_EQ(s(L10n(q(row.lang)).t(q(row.key), row.params)), row.expected) << row.lang << " " << row.key;
}

TEST(L10nLookup, Placeholders)
{
    struct Row
    {
        const char* lang;
        const char* key;
        L10nParams params;
        const char* expected;
    };
    // A placeholder without a parameter, or with a null QVariant, stays as written, and parameters
    // the text does not name are ignored. A substituted value is not expanded again, so "disk
    // {full}" survives. A plural form named directly is an ordinary key, and with no parameters
    // its {count} stays unfilled.
    const Row rows[] = {
        {"ru", "dur.hm", params({{"h", 1}}), "1 ч {m} мин"},
        {"en", "sync.pending", {}, "Syncing · {n}"},
        {"en", "sync.offlinePending_one", {}, "Offline · {count} change waiting to sync"},
        {"en", "sync.pending", params({{"n", QVariant()}}), "Syncing · {n}"},
        {"en", "sync.pending", params({{"n", 7}, {"unused", 1}}), "Syncing · 7"},
        {"en", "common.error", params({{"e", q("disk {full}")}}), "Error: disk {full}"},
        {"en", "public.period", params({{"from", q("1 May")}, {"to", q("9 May")}}), "Period: 1 May — 9 May"},
        {"en", "admin.adStats", params({{"shows", 12}, {"clicks", 3}}), "12 views, 3 clicks"},
        {"ja", "dur.ms", params({{"m", 1}, {"s", q("05")}}), "1分05秒"},
        {"en", "reports.markAllConfirm", params({{"n", 3}, {"name", q("ACME")}}),
         "Mark 3 tasks for ACME as paid?\nThey will disappear from new reports and can no longer be reopened."},
        {"ru", "nav.logout", params({{"user", q("offline")}}), "Выйти (offline)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(s(L10n(q(row.lang)).t(q(row.key), row.params)), row.expected) << row.lang << " " << row.key;
}

// ---- durations --------------------------------------------------------------------------------

TEST(L10nDuration, FormatsSpans)
{
    struct Row
    {
        const char* lang;
        double seconds;
        const char* expected;
    };
    // Seconds are rounded to whole seconds before they are split: 59.5 becomes 60 and reads "1 min
    // 00 s", 3599.5 becomes 3600 and moves to hours. In the hour form the seconds are dropped, so
    // 3725 (1 h 2 min 5 s) reads "1 h 02 min". The smaller unit is padded to two digits, hours are
    // not capped (200 h), and NaN reads as 0.
    const Row rows[] = {
        {"en", 0, "0 s"},
        {"en", 5, "5 s"},
        {"en", 0.4, "0 s"},
        {"en", 0.5, "1 s"},
        {"en", 65, "1 min 05 s"},
        {"en", 59.5, "1 min 00 s"},
        {"en", 3599, "59 min 59 s"},
        {"en", 3599.5, "1 h 00 min"},
        {"en", 3600, "1 h 00 min"},
        {"en", 3725, "1 h 02 min"},
        {"en", 36000 + 59 * 60 + 59, "10 h 59 min"},
        {"en", 200 * 3600, "200 h 00 min"},
        {"ru", 3725, "1 ч 02 мин"},
        {"ru", 65, "1 мин 05 с"},
        {"fr", 9, "9 s"},
        {"ja", 3725, "1時間02分"},
        {"ja", 65, "1分05秒"},
        {"zh", 3725, "1 小时 02 分钟"},
        {"zh", 7, "7 秒"},
        {"en", std::numeric_limits<double>::quiet_NaN(), "0 s"},
    };
    // The language and the raw seconds are streamed so a failing row can be identified.
    for (const auto& row : rows)
        EXPECT_EQ(s(L10n(q(row.lang)).duration(row.seconds)), row.expected) << row.lang << " " << row.seconds;
}

// ---- languages --------------------------------------------------------------------------------

TEST(L10nLanguages, NamesCodesAndTableShareOneOrder)
{
    // The codes and the native names are written in one order; the loop below requires
    // languageNames and translations to list them in that order too.
    const QStringList codes = {q("ru"), q("en"), q("fr"), q("it"), q("ja"), q("zh")};
    const QStringList names = {q("Русский"), q("English"), q("Français"), q("Italiano"), q("日本語"), q("简体中文")};
    ASSERT_EQ(languageNames().size(), codes.size());
    for (qsizetype i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(languageNames().at(i).first, codes.at(i));
        EXPECT_EQ(languageNames().at(i).second, names.at(i));
        // translations() is indexed in the same order, so position i of each list refers to one
        // language.
        EXPECT_EQ(translations().at(i).code, codes.at(i));
    }
    EXPECT_EQ(supportedLanguages(), codes);
    EXPECT_FALSE(isSupportedLanguage(q("de")));
    // A default-constructed L10n is Russian.
    EXPECT_EQ(L10n().languageCode(), q("ru"));
}

TEST(L10nLanguages, SystemLanguageTakesFirstSupportedLanguageSubtag)
{
    struct Row
    {
        QStringList locales;
        const char* expected;
    };
    // The first locale whose language subtag is supported wins, whatever its case, separator or
    // script subtag ("JA_jp", "zh-Hant-TW"). "C" and unsupported languages are passed over, and
    // with no supported locale, or none at all, the answer is Russian.
    const Row rows[] = {
        {{q("de-DE"), q("fr-CA")}, "fr"},
        {{q("de-DE"), q("pt-BR")}, "ru"},
        {{q("en-GB")}, "en"},
        {{q("zh-Hant-TW"), q("en-US")}, "zh"},
        {{q("JA_jp")}, "ja"},
        {{q("it")}, "it"},
        {{q("C"), q("es-419"), q("en")}, "en"},
        {{}, "ru"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(s(systemLanguage(row.locales)), row.expected) << s(row.locales.join(u','));
    // With no argument the system's own locales are read; whatever they are, the result must be a
    // supported code.
    EXPECT_TRUE(isSupportedLanguage(systemLanguage()));
}

TEST(L10nLanguages, DelegateAcceptsOnlySupportedLanguages)
{
    // A region the table does not list is still accepted by its language; zh_TW loads the "zh"
    // texts.
    EXPECT_TRUE(L10nDelegate::isSupported(QLocale(q("en_GB"))));
    EXPECT_TRUE(L10nDelegate::isSupported(QLocale(q("zh_TW"))));
    EXPECT_FALSE(L10nDelegate::isSupported(QLocale(q("de_DE"))));
    EXPECT_EQ(L10nDelegate::load(QLocale(q("zh_TW"))).languageCode(), q("zh"));
    EXPECT_EQ(L10nDelegate::load(QLocale(q("fr_CA"))).t(q("common.yes")), q("Oui"));
}

TEST(L10nContextTest, RussianUntilSetAndNotifiesOnChange)
{
    // The process-wide context answers in Russian before any language has been set on it.
    EXPECT_EQ(L10nContext::instance().t(q("nav.board")), q("Доска"));

    L10nContext context;
    // The spy records each languageChanged emission, and its first argument is the new code.
    QSignalSpy spy(&context, &L10nContext::languageChanged);
    EXPECT_EQ(context.language(), q("ru"));

    context.setLanguage(q("en"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), q("en"));
    EXPECT_EQ(context.t(q("nav.board")), q("Board"));
    EXPECT_EQ(context.l10n().duration(65), q("1 min 05 s"));

    // Setting the language already in force emits nothing.
    context.setLanguage(q("en"));
    EXPECT_EQ(spy.count(), 1);

    // An unsupported code falls back to Russian; coming from English that is a change and is
    // announced. "xx" then resolves to Russian again, so nothing more is emitted.
    context.setLanguage(q("de"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(context.language(), q("ru"));
    context.setLanguage(q("xx"));
    EXPECT_EQ(spy.count(), 2);
}

// ---- coverage of the table ----------------------------------------------------------------------

const QRegularExpression& pluralKeyPattern()
{
    // Splits a key into base and form suffix; .+ is greedy, so "a_b_one" has the base "a_b".
    static const QRegularExpression re(q("^(.+)_(one|few|many|other)$"));
    return re;
}

QSet<QString> placeholderNames(const QString& text)
{
    // A placeholder is a brace pair around letters, digits and underscores; other braced text is
    // not a name.
    static const QRegularExpression re(q("\\{([A-Za-z0-9_]+)\\}"));
    QSet<QString> names;
    for (auto it = re.globalMatch(text); it.hasNext();)
        names.insert(it.next().captured(1));
    return names;
}

// Collects the bases of suffixed keys from every language, so a family found in only one language
// still counts.
QSet<QString> pluralBases()
{
    QSet<QString> bases;
    for (const auto& language : translations()) {
        for (auto it = language.texts.cbegin(); it != language.texts.cend(); ++it) {
            const auto m = pluralKeyPattern().match(it.key());
            if (m.hasMatch())
                bases.insert(m.captured(1));
        }
    }
    return bases;
}

// The forms a language's rule can ask for.
QSet<QString> categoriesOf(const QString& lang)
{
    // Counts 0 to 999 reach every category the rules above can return, for example 1, 2 and 5 for
    // Russian.
    QSet<QString> categories;
    for (qint64 n = 0; n < 1000; ++n)
        categories.insert(pluralCategory(lang, n));
    return categories;
}

TEST(TranslationTable, EveryKeyInEveryLanguageWithTheRussianPlaceholders)
{
    // The Russian map is dereferenced without a check; the table test requires that it is present.
    const QHash<QString, QString>& ru = *textsFor(q("ru"));
    const QSet<QString> bases = pluralBases();
    // The exact set of plural families; adding or removing one means changing this set as well.
    EXPECT_EQ(bases, (QSet<QString>{q("sync.offlinePending"), q("admin.found"), q("admin.tasks"),
                                    q("sync.unsentSignOut"), q("sync.unsentOtherAccount")}));

    // The Russian plain keys are the set that every language must hold.
    QSet<QString> plainKeys;
    for (auto it = ru.cbegin(); it != ru.cend(); ++it) {
        if (!pluralKeyPattern().match(it.key()).hasMatch())
            plainKeys.insert(it.key());
    }

    // Where a translation may be empty because the language's word order leaves nothing before the link.
    const QSet<QString> emptyByDesign = {q("ja/auth.consentBefore")};

    for (const auto& language : translations()) {
        const QString& lang = language.code;
        // Each language needs the plain keys plus one "<base>_<category>" key for each category
        // its own rule can return: English gets _one and _other for each base, Japanese only
        // _other.
        QSet<QString> expected = plainKeys;
        for (const QString& base : bases) {
            for (const QString& category : categoriesOf(lang))
                expected.insert(base + u'_' + category);
        }
        // Russian keeps an "other" form of this family for languages whose rule asks for it.
        if (lang == u"ru")
            expected.insert(q("sync.offlinePending_other"));

        // Both differences are reported, missing keys and extra keys separately, so each failure
        // names the key.
        const QStringList keys = language.texts.keys();
        const QSet<QString> actual(keys.cbegin(), keys.cend());
        for (const QString& key : expected - actual)
            ADD_FAILURE() << s(lang) << " lacks " << s(key);
        for (const QString& key : actual - expected)
            ADD_FAILURE() << s(lang) << " holds an unexpected key " << s(key);

        // A plural form is compared with the union of the placeholders over all Russian forms of
        // its base, because the forms of another language need not match the Russian forms one by
        // one.
        for (auto it = language.texts.cbegin(); it != language.texts.cend(); ++it) {
            const auto m = pluralKeyPattern().match(it.key());
            QSet<QString> russian;
            if (m.hasMatch()) {
                for (const QString& category : {q("one"), q("few"), q("many"), q("other")}) {
                    if (const auto r = ru.constFind(m.captured(1) + u'_' + category); r != ru.cend())
                        russian |= placeholderNames(r.value());
                }
            } else {
                russian = placeholderNames(ru.value(it.key()));
            }
            EXPECT_EQ(placeholderNames(it.value()), russian) << s(lang) << " " << s(it.key()) << ": " << s(it.value());
            // Exceptions are listed as "language/key", so one empty text is allowed without
            // excusing that key in other languages.
            if (!emptyByDesign.contains(lang + u'/' + it.key())) {
                EXPECT_FALSE(it.value().trimmed().isEmpty()) << s(lang) << " " << s(it.key());
            }
        }
    }
}

TEST(TranslationTable, HoldsTheKeysThatCodeBuildsAtRunTime)
{
    // These keys are composed from a prefix and a wire value, so the source scan cannot see them.
    const char* keys[] = {
        "col.todo",
        "col.in_progress",
        "col.done",
        "col.empty.todo",
        "col.empty.in_progress",
        "col.empty.done",
        "req.status.self_employed",
        "req.status.ip",
        "req.status.ooo",
        "req.status.foreign",
        "admin.placement.banner",
        "admin.placement.interstitial",
        "dur.hm",
        "dur.ms",
        "dur.s",
    };
    // Each composed key must exist in each language, since a scan of literal keys cannot find
    // them.
    for (const auto& language : translations()) {
        for (const char* key : keys)
            EXPECT_TRUE(language.texts.contains(q(key))) << s(language.code) << " " << key;
    }
    // An unsupported language gets no map at all, not a fallback map.
    EXPECT_EQ(textsFor(q("de")), nullptr);
}

// ---- coverage of the code -----------------------------------------------------------------------

struct KeyUse
{
    // The key as written inside the literal.
    QString key;
    // The place of the use as "file:line", for the failure message.
    QString where;
};

// The documented call form: t(QStringLiteral("key")), on any receiver.
QList<KeyUse> scanKeyUses(const QString& source, const QString& fileName)
{
    // The look-behind rejects a t that ends a longer name, so format(QStringLiteral(...)) is not a
    // key use. \s also matches newlines, so a call split over lines is found. The key may not hold
    // quotes or backslashes.
    static const QRegularExpression re(q("(?<![A-Za-z0-9_])t\\(\\s*QStringLiteral\\(\\s*\"([^\"\\\\]*)\"\\s*\\)"));
    QList<KeyUse> uses;
    for (auto it = re.globalMatch(source); it.hasNext();) {
        const auto m = it.next();
        // The line is one more than the number of newlines before the match, so a match on the
        // first line reports 1.
        const qsizetype line = source.left(m.capturedStart()).count(u'\n') + 1;
        uses.append({m.captured(1), fileName + u':' + QString::number(line)});
    }
    return uses;
}

TEST(TranslationKeysInCode, ScannerFindsTheDocumentedForm)
{
    const QString sample =
        q("auto a = l10n.t(QStringLiteral(\"nav.board\"));\n"
          "auto b = ctx->t(\n    QStringLiteral( \"admin.found\" ), {{QStringLiteral(\"count\"), n}});\n"
          "auto c = format(QStringLiteral(\"not.a.key\"));\n"
          "auto d = L10nContext::instance().t(QStringLiteral(\"sync.pending\"), p);\n");
    const auto uses = scanKeyUses(sample, q("sample.cpp"));
    // Exactly three uses, in source order, prove that format() was not taken for t().
    ASSERT_EQ(uses.size(), 3);
    EXPECT_EQ(uses.at(0).key, q("nav.board"));
    EXPECT_EQ(uses.at(1).key, q("admin.found"));
    EXPECT_EQ(uses.at(1).where, q("sample.cpp:2"));
    EXPECT_EQ(uses.at(2).key, q("sync.pending"));
}

TEST(TranslationKeysInCode, EveryLiteralKeyExists)
{
    // The root comes from the WB_SOURCE_DIR macro given to this build.
    const QString root = QString::fromUtf8(WB_SOURCE_DIR);
    const QHash<QString, QString>& ru = *textsFor(q("ru"));
    const QSet<QString> bases = pluralBases();

    int files = 0;
    QSet<QString> found;
    // Walks every .h and .cpp file under the root, through all subdirectories.
    QDirIterator it(root, {q("*.h"), q("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << s(path);
        ++files;
        for (const auto& use : scanKeyUses(QString::fromUtf8(file.readAll()), path)) {
            found.insert(use.key);
            // A key is known if Russian has it as a plain key or if it is a plural base, which t
            // turns into a suffixed form when given a count.
            EXPECT_TRUE(ru.contains(use.key) || bases.contains(use.key))
                << s(use.where) << ": no text for \"" << s(use.key) << "\"";
        }
    }
    // Without this, a wrong root would find no files and pass without checking anything.
    ASSERT_GT(files, 0) << "no sources under " << s(root);
    // The usage example in l10n.h is scanned like any other call, which shows the scan reaches the tree.
    EXPECT_TRUE(found.contains(q("nav.board")));
    // A second literal key that must be found for the scan to count as having reached the sources.
    EXPECT_TRUE(found.contains(q("sync.offlinePending")));
}

} // namespace l10n_test
} // namespace wb
