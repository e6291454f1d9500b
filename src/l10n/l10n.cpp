#include "l10n/l10n.h"

#include "l10n/translations.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace wb {
namespace {

const QString kFallbackLanguage = QStringLiteral("ru");

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// The plural count of a parameter, or none when it is not an integer (text, real, bool, absent).
// Values beyond qint64 keep their last two decimal digits, which is all the rules look at.
std::optional<qint64> integerCount(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::UShort:
        return qint64(v.toULongLong());
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            return qint64(u);
        return qint64(u % 100) + 100;
    }
    default:
        return std::nullopt;
    }
}

QString substitute(const QString& text, const L10nParams& params)
{
    QString out;
    out.reserve(text.size());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c != u'{') {
            out.append(c);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < size && isNameChar(text.at(end)))
            ++end;
        if (end == i + 1 || end >= size || text.at(end) != u'}') {
            out.append(c);
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, end - i - 1);
        const auto it = params.constFind(name);
        if (it != params.constEnd() && !isNull(it.value()))
            out.append(it.value().toString());
        else
            out.append(QStringView(text).mid(i, end - i + 1));
        i = end + 1;
    }
    return out;
}

const QString* find(const QHash<QString, QString>* texts, const QString& key)
{
    if (!texts)
        return nullptr;
    const auto it = texts->constFind(key);
    return it == texts->constEnd() ? nullptr : &it.value();
}

qint64 nonNegativeMod(qint64 n, qint64 m)
{
    const qint64 r = n % m;
    return r < 0 ? r + m : r;
}

std::unique_ptr<icu::PluralRules> loadRules(const char* language)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(language), UPLURAL_TYPE_CARDINAL, status));
    if (U_FAILURE(status))
        rules.reset();
    return rules;
}

// The cardinal rules of the languages the table holds; any other code has no forms but "other".
const icu::PluralRules* rulesFor(const QString& languageCode)
{
    static const std::unique_ptr<icu::PluralRules> ru = loadRules("ru");
    static const std::unique_ptr<icu::PluralRules> en = loadRules("en");
    static const std::unique_ptr<icu::PluralRules> fr = loadRules("fr");
    static const std::unique_ptr<icu::PluralRules> it = loadRules("it");
    static const std::unique_ptr<icu::PluralRules> ja = loadRules("ja");
    static const std::unique_ptr<icu::PluralRules> zh = loadRules("zh");
    if (languageCode == u"ru")
        return ru.get();
    if (languageCode == u"en")
        return en.get();
    if (languageCode == u"fr")
        return fr.get();
    if (languageCode == u"it")
        return it.get();
    if (languageCode == u"ja")
        return ja.get();
    if (languageCode == u"zh")
        return zh.get();
    return nullptr;
}

// The count ICU is asked about. ICU drops a count's sign and knows forms the texts are not written for (a
// French or Italian million is "many"), while the categories the texts use depend on nothing but 0, 1 and
// the last two digits taken as non-negative. So a negative count, or one of a thousand or more, is asked
// about as the number from 100 to 199 with the same last two digits.
int32_t askedCount(qint64 n)
{
    if (n >= 0 && n < 1000)
        return static_cast<int32_t>(n);
    return static_cast<int32_t>(100 + nonNegativeMod(n, 100));
}

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

L10n::L10n(QString languageCode) : m_languageCode(std::move(languageCode)) {}

QString L10n::t(const QString& key, const L10nParams& params) const
{
    const QHash<QString, QString>* ru = textsFor(kFallbackLanguage);
    const QHash<QString, QString>* table = textsFor(m_languageCode);
    if (!table)
        table = ru;

    const QString* text = nullptr;
    if (const auto it = params.constFind(QStringLiteral("count")); it != params.constEnd()) {
        if (const auto count = integerCount(it.value())) {
            // The category follows this language's rule even when the Russian forms are consulted.
            const QString one = key + u'_' + pluralCategory(m_languageCode, *count);
            const QString other = key + QStringLiteral("_other");
            for (const auto* candidate : {find(table, one), find(table, other), find(ru, one), find(ru, other)}) {
                if (candidate) {
                    text = candidate;
                    break;
                }
            }
        }
    }
    if (!text)
        text = find(table, key);
    if (!text)
        text = find(ru, key);
    if (!text)
        return key;
    if (params.isEmpty())
        return *text;
    return substitute(*text, params);
}

QString L10n::duration(double seconds) const
{
    // std::round rounds halves away from zero. A non-finite span has no sensible reading: show 0.
    qint64 total = 0;
    if (std::isfinite(seconds)) {
        constexpr double limit = 9.0e18;
        total = qint64(std::clamp(std::round(seconds), -limit, limit));
    }
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    if (h > 0)
        return t(QStringLiteral("dur.hm"), {{QStringLiteral("h"), h}, {QStringLiteral("m"), twoDigits(m)}});
    if (m > 0)
        return t(QStringLiteral("dur.ms"), {{QStringLiteral("m"), m}, {QStringLiteral("s"), twoDigits(s)}});
    return t(QStringLiteral("dur.s"), {{QStringLiteral("s"), s}});
}

QString pluralCategory(const QString& languageCode, qint64 n)
{
    const icu::PluralRules* rules = rulesFor(languageCode);
    if (!rules)
        return QStringLiteral("other");
    std::string category;
    rules->select(askedCount(n)).toUTF8String(category);
    return QString::fromStdString(category);
}

const QList<QPair<QString, QString>>& languageNames()
{
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("ru"), QStringLiteral("Русский")},  {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("fr"), QStringLiteral("Français")}, {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},   {QStringLiteral("zh"), QStringLiteral("简体中文")},
    };
    return names;
}

const QStringList& supportedLanguages()
{
    static const QStringList codes = [] {
        QStringList list;
        for (const auto& [code, name] : languageNames())
            list.append(code);
        return list;
    }();
    return codes;
}

bool isSupportedLanguage(const QString& languageCode)
{
    return supportedLanguages().contains(languageCode);
}

QString systemLanguage()
{
    return systemLanguage(QLocale::system().uiLanguages());
}

QString systemLanguage(const QStringList& preferredLocales)
{
    for (const QString& locale : preferredLocales) {
        // Only the language subtag counts: en-GB is English, zh-Hant-TW is Chinese.
        qsizetype end = 0;
        while (end < locale.size() && locale.at(end) != u'-' && locale.at(end) != u'_')
            ++end;
        const QString language = locale.left(end).toLower();
        if (isSupportedLanguage(language))
            return language;
    }
    return kFallbackLanguage;
}

bool L10nDelegate::isSupported(const QLocale& locale)
{
    return isSupportedLanguage(QLocale::languageToCode(locale.language()));
}

L10n L10nDelegate::load(const QLocale& locale)
{
    return L10n(QLocale::languageToCode(locale.language()));
}

} // namespace wb
