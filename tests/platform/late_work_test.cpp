/*
 * Checks the rules of WorkSeries and WorkTicket. begin() hands out a ticket and ends the older
 * ones, current() joins the present generation without ending it, and cancel() ends every ticket
 * handed out so far. Destroying the series ends all its tickets and marks them seriesGone. A
 * caller keeps a ticket across an await and checks live() afterwards, so it can drop a late
 * answer.
 */
#include "platform/late_work.h"

#include <gtest/gtest.h>

#include <memory>

using namespace wb;

namespace late_work_test {

TEST(WorkSeries, ANewerBeginningEndsTheOlderWork)
{
    WorkSeries loads;
    const WorkTicket first = loads.begin();
    EXPECT_TRUE(first.live());
    const WorkTicket second = loads.begin();
    EXPECT_FALSE(first.live()) << "the first load's late answer is dropped";
    EXPECT_TRUE(second.live());
    loads.cancel();
    EXPECT_FALSE(second.live());
    EXPECT_TRUE(loads.begin().live()) << "work begun after a cancel runs";
    EXPECT_FALSE(WorkTicket().live()) << "a ticket of no series never holds";
}

TEST(WorkSeries, WorkOfThePresentGenerationRunsSideBySideUntilTheCancel)
{
    WorkSeries session;
    const WorkTicket push = session.current();
    const WorkTicket pull = session.current();
    EXPECT_TRUE(push.live());
    EXPECT_TRUE(pull.live()) << "joining the present work ends none of it";
    session.cancel();
    EXPECT_FALSE(push.live());
    EXPECT_FALSE(pull.live());
    // seriesGone reports only that the series was destroyed. It tells a ticket that was moved past
    // apart from one whose owner no longer exists.
    EXPECT_FALSE(push.seriesGone()) << "the series moved on but still exists";
    const WorkTicket next = session.current();
    EXPECT_TRUE(next.live()) << "the next session's work is not held back by the old one's end";
}

TEST(WorkSeries, DestroyingTheSeriesEndsEveryTicket)
{
    auto series = std::make_unique<WorkSeries>();
    const WorkTicket begun = series->begin();
    const WorkTicket joined = series->current();
    series.reset();
    for (const WorkTicket* ticket : {&begun, &joined}) {
        EXPECT_FALSE(ticket->live());
        EXPECT_TRUE(ticket->seriesGone());
    }
}

} // namespace late_work_test
