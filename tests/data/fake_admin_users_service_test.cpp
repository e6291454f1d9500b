// The user administration stand-in answers the administration screen's tests and the developers' service, so its
// rules are checked here through the real client calls.
#include "data/admin_api.h"
#include "data/api.h"
#include "data/api_exception.h"
#include "support/coro.h"
#include "support/fake_admin_users_service.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wb;
using wb::test::await;
using wb::test::FakeAdminUser;

namespace fake_admin_users_service_test {

// Fills only the fields these tests need; any other field, such as the creation time the overview
// test sets afterwards, keeps its default.
FakeAdminUser fakeAdminUser(std::int64_t id, std::optional<std::string> email, std::string username,
                            std::optional<std::string> fullName = std::nullopt, bool admin = false)
{
    FakeAdminUser u;
    u.id = id;
    u.email = std::move(email);
    u.username = std::move(username);
    u.fullName = std::move(fullName);
    u.isAdmin = admin;
    return u;
}

// Keeps the order of the answer, so a comparison also checks the sorting; a user sent without an
// id shows as -1 instead of being skipped.
std::vector<std::int64_t> idsOf(const AdminUsersPage& answer)
{
    std::vector<std::int64_t> ids;
    for (const AdminUser& u : answer.users)
        ids.push_back(u.id.value_or(-1));
    return ids;
}

// Turns the outcome of one call into a status so refusals and successes compare alike: the
// ApiException status on failure, 200 on any success whatever the call returned. Exceptions of
// other types are not caught.
template <typename T> int fakeAdminStatusOf(QCoro::Task<T> call)
{
    try {
        await(std::move(call));
    } catch (const ApiException& e) {
        return e.status;
    }
    return 200;
}

struct FakeAdminUsersServiceTest : ::testing::Test
{
    FakeAdminUsersServiceTest() { api.setToken(QStringLiteral("tok")); }

    test::FakeClock clock{Instant::parse(QStringLiteral("2026-03-10T12:00:00Z"))};
    test::FakeService http;
    test::FakeAdminUsersService users{http};
    Api api{http.baseUrl()};
    AdminApi account{api};
};

TEST_F(FakeAdminUsersServiceTest, SearchMatchesAnyNamePartIgnoringCaseAndPagesInIdOrder)
{
    // Users go in as 3, 1, 2 and come back by id. User 1 has no email, so example matches only 2
    // and 3, and ob is found both in bob and in Robert, which are user 2.
    users.addUser(fakeAdminUser(3, "Zoe@Example.test", "zoe"));
    users.addUser(fakeAdminUser(1, std::nullopt, "ANNA", std::string("Anna Petrova")));
    users.addUser(fakeAdminUser(2, "bob@example.test", "bob", std::string("Robert Smith")));
    const struct
    {
        const char* q;
        std::vector<std::int64_t> ids;
    } cases[] = {{"", {1, 2, 3}}, {"anna", {1}}, {"PETROVA", {1}}, {"example", {2, 3}}, {"ob", {2}}, {"zzz", {}}};
    for (const auto& c : cases) {
        const AdminUsersPage answer = await(account.adminUsers(0, QString::fromUtf8(c.q)));
        EXPECT_EQ(idsOf(answer), c.ids) << c.q;
        EXPECT_EQ(answer.total, static_cast<std::int64_t>(c.ids.size())) << c.q;
    }

    // 120 users, ids 10 to 129, all match the query; offset 100 skips ids 10 to 109, leaving 20
    // that start at 110, while total still counts all 120.
    for (int i = 10; i < 130; ++i)
        users.addUser(fakeAdminUser(i, "p" + std::to_string(i) + "@x.test", "p" + std::to_string(i)));
    const AdminUsersPage page = await(account.adminUsers(100, QStringLiteral("@x.test")));
    EXPECT_EQ(page.total, 120);
    ASSERT_EQ(page.users.size(), 20u);
    EXPECT_EQ(page.users.front().id, 110);
}

TEST_F(FakeAdminUsersServiceTest, TheLastAdministratorCannotBeDemotedNorDeleted)
{
    // User 1 starts as the only administrator, so demoting or deleting it is refused with 409; a
    // non-boolean flag gets 422 and an unknown id 404.
    users.addUser(fakeAdminUser(1, "a@x.test", "a", std::nullopt, true));
    users.addUser(fakeAdminUser(2, "b@x.test", "b"));
    EXPECT_EQ(fakeAdminStatusOf(account.adminPatchUser(1, {.isAdmin = false})), 409);
    EXPECT_EQ(fakeAdminStatusOf(account.adminDeleteUser(1)), 409);
    // The client sends only a boolean; a flag of another kind is what another client might send.
    EXPECT_EQ(fakeAdminStatusOf(api.call(QStringLiteral("PATCH"), QStringLiteral("/admin/users/2"),
                                         {.body = Json{{"is_admin", "yes"}}})),
              422);
    EXPECT_EQ(fakeAdminStatusOf(account.adminPatchUser(9, {.isAdmin = true})), 404);
    EXPECT_EQ(fakeAdminStatusOf(account.adminDeleteUser(9)), 404);

    // With user 2 promoted there are two administrators, so user 1 may be demoted; then user 2 is
    // the only one and cannot be deleted, while user 1, no longer an administrator, can.
    const AdminUser promoted = await(account.adminPatchUser(2, {.isAdmin = true}));
    EXPECT_TRUE(promoted.isAdmin);
    await(account.adminPatchUser(1, {.isAdmin = false}));
    EXPECT_FALSE(users.user(1)->isAdmin.value_or(true));
    EXPECT_EQ(fakeAdminStatusOf(account.adminDeleteUser(2)), 409);
    await(account.adminDeleteUser(1));
    EXPECT_FALSE(users.user(1).has_value());
}

TEST_F(FakeAdminUsersServiceTest, TheOverviewCountsAccountsOfTheLastSevenDays)
{
    // Relative to the fixed clock: one hour before, seven days less one second before, exactly
    // seven days before, over a month before and twelve hours after. Only the first two count, so
    // the week leaves out its exact start and times after now; the counts arrive as text.
    const char* created[] = {"2026-03-10T11:00:00Z", "2026-03-03T12:00:01Z", "2026-03-03T12:00:00Z",
                             "2026-02-01T00:00:00Z", "2026-03-11T00:00:00Z"};
    std::int64_t id = 1;
    for (const char* at : created) {
        FakeAdminUser u = fakeAdminUser(id++, std::nullopt, "u");
        u.createdAt = at;
        users.addUser(u);
    }
    const AdminStats stats = await(account.adminStats());
    EXPECT_EQ(stats.users, QStringLiteral("5"));
    EXPECT_EQ(stats.newThisWeek, QStringLiteral("2"));
}

TEST_F(FakeAdminUsersServiceTest, OnlyAnAdministratorsTokenIsServed)
{
    // With the admin check accepting only tok, the token other is refused with 401; once the token
    // check accepts any token, other passes it but fails the admin check, and the answer turns to
    // 403.
    users.setAdminCheck([](const std::string& token) { return token == "tok"; });
    EXPECT_EQ(fakeAdminStatusOf(account.adminStats()), 200);
    api.setToken(QStringLiteral("other"));
    EXPECT_EQ(fakeAdminStatusOf(account.adminStats()), 401);
    users.setTokenCheck([](const std::string&) { return true; });
    EXPECT_EQ(fakeAdminStatusOf(account.adminUsers(0, QString())), 403);
    EXPECT_EQ(fakeAdminStatusOf(account.adminDeleteUser(1)), 403);
}

TEST_F(FakeAdminUsersServiceTest, HeldListsAreSentInTheOrderTheTestChooses)
{
    users.addUser(fakeAdminUser(1, "a@x.test", "a"));
    users.addUser(fakeAdminUser(2, "b@x.test", "b"));
    // The next two list requests are held until released; releaseList takes an index into those
    // still held, so after index 1 is answered the first request is index 0, and a third release
    // finds nothing.
    users.holdLists(2);
    std::optional<AdminUsersPage> first, second;
    auto ask = [](AdminApi& a, QString q, std::optional<AdminUsersPage>& out) -> QCoro::Task<> {
        out = co_await a.adminUsers(0, std::move(q));
    };
    auto one = ask(account, QStringLiteral("a@"), first);
    ASSERT_TRUE(test::waitUntil([&] { return users.heldLists() == 1; }));
    auto two = ask(account, QStringLiteral("b@"), second);
    ASSERT_TRUE(test::waitUntil([&] { return users.heldLists() == 2; }));
    // The first held query carries the percent-encoded search, offset 0 and the client's page size
    // of 50.
    EXPECT_EQ(users.heldQueries().front(), "q=a%40&offset=0&limit=50");
    ASSERT_TRUE(users.releaseList(1));
    ASSERT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    EXPECT_FALSE(first.has_value());
    ASSERT_TRUE(users.releaseList(0));
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }));
    EXPECT_EQ(idsOf(*first), std::vector<std::int64_t>{1});
    EXPECT_EQ(idsOf(*second), std::vector<std::int64_t>{2});
    EXPECT_FALSE(users.releaseList(0));
}

} // namespace fake_admin_users_service_test
