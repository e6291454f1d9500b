/*
 * Tests WorkGuard, a handle that reports live only while its work is still wanted, and LatestWork,
 * which hands out guards so that only the newest one stays live. A guard ends when its owner is
 * destroyed, when begin is called again, on cancel, or when the LatestWork that issued it is
 * destroyed. A default-built guard is not live. After cancel, begin hands out a live guard again.
 */
#include "ui/kit/work_guard.h"

#include <QLabel>
#include <QObject>

#include <gtest/gtest.h>

#include <memory>

using namespace wb;

namespace work_guard_test {

TEST(WorkGuard, EndsWithItsOwner)
{
    auto owner = std::make_unique<QLabel>();
    const WorkGuard guard(owner.get());
    EXPECT_TRUE(guard.live());
    EXPECT_EQ(guard.get<QLabel>(), owner.get());
    owner.reset();
    EXPECT_FALSE(guard.live());
    EXPECT_EQ(guard.get<QLabel>(), nullptr);
    EXPECT_FALSE(WorkGuard().live()) << "a guard of nothing guards nothing";
}

TEST(WorkGuard, ANewerLoadEndsTheOlderOnes)
{
    QObject owner;
    LatestWork loads(&owner);
    const WorkGuard first = loads.begin();
    EXPECT_TRUE(first.live());
    const WorkGuard second = loads.begin();
    EXPECT_FALSE(first.live()) << "the first load's late answer is dropped";
    EXPECT_TRUE(second.live());
    loads.cancel();
    EXPECT_FALSE(second.live());
    const WorkGuard third = loads.begin();
    EXPECT_TRUE(third.live());
}

TEST(WorkGuard, ALoadEndsWithItsOwnerAndWithTheCounter)
{
    auto owner = std::make_unique<QObject>();
    auto loads = std::make_unique<LatestWork>(owner.get());
    const WorkGuard byOwner = loads->begin();
    owner.reset();
    EXPECT_FALSE(byOwner.live());

    QObject other;
    auto moreLoads = std::make_unique<LatestWork>(&other);
    const WorkGuard byCounter = moreLoads->begin();
    moreLoads.reset();
    EXPECT_FALSE(byCounter.live()) << "the widget that counted the loads has gone";
}

} // namespace work_guard_test
