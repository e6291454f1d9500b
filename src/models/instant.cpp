#include "models/instant.h"

#include "models/errors.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>
#include <cstdio>

namespace wb {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr std::int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

namespace chr = std::chrono;

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    return chr::sys_days(chr::year(static_cast<int>(y)) / chr::month(m) / chr::day(d)).time_since_epoch().count();
}

constexpr bool isValidDate(std::int64_t y, unsigned m, unsigned d)
{
    return (chr::year(static_cast<int>(y)) / chr::month(m) / chr::day(d)).ok();
}

[[noreturn]] void fail(const QString& text)
{
    throw FormatError("Invalid date format: " + text.toStdString());
}

// The four-digit years of the time text. Outside them the text could not be written back the same way, and the
// arithmetic of a six-digit year would overflow.
constexpr std::int64_t kFirstYear = 1;
constexpr std::int64_t kLastYear = 9999;
constexpr std::int64_t kFirstMicros = -62135596800LL * kMicrosPerSecond;    // 0001-01-01T00:00:00Z
constexpr std::int64_t kLastMicros = 253402300800LL * kMicrosPerSecond - 1; // 9999-12-31T23:59:59.999999Z
static_assert(daysFromCivil(1, 1, 1) * kMicrosPerDay == kFirstMicros);
static_assert(daysFromCivil(10000, 1, 1) * kMicrosPerDay - 1 == kLastMicros);

} // namespace

Instant Instant::fromDateTime(const QDateTime& dt)
{
    return fromMillis(dt.toMSecsSinceEpoch());
}

QDateTime Instant::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(millis(), Qt::UTC);
}

namespace {

// Writes `value` as exactly `digits` decimal digits (the value fits them).
char* putDigits(char* out, unsigned value, int digits)
{
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

} // namespace

Instant::Text Instant::toTextChars() const
{
    const chr::sys_time<chr::microseconds> moment{chr::microseconds(m_us)};
    const chr::sys_days day = chr::floor<chr::days>(moment);
    const chr::year_month_day date(day);
    const chr::hh_mm_ss time(moment - day);
    const auto micros = time.subseconds().count();
    const int year = static_cast<int>(date.year());

    Text text;
    char* out = text.chars.data();
    // Writing every field by hand instead of through printf: a pull writes tens of thousands of them.
    if (year >= 0 && year <= 9999) {
        out = putDigits(out, static_cast<unsigned>(year), 4);
    } else {
        // Years the system never writes itself still come out as printf's "%04d" would write them.
        out += std::snprintf(out, 16, "%04d", year);
    }
    *out++ = '-';
    out = putDigits(out, static_cast<unsigned>(date.month()), 2);
    *out++ = '-';
    out = putDigits(out, static_cast<unsigned>(date.day()), 2);
    *out++ = 'T';
    out = putDigits(out, static_cast<unsigned>(time.hours().count()), 2);
    *out++ = ':';
    out = putDigits(out, static_cast<unsigned>(time.minutes().count()), 2);
    *out++ = ':';
    out = putDigits(out, static_cast<unsigned>(time.seconds().count()), 2);
    *out++ = '.';
    out = putDigits(out, static_cast<unsigned>(micros / 1000), 3);
    if (micros % 1000 != 0)
        out = putDigits(out, static_cast<unsigned>(micros % 1000), 3);
    *out++ = 'Z';
    text.size = static_cast<std::size_t>(out - text.chars.data());
    return text;
}

QString Instant::toText() const
{
    const Text text = toTextChars();
    return QString::fromLatin1(text.chars.data(), static_cast<qsizetype>(text.size));
}

// The form this system writes itself: "YYYY-MM-DDTHH:MM:SS.mmm[uuu]Z". Reading it without the general pattern
// keeps the live lists cheap. `at(i)` gives the i-th character as a code unit.
template <typename At> static std::optional<Instant> parseCanonical(qsizetype n, At at)
{
    if ((n != 24 && n != 27) || at(n - 1) != u'Z')
        return std::nullopt;
    auto digits = [&](qsizetype from, qsizetype count, int& out) {
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = at(i);
            if (c < u'0' || c > u'9')
                return false;
            out = out * 10 + (c - u'0');
        }
        return true;
    };
    int y, mo, d, h, mi, se, ms, us = 0;
    if (at(4) != u'-' || at(7) != u'-' || at(10) != u'T' || at(13) != u':' || at(16) != u':' || at(19) != u'.')
        return std::nullopt;
    if (!digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) || !digits(11, 2, h) || !digits(14, 2, mi) ||
        !digits(17, 2, se) || !digits(20, 3, ms) || (n == 27 && !digits(23, 3, us)))
        return std::nullopt;
    if (y < kFirstYear || mo < 1 || mo > 12 || d < 1 ||
        !isValidDate(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) || h > 23 || mi > 59 || se > 59)
        return std::nullopt;
    const std::int64_t seconds =
        daysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + se;
    return Instant::fromMicros(seconds * kMicrosPerSecond + ms * 1000 + us);
}

static std::optional<Instant> parseCanonical(const QString& text)
{
    return parseCanonical(text.size(), [&](qsizetype i) { return text.at(i).unicode(); });
}

Instant Instant::parse(const QString& text)
{
    if (const auto fast = parseCanonical(text))
        return *fast;

    // The accepted forms follow the common ISO-8601 reading: optional "-" and ":" separators, "T" or a space,
    // optional minutes, seconds and fraction, and an optional "Z" or numeric offset after the time.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        fail(text);

    const std::int64_t year = m.captured(1).toLongLong();
    if (year < kFirstYear || year > kLastYear)
        fail(text);
    const unsigned month = m.captured(2).toUInt();
    const unsigned day = m.captured(3).toUInt();
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    if (month < 1 || month > 12 || day < 1 || !isValidDate(year, month, day) || hour > 23 || minute > 59 || second > 59)
        fail(text);

    // Digits beyond microseconds are dropped.
    std::int64_t fraction = 0;
    const QString frac = m.captured(7);
    for (int i = 0; i < 6; ++i)
        fraction = fraction * 10 + (i < frac.size() ? frac.at(i).digitValue() : 0);

    std::int64_t offsetMinutes = 0;
    if (!m.captured(9).isEmpty()) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        const int oh = m.captured(10).toInt();
        const int om = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (om > 59)
            fail(text);
        offsetMinutes = sign * (oh * 60 + om);
    }

    const std::int64_t seconds =
        daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offsetMinutes * 60;
    // An offset can still carry the first or last day of the range over its edge.
    const std::int64_t us = seconds * kMicrosPerSecond + fraction;
    if (us < kFirstMicros || us > kLastMicros)
        fail(text);
    return Instant(us);
}

Instant Instant::parseServer(const QString& text)
{
    return parse(text.endsWith(u'Z') ? text : text + u'Z');
}

Instant Instant::parseStored(const QString& text)
{
    // What this system writes itself ends in "Z"; only other text needs the offset check.
    if (text.endsWith(u'Z'))
        return parse(text);
    static const QRegularExpression offset(QStringLiteral(R"( ?[+-]\d\d(?::?\d\d)?$)"));
    if (offset.match(text).hasMatch())
        return parse(text);
    return parseServer(text);
}

Instant Instant::parseStoredUtf8(std::string_view utf8)
{
    // Only ASCII bytes can match the canonical form, so a byte is a character there.
    const auto n = static_cast<qsizetype>(utf8.size());
    if (const auto fast = parseCanonical(n, [&](qsizetype i) {
            return static_cast<char16_t>(static_cast<unsigned char>(utf8[static_cast<size_t>(i)]));
        }))
        return *fast;
    return parseStored(QString::fromUtf8(utf8.data(), n));
}

} // namespace wb
