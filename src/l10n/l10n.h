#pragma once

#include <QList>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace wb {

// Named parameters of a text. An integer parameter "count" also picks the plural form.
using L10nParams = QMap<QString, QVariant>;

// The translator for one interface language; cheap to create and copy.
//
// Every user-visible text goes through t() with the key written as a literal right inside the call:
//
//     l10n.t(QStringLiteral("nav.board"))
//     L10nContext::instance().t(QStringLiteral("sync.offlinePending"), {{QStringLiteral("count"), n}})
//
// A test scans the source tree for  t(QStringLiteral(  followed by a string literal (any receiver,
// whitespace allowed inside the parentheses, none between "t" and "(") and fails on a key that the
// table does not hold, so keep keys in that form. Keys built at run time ("col.empty." + status, "req.status." +
// status, "col." + status) cannot be scanned; their full forms are in the table.
class L10n
{
public:
    explicit L10n(QString languageCode = QStringLiteral("ru"));

    const QString& languageCode() const { return m_languageCode; }

    // The text of a key in this language, with {name} placeholders filled from params. Falls back to
    // Russian, then to the key itself. A placeholder without a (non-null) parameter stays as written.
    QString t(const QString& key, const L10nParams& params = {}) const;

    // A span of seconds: "1 h 02 min", "1 min 05 s", "5 s" in this language.
    QString duration(double seconds) const;

private:
    QString m_languageCode;
};

// "one", "few", "many" or "other" for an integer in a language; unknown languages always give "other".
QString pluralCategory(const QString& languageCode, qint64 n);

// The supported languages, code -> the language's own name, in the order of the language picker.
const QList<QPair<QString, QString>>& languageNames();

// The supported language codes in languageNames() order.
const QStringList& supportedLanguages();

bool isSupportedLanguage(const QString& languageCode);

// The default interface language from the operating system's preferred locales; "ru" when none fits.
QString systemLanguage();
// The same choice over a given list of locale names (BCP 47, "en-GB", "zh-Hant-TW", or "de_DE").
QString systemLanguage(const QStringList& preferredLocales);

// How the shell asks whether a locale has texts and gets its translator.
struct L10nDelegate
{
    static bool isSupported(const QLocale& locale);
    static L10n load(const QLocale& locale);
};

} // namespace wb
