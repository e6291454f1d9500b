/*
 * Tests the text helpers of the interface kit. They cover money amounts and short dates for a
 * given locale, task titles and prefixes built from a project code and a number, cutting long
 * texts at whole characters, and adding break points inside long words. They also cover a clock of
 * hours, minutes and seconds, reading decimals the user typed, and requisite labels taken from the
 * translation table. Most tests are tables of input and exact expected text, run in a loop that
 * prints the failing case. Several tables check one rule from more than one source, such as a
 * Task, a report's JSON or bare fields, so that the sources cannot drift apart.
 */
#include "ui/kit/format.h"

#include "l10n/l10n_context.h"
#include "models/errors.h"
#include "models/records.h"
#include "models/task_values.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace wb {
namespace format_test {

// The no-break space that the Russian locale groups thousands with.
const QString kNbsp = QString(QChar(0x00A0));
// The narrow no-break space: French groups thousands with it, and Russian dates put it before the
// year mark.
const QString kNarrowNbsp = QString(QChar(0x202F));

struct MoneyCase
{
    const char* locale;
    double value;
    QString expected;
};

// Every amount gets exactly two decimals, and the grouping and decimal marks follow the locale
// code. A negative amount keeps a plain hyphen-minus in each locale checked here.
TEST(MoneyTest, FormatsWithTheLocalesSeparatorsAndTwoDecimals)
{
    const std::vector<MoneyCase> cases = {
        {"en", 0, QStringLiteral("0.00")},
        {"en", 1234.5, QStringLiteral("1,234.50")},
        {"en", -3, QStringLiteral("-3.00")},
        {"en", 1e9, QStringLiteral("1,000,000,000.00")},
        {"ru", 1234.5, QStringLiteral("1") + kNbsp + QStringLiteral("234,50")},
        {"ru", 1e9,
         QStringLiteral("1") + kNbsp + QStringLiteral("000") + kNbsp + QStringLiteral("000") + kNbsp +
             QStringLiteral("000,00")},
        {"ru", -3, QStringLiteral("-3,00")},
        // French groups with the narrow no-break space, not the plain one Russian uses.
        {"fr", 1234.5, QStringLiteral("1") + kNarrowNbsp + QStringLiteral("234,50")},
        {"fr", 0, QStringLiteral("0,00")},
        {"it", 1234.5, QStringLiteral("1.234,50")},
        {"it", 1e9, QStringLiteral("1.000.000.000,00")},
        {"ja", 1234.5, QStringLiteral("1,234.50")},
        {"ja", -3, QStringLiteral("-3.00")},
        {"zh", 1234.5, QStringLiteral("1,234.50")},
        {"zh", 1e9, QStringLiteral("1,000,000,000.00")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(money(c.value, QString::fromLatin1(c.locale)), c.expected) << c.locale << " " << c.value;
}

TEST(MoneyTest, RoundsTheExactValueToCentsWithAHalfAwayFromZero)
{
    // 12.125, 1234.625 and 0.125 are exact halves in binary and go up; 0.005, 1.135 and 0.055 lie a little above
    // the half as doubles, 2.675, 1.005, 1.015 and 0.015 a little below it.
    const std::vector<MoneyCase> cases = {
        {"en", 12.125, QStringLiteral("12.13")},
        {"ru", 12.125, QStringLiteral("12,13")},
        {"en", 1234.625, QStringLiteral("1,234.63")},
        {"ru", 1234.625, QStringLiteral("1") + kNbsp + QStringLiteral("234,63")},
        {"en", 0.005, QStringLiteral("0.01")},
        {"en", -0.005, QStringLiteral("-0.01")},
        {"ru", -0.005, QStringLiteral("-0,01")},
        {"en", 2.675, QStringLiteral("2.67")},
        {"ru", 2.675, QStringLiteral("2,67")},
        {"en", 1.005, QStringLiteral("1.00")},
        {"en", 0.015, QStringLiteral("0.01")},
        {"en", 1.015, QStringLiteral("1.01")},
        {"en", 1.135, QStringLiteral("1.14")},
        {"en", 0.055, QStringLiteral("0.06")},
        {"en", 0.125, QStringLiteral("0.13")},
        {"en", -0.125, QStringLiteral("-0.13")},
        {"en", 1e15, QStringLiteral("1,000,000,000,000,000.00")},
        {"en", -1e15, QStringLiteral("-1,000,000,000,000,000.00")},
        {"en", 1e15 + 0.125, QStringLiteral("1,000,000,000,000,000.13")},
        {"en", 2.999, QStringLiteral("3.00")},
        {"en", 1234.5678, QStringLiteral("1,234.57")},
        {"en", -1.236, QStringLiteral("-1.24")},
        {"en", -0.001, QStringLiteral("0.00")},
        {"ru", -0.004, QStringLiteral("0,00")},
        {"en", 5e-324, QStringLiteral("0.00")},
        {"en", 9007199254740993.0, QStringLiteral("9,007,199,254,740,992.00")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(money(c.value, QString::fromLatin1(c.locale)), c.expected) << c.locale << " " << c.value;
}

// The values run from -127 to 127 in uneven steps; for example, i = 1 gives 0.0635. The card's
// figure has no grouping, so the commas are removed before the two are compared.
TEST(MoneyTest, EveryAmountIsRoundedAsTheCardRoundsIt)
{
    // The card's plain figure and the locale's figure agree on every cent, also for amounts far from a half.
    for (int i = -2000; i <= 2000; ++i) {
        // Adding i * 1e-3 keeps most values off the binary halves that the 0.0625 steps would give
        // alone.
        const double value = i * 0.0625 + i * 1e-3;
        QString card = taskvalues::moneyText(value);
        QString shown = money(value, QStringLiteral("en"));
        shown.remove(QLatin1Char(','));
        EXPECT_EQ(shown, card) << value;
    }
}

TEST(MoneyTest, AcceptsIntegers)
{
    EXPECT_EQ(money(42, QStringLiteral("en")), QStringLiteral("42.00"));
    EXPECT_EQ(money(static_cast<double>(std::int64_t{123456789}), QStringLiteral("it")),
              QStringLiteral("123.456.789,00"));
}

TEST(MoneyTest, NoFigureForWhatIsNoAmount)
{
    // Infinities and NaN give an empty text, not a figure. Callers can tell this case by
    // QString::isEmpty.
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        for (const char* locale : {"en", "ru"})
            EXPECT_EQ(money(value, QString::fromLatin1(locale)), QString()) << locale << " " << value;
    }
}

struct DateCase
{
    const char* locale;
    QString expected;
};

// Every row is formatted in UTC, so the calendar day does not depend on the zone of the machine
// that runs the test.
TEST(ShortDateTest, UsesEachLanguagesAbbreviatedForm)
{
    const QTimeZone utc = QTimeZone::utc();
    const Instant jan5 = Instant::parse(QStringLiteral("2024-01-05T10:00:00Z"));
    const Instant may9 = Instant::parse(QStringLiteral("2024-05-09T10:00:00Z"));
    const Instant dec12 = Instant::parse(QStringLiteral("2023-12-12T10:00:00Z"));
    struct Row
    {
        Instant moment;
        const char* locale;
        QString expected;
    };
    const std::vector<Row> rows = {
        {jan5, "en", QStringLiteral("Jan 5, 2024")},
        {dec12, "en", QStringLiteral("Dec 12, 2023")},
        // Russian puts a narrow no-break space before the year mark and uses the genitive month.
        {jan5, "ru", QStringLiteral("5 янв. 2024") + kNarrowNbsp + QStringLiteral("г.")},
        {may9, "ru", QStringLiteral("9 мая 2024") + kNarrowNbsp + QStringLiteral("г.")},
        {jan5, "fr", QStringLiteral("5 janv. 2024")},
        {dec12, "fr", QStringLiteral("12 déc. 2023")},
        {jan5, "it", QStringLiteral("5 gen 2024")},
        {may9, "it", QStringLiteral("9 mag 2024")},
        {jan5, "ja", QStringLiteral("2024年1月5日")},
        {dec12, "ja", QStringLiteral("2023年12月12日")},
        {jan5, "zh", QStringLiteral("2024年1月5日")},
        {may9, "zh", QStringLiteral("2024年5月9日")},
    };
    for (const auto& r : rows)
        EXPECT_EQ(shortDate(r.moment, QString::fromLatin1(r.locale), utc), r.expected)
            << r.locale << " " << r.moment.toText().toStdString();
}

// Tokyo is nine hours ahead of UTC, so half an hour before midnight UTC is already the next day
// there. In January, New York is five hours behind, so half an hour after midnight UTC is still
// the day before. The last case gives 23:30 at +1 hour, which is 00:30 of the next day at +2
// hours.
TEST(ShortDateTest, ShowsTheCalendarDayOfTheGivenZone)
{
    const Instant beforeMidnightUtc = Instant::parse(QStringLiteral("2024-01-05T23:30:00Z"));
    const Instant afterMidnightUtc = Instant::parse(QStringLiteral("2024-01-06T00:30:00Z"));
    const QTimeZone tokyo(QByteArrayLiteral("Asia/Tokyo"));
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    ASSERT_TRUE(tokyo.isValid());
    ASSERT_TRUE(newYork.isValid());

    EXPECT_EQ(shortDate(beforeMidnightUtc, QStringLiteral("en"), QTimeZone::utc()), QStringLiteral("Jan 5, 2024"));
    EXPECT_EQ(shortDate(beforeMidnightUtc, QStringLiteral("en"), tokyo), QStringLiteral("Jan 6, 2024"));
    EXPECT_EQ(shortDate(afterMidnightUtc, QStringLiteral("en"), newYork), QStringLiteral("Jan 5, 2024"));
    EXPECT_EQ(shortDate(beforeMidnightUtc.toDateTime(), QStringLiteral("ja"), tokyo), QStringLiteral("2024年1月6日"));
    EXPECT_EQ(shortDate(QDateTime(QDate(2024, 1, 5), QTime(23, 30), QTimeZone(3600)), QStringLiteral("en"),
                        QTimeZone(2 * 3600)),
              QStringLiteral("Jan 6, 2024"));
}

// The time is five minutes after midnight. If the zone were taken wrongly for any zone east of
// UTC, the day before would be shown, so the test shows that both the QDateTime and the Instant
// overloads use local time when no zone is passed.
TEST(ShortDateTest, WithoutAZoneUsesLocalTime)
{
    const QDateTime local(QDate(2024, 3, 15), QTime(0, 5), Qt::LocalTime);
    EXPECT_EQ(shortDate(local, QStringLiteral("en")), QStringLiteral("Mar 15, 2024"));
    EXPECT_EQ(shortDate(Instant::fromDateTime(local), QStringLiteral("en")), QStringLiteral("Mar 15, 2024"));
}

TEST(ShortDateTest, InvalidMomentGivesEmptyText)
{
    // An invalid QDateTime gives an empty string, not a date built from default fields.
    EXPECT_EQ(shortDate(QDateTime(), QStringLiteral("en")), QString());
}

struct TitleCase
{
    const char* json;
    QString expected;
};

// A code and a number give "CODE-N: title". A number with no code, a null code or an empty code
// gives "#N: title". Without a number the title stands alone, even when a code is present. A
// number written as 12.0 still counts as the integer 12. A title that is missing leaves the prefix
// with nothing after ": ".
TEST(TaskTitleTest, PrefixesCodeOrHashWhenNumbered)
{
    const std::vector<TitleCase> cases = {
        {R"({"project_code":"WEB","number":12,"title":"Fix the form"})", QStringLiteral("WEB-12: Fix the form")},
        {R"({"number":12,"title":"Fix the form"})", QStringLiteral("#12: Fix the form")},
        {R"({"project_code":null,"number":12,"title":"Fix the form"})", QStringLiteral("#12: Fix the form")},
        {R"({"project_code":"","number":12,"title":"Fix the form"})", QStringLiteral("#12: Fix the form")},
        {R"({"project_code":"WEB","title":"Fix the form"})", QStringLiteral("Fix the form")},
        {R"({"project_code":"WEB","number":null,"title":"Fix the form"})", QStringLiteral("Fix the form")},
        {R"({"project_code":"WEB","number":12.0,"title":"Fix the form"})", QStringLiteral("WEB-12: Fix the form")},
        // A number with a fraction is no task number: the title stands alone rather than under a cut number.
        {R"({"number":12.9,"title":"Fix"})", QStringLiteral("Fix")},
        {R"({"project_code":"WEB","number":12})", QStringLiteral("WEB-12: ")},
        {R"({"title":null})", QString()},
        {R"({})", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(taskTitle(ReportTask::fromJson(Json::parse(c.json))), c.expected) << c.json;
}

// A value of the wrong JSON type counts as absent. So the string "12" is no number, and the code 5
// is no code, which leaves "#1: ". The numbers 1e300 and 2^63 do not fit a 64-bit integer and also
// count as absent, while -3 is kept. A top-level array has no fields, so it gives an empty title.
TEST(TaskTitleTest, WrongKindsReadAsMissing)
{
    const std::vector<TitleCase> cases = {
        {R"({"number":"12","title":"x"})", QStringLiteral("x")},
        {R"({"number":1,"project_code":5})", QStringLiteral("#1: ")},
        {R"({"number":1e300,"title":"x"})", QStringLiteral("x")},
        {R"({"number":9223372036854775808,"title":"x"})", QStringLiteral("x")},
        {R"({"number":-3,"title":"x"})", QStringLiteral("#-3: x")},
        {R"({"number":true,"title":42})", QString()},
        {R"([1, 2])", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(taskTitle(ReportTask::fromJson(Json::parse(c.json))), c.expected) << c.json;
}

// The one title rule behind the report maps and the stored tasks: a list row, a report line and a card built
// from the same fields show the same text.
TEST(TaskTitleTest, StoredTasksAndReportMapsShareTheRule)
{
    struct Case
    {
        std::optional<QString> code;
        std::optional<std::int64_t> number;
        const char* json;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("WEB"), 12, R"({"project_code":"WEB","number":12,"title":"Fix"})",
         QStringLiteral("WEB-12: Fix")},
        {QString(), 12, R"({"project_code":"","number":12,"title":"Fix"})", QStringLiteral("#12: Fix")},
        {std::nullopt, 7, R"({"number":7,"title":"Fix"})", QStringLiteral("#7: Fix")},
        {QStringLiteral("WEB"), std::nullopt, R"({"project_code":"WEB","title":"Fix"})", QStringLiteral("Fix")},
    };
    // The same fields go through the three overloads: Task, ReportTask read from JSON, and bare
    // code, number and title. All three must give the same text.
    for (const Case& c : cases) {
        Task task;
        task.title = QStringLiteral("Fix");
        task.projectCode = c.code;
        task.number = c.number;
        EXPECT_EQ(taskTitle(task), c.expected) << c.json;
        EXPECT_EQ(taskTitle(ReportTask::fromJson(Json::parse(c.json))), c.expected) << c.json;
        EXPECT_EQ(taskTitle(c.code.value_or(QString()), c.number, task.title), c.expected) << c.json;
    }
    // A title too long to lay out is cut the same way whichever way it came.
    Task huge;
    huge.title = QString(5000, QLatin1Char('W'));
    huge.number = 3;
    // Only the title is cut, by shownText at its default limit. The prefix is added in front of
    // the cut title, so the prefix does not count toward the limit.
    EXPECT_EQ(taskTitle(huge), QStringLiteral("#3: ") + shownText(huge.title));
}

TEST(ShownTextTest, KeepsShortTextsAndCutsLongOnesAtAWholeCharacter)
{
    // Both this emoji and the joined pair hold more UTF-16 units than the characters a reader
    // sees, so a cut inside them would break a character.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one code point, two UTF-16 units
    const QString accented = QStringLiteral("e") + QChar(0x0301); // one letter, two code points
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"); // joined pair
    struct Case
    {
        const char* name;
        QString text;
        int limit;
        QString expected;
    };
    const QString ellipsis(QChar(0x2026));
    // The limit counts UTF-16 units, the ellipsis included. So a text one unit over the limit
    // keeps limit - 1 units and then adds the ellipsis, and the cut moves back to the start of any
    // character cluster that would be split. In "abcdefgh" + emoji + "xyz" there is room for 9
    // units, but the emoji would take units 9 and 10, so only "abcdefgh" stays. A single cluster
    // longer than the limit, such as "e" with 50 marks, has no cluster boundary to cut at, so it
    // is cut by code points: e and 8 marks and the ellipsis make 10 units.
    const std::vector<Case> cases = {
        {"short", QStringLiteral("Logo"), 10, QStringLiteral("Logo")},
        {"exactly the limit", QStringLiteral("abcdefghij"), 10, QStringLiteral("abcdefghij")},
        {"one over", QStringLiteral("abcdefghijk"), 10, QStringLiteral("abcdefghi") + ellipsis},
        {"empty", QString(), 10, QString()},
        {"surrogate pair at the cut", QStringLiteral("abcdefgh") + emoji + QStringLiteral("xyz"), 10,
         QStringLiteral("abcdefgh") + ellipsis},
        {"combining mark at the cut", QStringLiteral("abcdefgh") + accented + QStringLiteral("xyz"), 10,
         QStringLiteral("abcdefgh") + ellipsis},
        {"joined emoji at the cut", QStringLiteral("abcdef") + family + QStringLiteral("xyz"), 10,
         QStringLiteral("abcdef") + ellipsis},
        {"whole emoji before the cut", QStringLiteral("abcdef") + emoji + QStringLiteral("xyzw"), 10,
         QStringLiteral("abcdef") + emoji + QStringLiteral("x") + ellipsis},
        {"a cluster longer than the limit", QStringLiteral("e") + QString(50, QChar(0x0301)), 10,
         QStringLiteral("e") + QString(8, QChar(0x0301)) + ellipsis},
        {"a run of emoji longer than the limit", emoji.repeated(20), 10, emoji.repeated(4) + ellipsis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownText(c.text, c.limit), c.expected) << c.name;
}

// The text is first cut as shownText cuts it at the limit. Then, inside any word longer than the
// run length (4 here), a zero-width space goes after each 4 characters. A space or an existing
// zero-width space starts the count again, and a letter together with its mark counts as one
// character. "abcdefghij" at limit 7 is cut to "abcdef…", and then gets one break after "abcd".
// The ellipsis counts as a character of the word.
TEST(WrappableTextTest, BreaksOnlyWordsLongerThanTheLimitAndCutsAsShownTextDoes)
{
    const QChar zw(0x200B);
    const QChar ellipsis(0x2026);
    const QString accent = QStringLiteral("e") + QChar(0x0301);
    struct Case
    {
        const char* name;
        QString text;
        int limit;
        QString expected;
    };
    const Case cases[] = {
        {"short words stay as they are", u"Fix the form"_qs, 600, u"Fix the form"_qs},
        {"a word as long as the limit stays whole", u"abcd ef"_qs, 600, u"abcd ef"_qs},
        {"a longer word gets a break each four", u"abcdefghij xy"_qs, 600,
         u"abcd"_qs + zw + u"efgh"_qs + zw + u"ij xy"_qs},
        {"a space starts the count again", u"abc abcde"_qs, 600, u"abc abcd"_qs + zw + u"e"_qs},
        {"a break already there counts as one", u"ab"_qs + zw + u"cdef"_qs, 600, u"ab"_qs + zw + u"cdef"_qs},
        {"a letter with its mark is one character", accent.repeated(5), 600, accent.repeated(4) + zw + accent},
        {"cut first, then broken", u"abcdefghij"_qs, 7, u"abcd"_qs + zw + u"ef"_qs + ellipsis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrappableText(c.text, c.limit, 4), c.expected) << c.name;
}

TEST(WrappableTextTest, AMegabyteInOneWordIsCutToTheLongTextLimitWithBreaks)
{
    const QString huge(1'000'000, QLatin1Char('W'));
    // With the default run length, breaks fall after every 32 characters of the cut text, and
    // never after the last one. So removing them must give exactly shownText's cut. For a limit of
    // 65 that is (65 - 1) / 32 = 2 breaks.
    const QString shown = wrappableText(huge, kShownLongTextLimit);
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), shownText(huge, kShownLongTextLimit));
    // A break before each 33rd character of the cut text, its ellipsis too.
    EXPECT_EQ(shown.count(QChar(0x200B)), (kShownLongTextLimit - 1) / 32);
}

// Reading a report does not keep a megabyte title whole. The shown title is at most the limit plus
// the 8 units of "WEB-12: ", and it ends in the ellipsis. shownText alone gives exactly
// kShownTextLimit units for a text made only of single-unit characters.
TEST(ShownTextTest, AMegabyteTitleIsBoundedEverywhereItIsReadFromAReport)
{
    const std::string huge(1'000'000, 'W');
    const ReportTask task =
        ReportTask::fromJson(Json::parse(R"({"project_code":"WEB","number":12,"title":")" + huge + R"("})"));
    const QString shown = taskTitle(task);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("WEB-12: WWW")));
    EXPECT_LE(shown.size(), kShownTextLimit + 8);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(shownText(QString::fromStdString(huge)).size(), kShownTextLimit);
}

// Fractions of a second are dropped, not rounded, so 3599.999 stays "00:59:59". Negative values
// and NaN give zero. The hours do not wrap at 24 and may take more than two digits.
TEST(FmtClockTest, WritesHoursMinutesSeconds)
{
    const std::vector<std::pair<double, QString>> cases = {
        {-5, QStringLiteral("00:00:00")},
        {0, QStringLiteral("00:00:00")},
        {59.9, QStringLiteral("00:00:59")},
        {3600, QStringLiteral("01:00:00")},
        {86400 + 3600 + 60 + 1, QStringLiteral("25:01:01")},
        {100 * 3600, QStringLiteral("100:00:00")},
        {3599.999, QStringLiteral("00:59:59")},
        {std::numeric_limits<double>::quiet_NaN(), QStringLiteral("00:00:00")},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(fmtClock(seconds), expected) << seconds;
}

// Without a number there is no prefix, whatever the code. An empty code gives "#" and the number.
TEST(TaskPrefixTest, CodeAndNumber)
{
    EXPECT_EQ(taskPrefix(QStringLiteral("WEB"), 12), QStringLiteral("WEB-12"));
    EXPECT_EQ(taskPrefix(QStringLiteral("WEB"), std::nullopt), QString());
    EXPECT_EQ(taskPrefix(QString(), 7), QStringLiteral("#7"));
    EXPECT_EQ(taskPrefix(QString(), std::nullopt), QString());
}

// The Task overload reads the task's projectCode field. An empty code counts as no code, as in the
// bare overload.
TEST(TaskPrefixTest, ReadsTheTasksCopiedProjectCode)
{
    Task task;
    EXPECT_EQ(taskPrefix(task), QString());
    task.number = 7;
    EXPECT_EQ(taskPrefix(task), QStringLiteral("#7"));
    task.projectCode = QStringLiteral("");
    EXPECT_EQ(taskPrefix(task), QStringLiteral("#7"));
    task.projectCode = QStringLiteral("APP");
    EXPECT_EQ(taskPrefix(task), QStringLiteral("APP-7"));
    task.number.reset();
    EXPECT_EQ(taskPrefix(task), QString());
}

// Without a language only the point is read as the decimal separator. Whitespace around the number
// is ignored. A sign, a bare leading or trailing point, and an exponent are accepted. A result too
// small to hold, such as 1e-400, becomes 0, but one too large to hold gives nullopt. Hex, infinity
// and NaN spellings give nullopt, and so does any text left after the number.
TEST(ParseDecimalTest, ReadsOnlyDecimalsWrittenWithAPoint)
{
    struct Case
    {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"1500", 1500.0},
        {"1500.00", 1500.0},
        {"1500.0", 1500.0},
        {"12.5", 12.5},
        {"  12.5  ", 12.5},
        {"\t7\n", 7.0},
        {"-5", -5.0},
        {"+5", 5.0},
        {"-0", 0.0},
        {"5.", 5.0},
        {".5", 0.5},
        {"1e3", 1000.0},
        {"1.5E+2", 150.0},
        {"2e-2", 0.02},
        {"1e-400", 0.0},
        {"007", 7.0},
        // Nothing but the point separates decimals; no group separators.
        {"12,5", std::nullopt},
        {"1,500.00", std::nullopt},
        {"1 500", std::nullopt},
        {"1_500", std::nullopt},
        // Finite numbers only: an exponent past the largest double is no rate.
        {"1e309", std::nullopt},
        {"-1e309", std::nullopt},
        {"inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"NaN", std::nullopt},
        {"0x10", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"--5", std::nullopt},
        {"12.5 $", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> got = parseDecimal(QString::fromUtf8(c.text));
        // The ASSERT ends the test at the first case whose presence differs. Because of it, the
        // value is compared only when both sides hold one, and an empty optional is never read.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

// Only ASCII digits are read, so digits of other scripts give nullopt.
TEST(ParseDecimalTest, DigitsOfOtherScriptsAreNoNumber)
{
    // Arabic-Indic and full-width digits look like numbers but are not what the rule reads.
    EXPECT_FALSE(parseDecimal(QString::fromUtf8("\u0661\u0662")));
    EXPECT_FALSE(parseDecimal(QString::fromUtf8("\uFF11\uFF12")));
}

// With a language code, that language's decimal separator reads as the point, and the point itself
// still works. For Russian, French and Italian the separator is the comma. A text that holds a
// second separator, or both the comma and the point, gives nullopt, so "1.234,5" is refused in
// Russian. For English, Japanese and Chinese the comma is refused.
TEST(ParseDecimalTest, TheLanguagesDecimalSeparatorReadsAsThePoint)
{
    struct Case
    {
        const char* language;
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"ru", "41,5", 41.5},
        {"ru", "41.5", 41.5},
        {"ru", " -0,25 ", -0.25},
        {"ru", "1,5e2", 150.0},
        {"fr", "41,5", 41.5},
        {"it", "41,5", 41.5},
        {"it", "1.5", 1.5},
        {"ru", "1,2,3", std::nullopt},
        {"ru", "1.234,5", std::nullopt},
        {"ru", ",", std::nullopt},
        {"ru", "abc", std::nullopt},
        {"en", "41,5", std::nullopt},
        {"en", "41.5", 41.5},
        {"ja", "41,5", std::nullopt},
        {"zh", "1,500.00", std::nullopt},
        {"ru", "1e309", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.text);
        const std::optional<double> got = parseDecimal(QString::fromUtf8(c.text), QString::fromLatin1(c.language));
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

// The labels below are checked in English first, so each test starts there and sets Russian again
// when it ends.
class RequisiteLabelTest : public ::testing::Test
{
protected:
    RequisiteLabelTest() { L10nContext::instance().setLanguage(QStringLiteral("en")); }
    ~RequisiteLabelTest() override { L10nContext::instance().setLanguage(QStringLiteral("ru")); }
};

// A label is found by the key "req." + field name. A field that has no translation shows that key
// itself, not an empty label. After the language is switched, the same call returns the Russian
// label.
TEST_F(RequisiteLabelTest, RequisiteLabelsComeFromTheirKeys)
{
    EXPECT_EQ(requisiteLabel(QStringLiteral("inn")), QStringLiteral("INN (tax ID)"));
    EXPECT_EQ(requisiteLabel(QStringLiteral("corr_account")), QStringLiteral("Correspondent account"));
    EXPECT_EQ(requisiteLabel(QStringLiteral("no_such_field")), QStringLiteral("req.no_such_field"));
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(requisiteLabel(QStringLiteral("inn")), QStringLiteral("ИНН"));
}

} // namespace format_test
} // namespace wb
