#include "ui/kit/format.h"

#include "models/records.h"
#include "models/task_values.h"
#include "l10n/l10n_context.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/numberformatter.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace wb {
namespace {

icu::Locale icuLocale(const QString& locale)
{
    // ICU reads both "zh-Hant" and "zh_Hant"; an unknown code falls back to the root locale's data.
    return icu::Locale(locale.toUtf8().constData());
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// Building ICU formatters loads locale data, and report tables format hundreds of cells; keep one per
// locale and thread (the date formatter keeps a calendar inside and is not safe to share between threads).
const icu::number::LocalizedNumberFormatter& moneyFormatter(const QString& locale)
{
    thread_local std::map<QString, icu::number::LocalizedNumberFormatter> cache;
    auto it = cache.find(locale);
    if (it == cache.end()) {
        auto formatter = icu::number::NumberFormatter::withLocale(icuLocale(locale))
                             .precision(icu::number::Precision::fixedFraction(2))
                             // The figure arrives rounded already; the mode only keeps ICU from ever
                             // rounding a second way.
                             .roundingMode(UNUM_ROUND_HALFUP)
                             // Amounts such as -0.001 round to zero; "-0.00" would read as a debt.
                             .sign(UNUM_SIGN_NEGATIVE);
        it = cache.emplace(locale, std::move(formatter)).first;
    }
    return it->second;
}

// Formats calendar days given as UTC noon, so the formatter's own zone never moves the day.
icu::SimpleDateFormat* dayFormatter(const QString& locale)
{
    thread_local std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(locale);
    if (it == cache.end()) {
        const icu::Locale loc = icuLocale(locale);
        std::unique_ptr<icu::SimpleDateFormat> format;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(loc, status));
        if (U_SUCCESS(status)) {
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMd"), status);
            if (U_SUCCESS(status)) {
                format = std::make_unique<icu::SimpleDateFormat>(pattern, loc, status);
                if (U_FAILURE(status))
                    format.reset();
            }
        }
        if (format)
            format->setTimeZone(*icu::TimeZone::getGMT());
        it = cache.emplace(locale, std::move(format)).first;
    }
    return it->second.get();
}

QString formatDay(QDate day, const QString& locale)
{
    if (!day.isValid())
        return {};
    icu::SimpleDateFormat* format = dayFormatter(locale);
    if (!format)
        return QLocale(locale).toString(day, QLocale::ShortFormat);
    const auto noon = static_cast<UDate>(QDateTime(day, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString out;
    format->format(noon, out);
    return fromIcu(out);
}

} // namespace

QString money(double value, const QString& locale)
{
    // Rounded once by the rule every amount shares, then only dressed in the locale's separators: ICU reading
    // the double itself would round its shortest decimal form (2.675) half to even.
    const QString rounded = taskvalues::moneyText(value);
    if (rounded.isEmpty())
        return {};
    const QByteArray decimal = rounded.toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted =
        moneyFormatter(locale).formatDecimal(icu::StringPiece(decimal.constData(), decimal.size()), status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return rounded;
    return fromIcu(text);
}

QString shortDate(const QDateTime& moment, const QString& locale)
{
    return formatDay(moment.toLocalTime().date(), locale);
}

QString shortDate(const QDateTime& moment, const QString& locale, const QTimeZone& zone)
{
    if (!zone.isValid())
        return shortDate(moment, locale);
    return formatDay(moment.toTimeZone(zone).date(), locale);
}

QString shortDate(Instant moment, const QString& locale)
{
    return shortDate(moment.toDateTime(), locale);
}

QString shortDate(Instant moment, const QString& locale, const QTimeZone& zone)
{
    return shortDate(moment.toDateTime(), locale, zone);
}

Qt::DayOfWeek firstDayOfWeek(const QString& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !calendar)
        return Qt::Monday;
    const UCalendarDaysOfWeek first = calendar->getFirstDayOfWeek(status);
    if (U_FAILURE(status))
        return Qt::Monday;
    // ICU counts from Sunday = 1, Qt from Monday = 1.
    return first == UCAL_SUNDAY ? Qt::Sunday : static_cast<Qt::DayOfWeek>(first - UCAL_SUNDAY);
}

QString taskTitle(const QString& code, std::optional<std::int64_t> number, const QString& title)
{
    const QString shown = shownText(title);
    if (!number)
        return shown;
    return taskPrefix(code, number) + QStringLiteral(": ") + shown;
}

QString taskTitle(const Task& task)
{
    return taskTitle(task.projectCode.value_or(QString()), task.number, task.title);
}

QString taskTitle(const ReportTask& task)
{
    return taskTitle(task.projectCode, task.number, task.title);
}

QString taskTitle(const PublicReportTask& task)
{
    return taskTitle(task.projectCode, task.number, task.title);
}

QString shownText(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    const int room = std::max(0, limit - 1);
    // Only a head is searched for a boundary, so the cost stays bounded whatever the text's length; it reaches a
    // little past the cut so the characters joined across it are seen. A cluster longer than the cut (a base
    // letter with endless marks) is cut at the last whole code point instead.
    const QString head = text.left(room + 32);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(room);
    qsizetype cut = graphemes.isAtBoundary() ? room : graphemes.toPreviousBoundary();
    if (cut <= 0) {
        cut = room;
        if (cut > 0 && text.at(cut - 1).isHighSurrogate())
            --cut;
    }
    return text.left(cut) + QChar(0x2026);
}

QString wrappableText(const QString& text, int limit, int longestUnbroken)
{
    const QString cut = shownText(text, limit);
    QString out;
    out.reserve(cut.size() + cut.size() / std::max(1, longestUnbroken));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cut);
    qsizetype start = 0;
    int unbroken = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QStringView grapheme = QStringView(cut).sliced(start, end - start);
        if (grapheme.front().isSpace() || grapheme.front() == QChar(0x200B)) {
            unbroken = 0;
        } else if (++unbroken > longestUnbroken) {
            out += QChar(0x200B);
            unbroken = 1;
        }
        out += grapheme;
        start = end;
    }
    return out;
}

QString fmtClock(double seconds)
{
    // Also turns NaN into zero; the upper bound only keeps the conversion defined.
    const double clamped = seconds > 0 ? std::min(std::floor(seconds), 1e15) : 0.0;
    const auto total = static_cast<qint64>(clamped);
    const QChar zero = QLatin1Char('0');
    return QStringLiteral("%1:%2:%3")
        .arg(total / 3600, 2, 10, zero)
        .arg((total / 60) % 60, 2, 10, zero)
        .arg(total % 60, 2, 10, zero);
}

QString taskPrefix(const QString& code, std::optional<std::int64_t> number)
{
    if (!number)
        return {};
    if (code.isEmpty())
        return QStringLiteral("#") + QString::number(*number);
    return code + QStringLiteral("-") + QString::number(*number);
}

QString taskPrefix(const Task& task)
{
    return taskPrefix(task.projectCode.value_or(QString()), task.number);
}

std::optional<double> parseDecimal(const QString& text)
{
    // The pattern decides what counts as a number; the conversion only reads what it let through, so the
    // locale's separators and words such as "inf" never slip in.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString trimmed = text.trimmed();
    if (!decimal.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    // An exponent past the largest double reads as infinity, which no rate may be.
    if (!std::isfinite(value))
        return std::nullopt;
    // What is left unconverted is a number too small for a double, which is as good as zero.
    return ok ? value : 0.0;
}

std::optional<double> parseDecimal(const QString& text, const QString& language)
{
    const QString separator = QLocale(language).decimalPoint();
    if (separator.isEmpty() || separator == QLatin1String(".") || !text.contains(separator))
        return parseDecimal(text);
    if (text.contains(QLatin1Char('.')))
        return std::nullopt;
    QString pointed = text;
    pointed.replace(separator, QStringLiteral("."));
    return parseDecimal(pointed);
}

QString requisiteLabel(const QString& field)
{
    const QString key = QStringLiteral("req.") + field;
    return L10nContext::instance().t(key);
}

QString dayText(QDate day, const QString& language)
{
    return shortDate(QDateTime(day, QTime(12, 0)), language);
}

} // namespace wb
