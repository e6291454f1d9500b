/*
 * Reads and writes the interface language and theme in a small JSON file in the data directory.
 * PrefsBackend owns the file path; when no directory can be found it has none, reads return
 * nothing and writes do nothing. PrefsStore turns the file into Prefs and checks each field on its
 * own, so any field that is missing or unknown takes its default. PrefsNotifier loads once in its
 * constructor, holds the current value, emits changed on each change and starts a save without
 * waiting for it. Failed saves are ignored, and the change lasts for this run only.
 */
#include "state/prefs.h"

#include "l10n/l10n.h"
#include "models/json.h"
#include "platform/app_paths.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

namespace wb {

QString themeModeName(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        break;
    }
    // ThemeMode::system breaks out of the switch to this return, so any value without a case also
    // gives "system".
    return QStringLiteral("system");
}

std::optional<ThemeMode> themeModeFromName(const QString& name)
{
    // Compares the name against the name of each mode. Any other text gives none, and load() then
    // keeps the default theme.
    for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (themeModeName(m) == name)
            return m;
    }
    return std::nullopt;
}

// supportedLanguages() and isSupportedLanguage() come from the translations layer (l10n.cpp).

QString fallbackSystemLanguage()
{
    return QStringLiteral("ru");
}

Prefs Prefs::copyWith(std::optional<QString> newLanguage, std::optional<ThemeMode> newThemeMode) const
{
    Prefs p = *this;
    // Only the fields given are replaced: copyWith(code) keeps the theme, and
    // copyWith(std::nullopt, mode) keeps the language.
    if (newLanguage)
        p.language = *newLanguage;
    if (newThemeMode)
        p.themeMode = *newThemeMode;
    return p;
}

// ---- PrefsBackend

QCoro::Task<PrefsBackend> PrefsBackend::open(std::function<QString()> dataDirectory)
{
    // Any failure while finding the directory gives an empty backend, so preferences still work in
    // memory.
    try {
        const QString dir = dataDirectory ? dataDirectory() : wb::dataDirectory();
        if (dir.isEmpty())
            co_return empty();
        const QString path = QDir(dir).filePath(QLatin1String(kFileName));
        tightenFile(path);
        co_return atPath(path);
    } catch (...) {
        co_return empty();
    }
}

PrefsBackend PrefsBackend::empty()
{
    return PrefsBackend{};
}

PrefsBackend PrefsBackend::atPath(const QString& filePath)
{
    PrefsBackend b;
    b.m_path = filePath;
    return b;
}

std::optional<QString> PrefsBackend::read() const
{
    if (!m_path)
        return std::nullopt;
    QFile file(*m_path);
    // A missing file is not an error: none makes load() return the defaults.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + m_path->toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // The read, encoding and open errors thrown here are all caught by load(), which then returns
    // the defaults.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read " + m_path->toStdString() + ": " + file.errorString().toStdString());
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    if (decode.hasError())
        throw std::runtime_error(m_path->toStdString() + " is not UTF-8 text");
    return text;
}

QCoro::Task<> PrefsBackend::write(QString text) const
{
    if (!m_path)
        co_return;
    const QString parent = QFileInfo(*m_path).absolutePath();
    // Creates the parent directory first, so the first save also works on a fresh install.
    if (!makePrivateDirectory(parent))
        throw std::runtime_error("cannot create " + parent.toStdString());
    // The file is tiny, so it is written right here: saves then land in the order of the changes, and
    // QSaveFile never leaves a half-written file behind.
    QSaveFile file(*m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + m_path->toStdString() + ": " + file.errorString().toStdString());
    // The new file replaces the old one whole, so it carries its own rights: the owner's only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    if (!file.commit())
        throw std::runtime_error("cannot write " + m_path->toStdString() + ": " + file.errorString().toStdString());
    co_return;
}

// ---- PrefsStore

PrefsStore::PrefsStore(PrefsBackend backend, SystemLanguageFn systemLanguage)
    : m_backend(std::move(backend)), m_systemLanguage(std::move(systemLanguage))
{
}

QCoro::Task<PrefsStore> PrefsStore::open(SystemLanguageFn systemLanguage, std::function<QString()> dataDirectory)
{
    auto opening = PrefsBackend::open(std::move(dataDirectory));
    PrefsBackend backend = co_await std::move(opening);
    co_return PrefsStore(std::move(backend), std::move(systemLanguage));
}

QString PrefsStore::systemLanguage() const
{
    QString code;
    try {
        // With no callback the fallback language is used. If the callback throws or names an
        // unsupported code, the fallback is used too.
        code = m_systemLanguage ? m_systemLanguage() : fallbackSystemLanguage();
    } catch (...) {
        code.clear();
    }
    return isSupportedLanguage(code) ? code : fallbackSystemLanguage();
}

Prefs PrefsStore::load() const
{
    // The defaults are built first, so a file with only one valid field still gets the default for
    // the other field.
    const Prefs defaults{systemLanguage(), ThemeMode::system};
    Json obj;
    try {
        const std::optional<QString> text = m_backend.read();
        if (!text)
            return defaults;
        // A file nested too deeply is refused like broken JSON: it would otherwise crash every start.
        obj = parseJson(text->toStdString());
    } catch (...) {
        return defaults;
    }
    // A parse failure comes back as a discarded value rather than an exception. A valid JSON value
    // that is not an object is treated the same way.
    if (obj.is_discarded() || !obj.is_object())
        return defaults;

    Prefs prefs = defaults;
    if (auto it = obj.find("language"); it != obj.end() && it->is_string()) {
        const QString code = fromStd(it->get<std::string>());
        // An unsupported stored code is ignored: {"language":"xx","theme":"dark"} gives the system
        // language with the dark theme.
        if (isSupportedLanguage(code))
            prefs.language = code;
    }
    if (auto it = obj.find("theme"); it != obj.end() && it->is_string()) {
        if (auto mode = themeModeFromName(fromStd(it->get<std::string>())))
            prefs.themeMode = *mode;
    }
    return prefs;
}

QString PrefsStore::encode(const Prefs& prefs)
{
    Json obj = Json::object();
    // Both fields are always written, so the file holds the whole value on every save.
    obj["language"] = toStd(prefs.language);
    obj["theme"] = toStd(themeModeName(prefs.themeMode));
    return fromStd(compact(obj));
}

QCoro::Task<> PrefsStore::save(Prefs prefs) const
{
    // Copied before any suspension, so the store may go away while the write runs.
    const PrefsBackend backend = m_backend;
    // The text is encoded before the write starts, so later changes to the notifier cannot affect
    // this save.
    const QString text = encode(prefs);
    try {
        auto writing = backend.write(text);
        co_await std::move(writing);
    } catch (...) {
        // A failed save keeps the change in memory for this run; nothing to tell the user.
    }
}

// ---- PrefsNotifier

PrefsNotifier::PrefsNotifier(PrefsStore store, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_value(m_store.load())
{
}

void PrefsNotifier::setLanguage(const QString& code)
{
    // Unsupported or unchanged codes return without emitting or saving.
    if (!isSupportedLanguage(code) || code == m_value.language)
        return;
    replace(m_value.copyWith(code));
}

void PrefsNotifier::setThemeMode(ThemeMode mode)
{
    if (mode == m_value.themeMode)
        return;
    replace(m_value.copyWith(std::nullopt, mode));
}

void PrefsNotifier::replace(const Prefs& next)
{
    // The old value is copied before it is overwritten, so listeners get both the old and the new
    // value.
    const Prefs old = m_value;
    m_value = next;
    Q_EMIT changed(old, m_value);
    // Started, not awaited: the save finishes (or fails quietly) on its own.
    auto saving = m_store.save(m_value);
}

} // namespace wb
