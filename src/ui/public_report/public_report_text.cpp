/*
 * Formats values of the public report and maps server answers to message keys. Hex colour text
 * becomes a QColor. Urgency gets a default and a decimal form. Days are written in each language's
 * numeric date pattern through ICU, and ISO timestamps become a local date and time. HTTP statuses
 * of loads and rejects become translation keys. numericDate falls back to an ISO date whenever no
 * formatter can be built.
 */
#include "ui/public_report/public_report_text.h"

#include "ui/kit/format.h"
#include "ui/reports/report_text.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <map>
#include <memory>

namespace wb::public_report {
namespace {

icu::SimpleDateFormat* numericFormatter(const QString& language)
{
    // One cache per thread, one entry per language. A failed language is stored as null too, so it
    // is not retried and numericDate uses the ISO form.
    thread_local std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> cache;
    auto it = cache.find(language);
    if (it == cache.end()) {
        const icu::Locale loc(language.toUtf8().constData());
        std::unique_ptr<icu::SimpleDateFormat> format;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(loc, status));
        if (U_SUCCESS(status)) {
            // The "yMd" skeleton asks the locale for its own numeric order and separators for
            // year, month and day.
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMd"), status);
            if (U_SUCCESS(status))
                format = std::make_unique<icu::SimpleDateFormat>(pattern, loc, status);
            if (U_FAILURE(status))
                format.reset();
        }
        // The day is handed over as midnight UTC, so the formatter must not move it into another zone.
        if (format)
            format->setTimeZone(*icu::TimeZone::getGMT());
        it = cache.emplace(language, std::move(format)).first;
    }
    return it->second.get();
}

} // namespace

std::optional<QColor> colorOf(const QString& text)
{
    // Only seven characters pass. Positions 1 to 6 must be hex digits: "#1a2B3c" gives 0x1A2B3C,
    // which is red 26, green 43, blue 60.
    if (text.size() != 7)
        return std::nullopt;
    // Only the digits themselves: no sign, no "0x", no spaces that a number parser would let through.
    for (int i = 1; i < 7; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    }
    const uint rgb = text.mid(1).toUInt(nullptr, 16);
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}

double urgencyOf(const PublicReportTask& task)
{
    // A task without urgency counts as 1.
    return task.urgency.value_or(1);
}

QString urgencyFactor(double urgency)
{
    // The shortest exact text, plus ".0" when it reads as a whole number: 1 gives "1.0", 1.5 stays
    // "1.5", and an exponent form stays as it is.
    QString text = QString::number(urgency, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

QString numericDate(const QDate& day, const QString& language)
{
    icu::SimpleDateFormat* format = numericFormatter(language);
    // With no formatter for the language, or an invalid day, the ISO date is used.
    if (!format || !day.isValid())
        return reports::toIsoDate(day);
    // Midnight UTC of the day; with the formatter set to GMT the same calendar day comes out.
    const UDate at = static_cast<UDate>(QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    icu::UnicodeString out;
    format->format(at, out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString entryTime(const QString& iso, const QString& language)
{
    // Qt reads a text with "Z" or an offset as that moment and one without as a local time.
    const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // Text that does not parse is shown as received.
    if (!parsed.isValid())
        return iso;
    const QDateTime local = parsed.toLocalTime();
    const QChar zero = QLatin1Char('0');
    // Hours and minutes are padded to two digits, so 9:05 local time gives " 09:05" after the
    // date.
    return numericDate(local.date(), language) +
           QStringLiteral(" %1:%2").arg(local.time().hour(), 2, 10, zero).arg(local.time().minute(), 2, 10, zero);
}

QString loadErrorKey(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("public.badPeriod");
    case 401:
        return QStringLiteral("public.badPassword");
    case 404:
        return QStringLiteral("public.notFound");
    case 410:
        return QStringLiteral("public.expired");
    case 429:
        return QStringLiteral("public.tooMany");
    // Any other status, including 500 for an answer that does not read, gives the general load
    // error.
    default:
        return QStringLiteral("public.loadError");
    }
}

QString rejectErrorKey(int status)
{
    switch (status) {
    case 409:
        return QStringLiteral("public.rejectConflict");
    case 401:
        return QStringLiteral("public.rejectBadPassword");
    case 429:
        return QStringLiteral("public.tooMany");
    // Statuses not listed give the general reject error.
    default:
        return QStringLiteral("public.rejectError");
    }
}

} // namespace wb::public_report
