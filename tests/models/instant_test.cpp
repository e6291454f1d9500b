/*
 * Checks Instant, a UTC point held as signed microseconds since the 1970 epoch. toText writes
 * ISO-8601 ending in Z, with three fraction digits always and six when the microseconds are not a
 * whole millisecond; parse reads that form back. parseServer takes text ending in Z or with no
 * zone, with either 'T' or a space as separator, and rejects offsets. parseStored also applies
 * numeric offsets, and parseStoredUtf8 must agree with it on every input, failures included. All
 * parsers throw FormatError for years outside 1 to 9999, judged after any offset has been applied.
 */
#include "models/errors.h"
#include "models/instant.h"

#include <QDate>

#include <optional>

#include <gtest/gtest.h>

using wb::FormatError;
using wb::Instant;

TEST(InstantText, MillisecondsAlwaysMicrosecondsOnlyWhenSet)
{
    struct Case
    {
        std::int64_t micros;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1714555800000000, "2024-05-01T09:30:00.000Z"},
        {1714555800123000, "2024-05-01T09:30:00.123Z"},
        {1714555800123456, "2024-05-01T09:30:00.123456Z"},
        {1714555800000001, "2024-05-01T09:30:00.000001Z"},
        {-1, "1969-12-31T23:59:59.999999Z"},
        {951782400000000, "2000-02-29T00:00:00.000Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Instant::fromMicros(c.micros).toText().toStdString(), c.text);
        // Each text must also parse back to the exact microsecond count it was written from.
        EXPECT_EQ(Instant::parse(QString::fromLatin1(c.text)).micros(), c.micros) << c.text;
    }
}

TEST(InstantParse, ServerTextWithoutZoneIsUtc)
{
    const Instant withZ = Instant::parseServer(QStringLiteral("2024-05-01T09:30:00Z"));
    EXPECT_EQ(Instant::parseServer(QStringLiteral("2024-05-01T09:30:00")), withZ);
    EXPECT_EQ(Instant::parseServer(QStringLiteral("2024-05-01 09:30:00")), withZ);
    EXPECT_EQ(Instant::parseServer(QStringLiteral("2024-05-01T09:30:00.5")).micros(), withZ.micros() + 500000);
    // Digits beyond microseconds are dropped.
    EXPECT_EQ(Instant::parseServer(QStringLiteral("2024-05-01T09:30:00.1234567")).micros(), withZ.micros() + 123456);
}

TEST(InstantParse, ServerRejectsDateOnlyOffsetsAndGarbage)
{
    // Rejected inputs include a date alone, offsets with and without a colon, month 13, the 30th
    // day of February, and hour 25.
    for (const char* bad : {"2024-05-01", "2024-05-01T09:30:00+02:00", "2024-05-01T09:30:00+0200", "yesterday", "",
                            "2024-13-01T00:00:00", "2024-02-30T00:00:00", "2024-05-01T25:00:00"}) {
        EXPECT_THROW(Instant::parseServer(QString::fromLatin1(bad)), FormatError) << bad;
    }
}

TEST(InstantParse, OnlyYearsOneToNineThousandNineHundredNinetyNine)
{
    struct Case
    {
        const char* text;
        bool accepted;
    } cases[] = {
        {"0001-01-01T00:00:00.000Z", true},
        {"9999-12-31T23:59:59.999999Z", true},
        {"0000-12-31T23:59:59.999Z", false},
        {"10000-01-01T00:00:00Z", false},
        {"0000-01-01T00:00:00", false},
        {"+169110-11-25T00:00:00Z", false},
        {"999999-12-31T23:59:59Z", false},
        {"-0001-01-01T00:00:00Z", false},
        // An offset that carries the edge day out of the range.
        {"0001-01-01T00:30:00+01:00", false},
        {"9999-12-31T23:30:00-01:00", false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        // Every parser must apply the same year range, so each case is run through all three.
        for (auto parse : {&Instant::parse, &Instant::parseServer, &Instant::parseStored}) {
            if (!c.accepted) {
                EXPECT_THROW(parse(text), FormatError) << c.text;
                continue;
            }
            // What is read is written back in four digits and reads the same again.
            const Instant read = parse(text);
            // A '-' at index 4 means the year was written with four digits, zero-padded where
            // needed.
            EXPECT_EQ(read.toText().indexOf(u'-'), 4) << c.text;
            EXPECT_EQ(Instant::parse(read.toText()), read) << c.text;
        }
    }
    EXPECT_EQ(Instant::parse(QStringLiteral("0001-01-01T00:00:00Z")).toText(),
              QStringLiteral("0001-01-01T00:00:00.000Z"));
    EXPECT_EQ(Instant::parse(QStringLiteral("9999-12-31T23:59:59.999999Z")).toText(),
              QStringLiteral("9999-12-31T23:59:59.999999Z"));
    // Shifting 01:30 at +01:00 lands at 00:30Z, still in year 1. The same shift from 00:30 would
    // fall before year 1, which is why that case above is rejected.
    EXPECT_EQ(Instant::parseStored(QStringLiteral("0001-01-01T01:30:00+01:00")).toText(),
              QStringLiteral("0001-01-01T00:30:00.000Z"));
}

TEST(InstantParse, StoredTextHonoursNumericOffsets)
{
    const Instant utc = Instant::parse(QStringLiteral("2024-05-01T07:30:00Z"));
    EXPECT_EQ(Instant::parseStored(QStringLiteral("2024-05-01T09:30:00+02:00")), utc);
    // Offsets may be written with a colon, without one, after a space, or as hours alone. A
    // missing zone still means UTC.
    EXPECT_EQ(Instant::parseStored(QStringLiteral("2024-05-01T09:30:00 +0200")), utc);
    EXPECT_EQ(Instant::parseStored(QStringLiteral("2024-05-01T04:30:00-03")), utc);
    EXPECT_EQ(Instant::parseStored(QStringLiteral("2024-05-01T07:30:00")), utc);
    EXPECT_EQ(Instant::parseStored(QStringLiteral("2024-05-01T07:30:00.000Z")), utc);
}

TEST(InstantParse, StoredUtf8ReadsAsTheSameTextDoes)
{
    // The database hands out UTF-8; the reading must be the text's own, fast form or not, failure included.
    const char* const cases[] = {
        "2024-05-01T07:30:00.000Z",
        "2024-05-01T07:30:00.123456Z",
        "2024-02-29T23:59:59.999Z",
        "2023-02-29T10:00:00.000Z",
        "2024-13-01T10:00:00.000Z",
        "2024-05-01T24:00:00.000Z",
        "2024-05-01 07:30:00.000Z",
        "2024-05-01T07:30:00.000z",
        "2024-05-01T07:30:00.1234567Z",
        "2024-05-01T09:30:00+02:00",
        "2024-05-01T07:30:00",
        "2024-05-01T07:30:0a.000Z",
        "0000-01-01T00:00:00.000Z",
        "\xd9\xa2"
        "024-05-01T07:30:00.000Z",
        "2024-05-01T07:30:00.00\xd9\xa2"
        "Z",
        "",
    };
    // parseStored's result, or its FormatError, is the expected outcome for the UTF-8 reader. The
    // cases include a valid leap day, an invalid one, hour 24, a lowercase z, a letter in the
    // seconds, non-ASCII bytes where a digit stands, and an empty string.
    for (const char* c : cases) {
        const QString text = QString::fromUtf8(c);
        std::optional<Instant> expected;
        try {
            expected = Instant::parseStored(text);
        } catch (const FormatError&) {
        }
        // When the text form fails, the UTF-8 form must throw as well, not return some other
        // instant.
        if (!expected) {
            EXPECT_THROW(Instant::parseStoredUtf8(c), FormatError) << c;
            continue;
        }
        EXPECT_EQ(Instant::parseStoredUtf8(c), *expected) << c;
    }
}

TEST(InstantArithmetic, WholeSecondsTruncateTowardZero)
{
    const Instant a = Instant::fromMicros(1000000);
    // From 1,000,000 microseconds, adding 2,999,999 is 2.999999 s, which gives 2. Subtracting
    // 1,999,999 gives −1, not −2, so the result truncates toward zero instead of flooring.
    EXPECT_EQ(wb::wholeSecondsBetween(a, a.plusMicros(2999999)), 2);
    EXPECT_EQ(wb::wholeSecondsBetween(a, a.plusMicros(-1999999)), -1);
    EXPECT_EQ(wb::wholeSecondsBetween(a, a.plusMicros(999999)), 0);
}

// The calendar against Qt's own, across the whole range of years: the text of each day's midnight names the
// same date as QDate does, and reads back as the same instant.
TEST(InstantText, CalendarAgreesWithQDateFromYearOneToYear9999)
{
    const QDate epoch(1970, 1, 1);
    const std::int64_t first = epoch.daysTo(QDate(1, 1, 1));
    const std::int64_t last = epoch.daysTo(QDate(9999, 12, 31));
    // Steps day by day within 800 days of the epoch and by 13 days elsewhere. This keeps the run
    // short while still covering the whole range.
    for (std::int64_t day = first; day <= last; day += (day > -800 && day < 800) ? 1 : 13) {
        // At most about 3.7 million days times 8.64e10 microseconds per day is about 3.2e17, well
        // within int64.
        const Instant midnight = Instant::fromMicros(day * 86400 * std::int64_t(1000000));
        const QString text = midnight.toText();
        const QString expected = epoch.addDays(day).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000Z");
        // ASSERT stops at the first mismatching day, so one fault does not flood the output.
        ASSERT_EQ(text, expected) << day;
        ASSERT_EQ(Instant::parse(text), midnight) << text.toStdString();
    }
    // −62135596800 seconds is the start of year 1, since one microsecond earlier writes as year 0.
    // toText writes year 0 even though every parser rejects it.
    EXPECT_EQ(Instant::fromMicros(std::int64_t(-62135596800) * 1000000 - 1).toText(),
              QStringLiteral("0000-12-31T23:59:59.999999Z"));
}
