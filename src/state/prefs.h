#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace wb {

// How the interface picks light or dark: follow the operating system, or always one of the two.
enum class ThemeMode
{
    system,
    light,
    dark
};

// "system", "light" or "dark": the form kept in "prefs.json".
QString themeModeName(ThemeMode mode);
std::optional<ThemeMode> themeModeFromName(const QString& name);

// The interface languages, in the order the switcher lists them.
const QStringList& supportedLanguages();
bool isSupportedLanguage(const QString& code);

// The operating system's preferred interface language; the translations layer supplies the real one.
using SystemLanguageFn = std::function<QString()>;
// Stands in until a real source is given: the product's own default language.
QString fallbackSystemLanguage();

// The two choices that belong to the machine rather than to the account.
struct Prefs
{
    QString language = QStringLiteral("ru");
    ThemeMode themeMode = ThemeMode::system;

    Prefs copyWith(std::optional<QString> language = std::nullopt,
                   std::optional<ThemeMode> themeMode = std::nullopt) const;
    bool operator==(const Prefs&) const = default;
};

// Access to "prefs.json"; a backend without a file reads nothing and writes nowhere.
class PrefsBackend
{
public:
    static constexpr const char* kFileName = "prefs.json";

    // The file in the data directory; a directory the platform cannot name gives a backend without a file.
    static QCoro::Task<PrefsBackend> open(std::function<QString()> dataDirectory = {});
    static PrefsBackend empty();
    static PrefsBackend atPath(const QString& filePath);

    const std::optional<QString>& path() const { return m_path; }

    // The file's whole text; none without a file or when it does not exist. Throws when it cannot be read.
    std::optional<QString> read() const;
    // Creates the missing directories, then replaces the file. Throws on failure.
    QCoro::Task<> write(QString text) const;

private:
    std::optional<QString> m_path;
};

// Turns the file into Prefs and back; never fails, every fault falls back to the defaults.
class PrefsStore
{
public:
    explicit PrefsStore(PrefsBackend backend = PrefsBackend::empty(), SystemLanguageFn systemLanguage = {});

    static QCoro::Task<PrefsStore> open(SystemLanguageFn systemLanguage = {},
                                        std::function<QString()> dataDirectory = {});

    const PrefsBackend& backend() const { return m_backend; }

    Prefs load() const;
    QCoro::Task<> save(Prefs prefs) const;

    // The exact file text for these preferences.
    static QString encode(const Prefs& prefs);

private:
    QString systemLanguage() const;

    PrefsBackend m_backend;
    SystemLanguageFn m_systemLanguage;
};

// Holds the current Prefs; every change is saved in the background.
class PrefsNotifier : public QObject
{
    Q_OBJECT

public:
    explicit PrefsNotifier(PrefsStore store, QObject* parent = nullptr);

    const Prefs& value() const { return m_value; }
    const PrefsStore& store() const { return m_store; }

    // An unsupported code, or the current one, changes nothing and writes nothing.
    void setLanguage(const QString& code);
    void setThemeMode(ThemeMode mode);

Q_SIGNALS:
    void changed(const wb::Prefs& old, const wb::Prefs& now);

private:
    void replace(const Prefs& next);

    PrefsStore m_store;
    Prefs m_value;
};

} // namespace wb
