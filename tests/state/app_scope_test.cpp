/*
 * Checks that AppScope builds its services from Overrides: the given base URL, data directory,
 * in-memory key store and fake timers. Each service accessor returns the same object every time,
 * and the task list delivers a newly created row. With no stored token, it then waits for the
 * restore to end signed out with an empty employer filter.
 */
#include "data/api.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "state/filter_notifier.h"
#include "support/coro.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace wb;

TEST(AppScopeTest, ServicesAreMadeOnceFromTheOverridesAndListsDeliver)
{
    test::TempDir dir;
    test::FakeTimerSource timers;
    AppScope::Overrides o;
    o.dataDirectory = [&] { return dir.path(); };
    o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
    o.timers = &timers;
    AppScope scope(o);

    EXPECT_EQ(scope.api().baseUrl(), QStringLiteral("http://127.0.0.1:9/api"));
    // No token is set before any sign-in.
    EXPECT_FALSE(scope.api().token());
    EXPECT_EQ(&scope.store(), &scope.store());
    EXPECT_EQ(&scope.syncEngine(), &scope.syncEngine());
    EXPECT_EQ(&scope.timers(), &timers);

    auto* tasks = scope.tasks();
    EXPECT_EQ(tasks, scope.tasks());
    ASSERT_TRUE(test::waitUntil([&] { return tasks->hasValue(); }));
    EXPECT_TRUE(tasks->rows()->empty());
    // Created through the store, and the list pointer taken earlier picks up the new row, so the
    // list follows the database.
    test::await(scope.store().createTask({.title = QStringLiteral("a")}));
    ASSERT_TRUE(test::waitUntil([&] { return tasks->rows()->size() == 1; }));

    // With no stored token, restoring ends signed out.
    ASSERT_TRUE(test::waitUntil([&] { return scope.auth().value().ready; }));
    EXPECT_FALSE(scope.auth().value().loggedIn);
    EXPECT_TRUE(scope.employerFilter().value().isEmpty());
}
