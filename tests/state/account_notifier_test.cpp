/*
 * Checks AccountNotifier, which loads the signed-in user's account document with GET "/auth/me"
 * whenever the AuthNotifier state changes. It publishes the result as an AccountValue of data,
 * loading and error. The tests run over AuthFixture's fake service and hold answers at a FakeGate.
 * They show that an answer for an older state, a refresh overtaken by a newer load, or an answer
 * arriving after the notifier is destroyed changes nothing. isAdmin is checked on its own.
 */
#include "state/account_notifier.h"

#include "data/api_exception.h"
#include "support/coro.h"
#include "support/fake_service.h"

#include "auth_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace wb;
using wb::test::AuthFixture;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::qs;

namespace {

// From now on the first GET "/auth/me" waits at `gate` and then answers Alice's document with the locale "old";
// every later one answers at once with the locale "new". Counts the requests.
std::shared_ptr<std::atomic<int>> holdFirstAccountAnswer(test::FakeService& service, const test::FakeGate& gate)
{
    // The held answer is built once and handed out for the first request; it comes back only when
    // the test opens the gate.
    const FakeAnswer late = gate.hold(FakeAnswer::json(Json{{"id", 1}, {"username", "alice"}, {"locale", "old"}}));
    // Shared with the route handler, so the count outlives this function and the test can read it.
    auto calls = std::make_shared<std::atomic<int>>(0);
    service.on("GET", "/auth/me", [late, calls](const FakeRequest&) {
        // The pre-increment means the first request sees 1 and gets the held answer.
        if (++*calls == 1)
            return late;
        return FakeAnswer::json(Json{{"id", 1}, {"username", "alice"}, {"locale", "new"}});
    });
    return calls;
}

} // namespace

TEST_F(AuthFixture, AccountValueFollowsTheSignInState)
{
    auto auth = makeAuth();
    AccountNotifier account(*auth, api);
    // While the stored session is still being restored there is no account data.
    EXPECT_EQ(account.value().data, std::nullopt) << "restoring";
    ASSERT_TRUE(test::waitUntil([&] { return auth->value().ready; }));
    EXPECT_EQ(account.value().data, std::nullopt) << "signed out";
    EXPECT_FALSE(account.value().loading);

    std::vector<AccountValue> seen;
    QObject::connect(&account, &AccountNotifier::changed, &account, [&](const AccountValue& v) { seen.push_back(v); });
    ASSERT_EQ(await(auth->login(qs("bob"), qs("builder"))), std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return account.value().data.has_value(); }));
    EXPECT_EQ(account.value().data->username, QStringLiteral("bob"));
    EXPECT_TRUE(isAdmin(account.value().data));
    ASSERT_GE(seen.size(), 2u);
    // The value before the last one is the loading value, so loading is published before the
    // result replaces it.
    EXPECT_TRUE(seen[seen.size() - 2].loading) << "loading while GET /auth/me runs";

    // Every change of the state loads the document again.
    const std::size_t before = requests("GET", "/auth/me");
    // syncLocale changes the auth state's locale. That change alone triggers one more load, which
    // the test waits for by the request count.
    await(auth->syncLocale(qs("it")));
    ASSERT_TRUE(test::waitUntil([&] { return requests("GET", "/auth/me") == before + 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return !account.value().loading; }));
    EXPECT_EQ(account.value().data->locale, QStringLiteral("it"));

    await(auth->logout());
    EXPECT_EQ(account.value().data, std::nullopt);
    EXPECT_FALSE(account.value().loading);
}

TEST_F(AuthFixture, AFailedAccountLoadIsTheErrorValue)
{
    auto auth = signedIn(alice);
    // Set before the notifier exists, so its very first load fails with 500.
    fakeAuth.failWith(500);
    AccountNotifier account(*auth, api);
    ASSERT_TRUE(test::waitUntil([&] { return !account.value().loading; }));
    ASSERT_TRUE(account.value().hasError());
    try {
        std::rethrow_exception(account.value().error);
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status, 500);
    }

    // refresh passes a failure on and keeps the value; a success replaces it.
    EXPECT_THROW(await(account.refresh()), ApiException);
    EXPECT_TRUE(account.value().hasError());
    fakeAuth.failWith(std::nullopt);
    await(account.refresh());
    ASSERT_TRUE(account.value().data.has_value());
    EXPECT_EQ(account.value().data->username, QStringLiteral("alice"));

    // set replaces the data directly, without any request.
    account.set(Account::fromJson(Json{{"id", 1}, {"username", "alice"}, {"full_name", "Alice L."}}));
    EXPECT_EQ(account.value().data->fullName, QStringLiteral("Alice L."));
}

TEST_F(AuthFixture, ALateAnswerForAnOlderStateIsIgnored)
{
    auto auth = signedIn(alice);
    // The first account request is held back until the second, made for a newer state, has been answered.
    test::FakeGate gate;
    const auto calls = holdFirstAccountAnswer(service, gate);
    AccountNotifier account(*auth, api);
    // Waits until the older request is held, so it is in flight before the state changes.
    ASSERT_TRUE(test::waitUntil([&] { return gate.arrived() == 1; }));
    await(auth->syncLocale(qs("de")));
    ASSERT_TRUE(test::waitUntil([&] { return account.value().data.has_value(); }));
    EXPECT_EQ(account.value().data->locale, QStringLiteral("new"));

    // Counting starts before the gate opens, so the one counted reply is the late one. It goes
    // only after its answer has been handled.
    const auto replies = countRepliesLetGo();
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return *replies == 1; }));
    EXPECT_EQ(gate.passed(), 1);
    // Two requests: the held older one and the load for the newer state.
    EXPECT_EQ(*calls, 2);
    EXPECT_EQ(account.value().data->locale, QStringLiteral("new"));
}

TEST_F(AuthFixture, ARefreshAnsweredAfterTheSignInStateChangedIsDropped)
{
    auto auth = signedIn(alice);
    AccountNotifier account(*auth, api);
    ASSERT_TRUE(test::waitUntil([&] { return account.value().data.has_value(); }));
    // The refresh's request is held back until the load of the newer state has been answered.
    test::FakeGate gate;
    holdFirstAccountAnswer(service, gate);
    // Started but not awaited, so its request is held while the newer load runs.
    auto refreshing = account.refresh();
    ASSERT_TRUE(test::waitUntil([&] { return gate.arrived() == 1; }));
    await(auth->syncLocale(qs("de")));
    ASSERT_TRUE(test::waitUntil([&] { return !account.value().loading; }));
    ASSERT_EQ(account.value().data->locale, QStringLiteral("new"));

    gate.open();
    await(std::move(refreshing));
    EXPECT_EQ(gate.passed(), 1);
    EXPECT_EQ(account.value().data->locale, QStringLiteral("new"));
}

TEST_F(AuthFixture, AnAnswerAfterTheNotifierWentTouchesNothing)
{
    auto auth = signedIn(alice);
    test::FakeGate gate;
    service.on("GET", "/auth/me", gate.hold(FakeAnswer::json(Json{{"id", 1}, {"username", "alice"}})));
    auto account = std::make_unique<AccountNotifier>(*auth, api);
    ASSERT_TRUE(test::waitUntil([&] { return gate.arrived() == 1; }));
    // The notifier is destroyed while its request is held. Opening the gate afterwards must
    // complete the reply with no notifier left to update.
    account.reset();

    const auto replies = countRepliesLetGo();
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return *replies == 1; }));
    EXPECT_EQ(gate.passed(), 1);
}

// isAdmin is true only when "is_admin" is the JSON boolean true. The number 1, the text "true",
// null, a missing field, a non-object document and no account are all false.
TEST(IsAdmin, OnlyExactlyTrue)
{
    const std::pair<std::optional<Json>, bool> cases[] = {
        {std::nullopt, false},
        {Json{{"is_admin", true}}, true},
        {Json{{"is_admin", false}}, false},
        {Json{{"is_admin", 1}}, false},
        {Json{{"is_admin", "true"}}, false},
        {Json{{"is_admin", nullptr}}, false},
        {Json{{"username", "x"}}, false},
        {Json::array({true}), false},
    };
    for (const auto& [doc, expected] : cases) {
        // Even a JSON array goes through Account::fromJson here, so it must not throw on a
        // document of another shape.
        const std::optional<Account> account = doc ? std::optional<Account>(Account::fromJson(*doc)) : std::nullopt;
        EXPECT_EQ(isAdmin(account), expected) << (doc ? doc->dump() : std::string("none"));
    }
}
