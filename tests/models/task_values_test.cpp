/*
 * Checks the task figures: elapsed seconds and when they next change, the billed amount, and the
 * texts for money and urgency. Each timing test works from one fixed instant, so times are exact
 * microsecond offsets and not wall-clock time. Tasks start from plainTask, and clients come from
 * clientAt, which varies only the hourly rate.
 */
#include "models/task_values.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>

using namespace wb;

namespace task_values_test {

// A task with only a uuid and a title set; each case then sets the fields it tests.
Task plainTask()
{
    Task t;
    t.uuid = QStringLiteral("t1");
    t.title = QStringLiteral("Logo redesign");
    return t;
}

// An employer whose only varied field is the hourly rate.
Employer clientAt(double rate)
{
    Employer e;
    e.uuid = QStringLiteral("e1");
    e.name = QStringLiteral("Acme");
    e.hourlyRate = rate;
    e.color = QStringLiteral("#2F80ED");
    return e;
}

TEST(TaskValues, ElapsedCountsWholeSecondsOnlyWhileRunning)
{
    const Instant now = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));
    struct Case
    {
        const char* name;
        TaskStatus status;
        std::optional<double> runningForSeconds; // none: no activeSince
        double totalSeconds;
        bool running;
        double expected;
    };
    // A run of 61.9 s on top of 3600 stored seconds gives 3661, because the part second is cut,
    // not rounded. A start counts only while the task is in progress, and without one an
    // in-progress task shows just its stored seconds.
    const Case cases[] = {
        {"running: the part second is cut", TaskStatus::inProgress, 61.9, 3600, true, 3661},
        {"running for less than a second", TaskStatus::inProgress, 0.4, 10, true, 10},
        {"in progress without a start counts the stored time", TaskStatus::inProgress, std::nullopt, 42, false, 42},
        {"a start on a task not in progress counts nothing", TaskStatus::done, 500, 7, false, 7},
        {"to do", TaskStatus::todo, std::nullopt, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task t = plainTask();
        t.status = c.status;
        t.totalSeconds = c.totalSeconds;
        if (c.runningForSeconds)
            t.activeSince = now.plusMicros(-static_cast<std::int64_t>(*c.runningForSeconds * 1'000'000));
        EXPECT_EQ(taskvalues::isRunning(t), c.running);
        EXPECT_DOUBLE_EQ(taskvalues::elapsedSeconds(t, now), c.expected);
    }
}

TEST(TaskValues, TheNextSecondIsWhenTheElapsedSecondsChange)
{
    const Instant now = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));
    // Microseconds the run has lasted (negative: a start a little ahead of this clock) and until the next change.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {61'900'000, 100'000}, {61'000'000, 1'000'000}, {0, 1'000'000},        {999'999, 1},
        {-1, 1'000'001},       {-400'000, 1'400'000},   {-2'500'000, 500'001}, {-2'000'000, 1},
    };
    // After 61.9 s the next whole second comes in 100,000 µs. A start ahead of the clock is cut
    // toward zero: at -2.5 s the reading is -2 until -1.999999 s, 500,001 µs later. At -1 µs the
    // reading is 0 until a full second has passed, 1,000,001 µs away.
    for (const auto& [since, next] : cases) {
        SCOPED_TRACE(since);
        Task t = plainTask();
        t.status = TaskStatus::inProgress;
        t.activeSince = now.plusMicros(-since);
        EXPECT_EQ(taskvalues::microsToNextSecond(t, now), next);
        // The figures stand still until then and change right at it.
        const Instant last = now.plusMicros(next - 1);
        EXPECT_EQ(taskvalues::elapsedSeconds(t, last), taskvalues::elapsedSeconds(t, now));
        EXPECT_NE(taskvalues::elapsedSeconds(t, now.plusMicros(next)), taskvalues::elapsedSeconds(t, now));
    }
    // A task left at its default status has nothing to wait for, even with a start, and the call
    // marks that with -1.
    Task stopped = plainTask();
    stopped.activeSince = now;
    EXPECT_EQ(taskvalues::microsToNextSecond(stopped, now), -1);
}

TEST(TaskValues, MoneyText)
{
    // The text has two decimals and rounds the double's exact value. So 2.675 and 1.005, stored a
    // little below the half, round down, and 0.9950000000000001 rounds up. A negative amount that
    // rounds to zero, such as -0.001 or -5e-324, shows as 0.00 with no sign.
    const std::pair<double, const char*> cases[] = {
        {0, "0.00"},
        {50, "50.00"},
        {95, "95.00"},
        {1234567.891, "1234567.89"},
        {0.125, "0.13"},
        {2.675, "2.67"},
        {1.005, "1.00"},
        {0.375, "0.38"},
        {9.995, "9.99"},
        {99.999, "100.00"},
        {-0.001, "0.00"},
        {-1.5, "-1.50"},
        // Exact halves go away from zero; 0.005 lies a little above the half as a double.
        {12.125, "12.13"},
        {1234.625, "1234.63"},
        {0.005, "0.01"},
        {-0.005, "-0.01"},
        {-12.125, "-12.13"},
        {1e15, "1000000000000000.00"},
        {4503599627370495.5, "4503599627370495.50"},
        {9007199254740992.0, "9007199254740992.00"},
        {5e-324, "0.00"},
        {-5e-324, "0.00"},
        {0.995, "0.99"},
        {0.9950000000000001, "1.00"},
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(taskvalues::moneyText(value), QString::fromLatin1(text));
    }
    // An amount past what a double holds shows nothing rather than a figure that is not the amount.
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(taskvalues::moneyText(value), QString());
    }
}

TEST(TaskValues, AnOverflowingRateTimesUrgencyShowsNoAmount)
{
    Task t = plainTask();
    t.urgency = 1e308;
    // 1e308 for both the rate and the urgency multiplies past the double range to infinity, so the
    // text is empty.
    const double amount = taskvalues::money(t, clientAt(1e308), 3600);
    EXPECT_EQ(taskvalues::moneyText(amount), QString());
    t.urgency = 2;
    // With urgency 2 and rate 1e300, one hour gives 2e300, written as 301 digits plus ".00", which
    // makes 304 characters.
    EXPECT_EQ(taskvalues::moneyText(taskvalues::money(t, clientAt(1e300), 3600)).size(), 301 + 3);
}

TEST(TaskValues, UrgencyText)
{
    // Urgency shows after a × sign with two decimals only when the second is needed: 1.25 keeps
    // both, while 1.5 and 2 show one.
    const std::pair<double, const char*> cases[] = {
        {1.25, "×1.25"}, {1.5, "×1.5"}, {2, "×2.0"}, {3, "×3.0"}, {0.1, "×0.1"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(taskvalues::urgencyText(value), QString::fromUtf8(text));
}

TEST(TaskValues, MoneyPricesOnlyTheSecondsBeyondTheFixedAmount)
{
    struct Case
    {
        const char* name;
        std::optional<double> earned;
        double earnedSeconds;
        double elapsed;
        double rate;
        double urgency;
        bool hasClient;
        double expected;
    };
    // The earned amount covers earnedSeconds, and only the time past that is priced at rate times
    // urgency. 10,800 s against 7,200 covered leaves one hour at 30 × 1.5 = 45, for 95. Tracking
    // less than is covered does not lower the 50, and without a client only the earned amount, or
    // 0, counts.
    const Case cases[] = {
        {"fixed amount covers all", 50, 7200, 7200, 30, 1.5, true, 50},
        {"one hour beyond", 50, 7200, 10800, 30, 1.5, true, 95},
        {"no earned ignores earnedSeconds", std::nullopt, 7200, 3600, 30, 1, true, 30},
        {"less tracked than covered", 50, 7200, 3600, 30, 1, true, 50},
        {"no client", 12.5, 0, 99999, 30, 1, false, 12.5},
        {"no client, nothing earned", std::nullopt, 0, 99999, 30, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task t = plainTask();
        t.earned = c.earned;
        t.earnedSeconds = c.earnedSeconds;
        t.urgency = c.urgency;
        std::optional<Employer> client;
        if (c.hasClient)
            client = clientAt(c.rate);
        EXPECT_DOUBLE_EQ(taskvalues::money(t, client, c.elapsed), c.expected);
    }
}

} // namespace task_values_test
