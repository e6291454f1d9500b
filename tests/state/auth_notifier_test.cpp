/*
 * Exercises AuthNotifier over AuthFixture: restoring a stored token at start, login and
 * acceptSession, logout and forget, uploading the interface language, running without a usable key
 * store, and keeping the token out of logs and files. The notifier publishes an AuthState and
 * moves the token between Api and the key store. The tests set the fake service's answers and
 * failures, hold answers at gates to show that late answers are dropped, and then read the
 * database, key store and request log. UnsentFixture adds a fake sync service and a question
 * callback for unsent changes.
 */
#include "state/auth_notifier.h"
#include "support/answer_gate.h"

#include "data/api.h"
#include "data/app_db.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "models/errors.h"
#include "state/account_notifier.h"
#include "support/coro.h"
#include "support/fake_auth.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "support/temp_dir.h"

#include "auth_fixture.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <functional>
#include <vector>

using namespace wb;
using wb::test::AuthFixture;
using wb::test::await;
using wb::test::FakeAccount;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::kTokenKey;
using wb::test::qs;
using wb::test::signedInAs;

// ----- Restoring the stored session -------------------------------------------------------------------------

TEST_F(AuthFixture, StartsNeitherBusyNorReadyNorSignedIn)
{
    auto auth = makeAuth();
    // At first the state is neither busy, ready nor signed in; the restore that follows is what
    // sets ready.
    EXPECT_EQ(auth->value(), AuthState::initial());
    EXPECT_FALSE(auth->value().busy || auth->value().ready || auth->value().loggedIn);
    EXPECT_TRUE(test::waitUntil([&] { return auth->value().ready; }));
}

TEST_F(AuthFixture, RestoreOutcomes)
{
    // Where the stored token ends up: still stored, removed by the restore, or never present.
    enum class Kept
    {
        Kept,
        Removed,
        NeverStored
    };
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        AuthState expected;
        Kept tokenInStore;
        bool tokenInApi;
        // GET "/auth/me" requests the client makes; all of them reach the service unless it is unreachable.
        std::size_t meRequests;
    };
    // A token the fake server accepts for alice, stored by most cases.
    const std::string valid = fakeAuth.issueToken("alice");
    // Replaces the GET "/auth/me" route for one case. Each case then calls installRoutes first, so
    // a replaced route does not carry over into the next case.
    auto meAnswers = [this](FakeAnswer a) { service.on("GET", "/auth/me", a); };
    // The outcomes differ as follows. A 401 removes the token and signs out. A 5xx answer or an
    // unreachable server gives offline and keeps the token in both places. Any answer of the wrong
    // shape is treated like a refusal. A key store that cannot be read signs out without any
    // request.
    const Case cases[] = {
        {"no stored token", [] {}, AuthState::signedOut(), Kept::NeverStored, false, 0},
        {"empty stored token", [&] { storeToken(""); }, AuthState::signedOut(), Kept::Kept, false, 0},
        {"confirmed by the server", [&] { storeToken(valid); }, signedInAs(alice), Kept::Kept, true, 1},
        {"refused with 401", [&] { storeToken("stale-token"); }, AuthState::signedOut(), Kept::Removed, false, 1},
        {"server answers 503",
         [&] {
             storeToken(valid);
             fakeAuth.failWith(503);
         },
         AuthState::offline(), Kept::Kept, true, 1},
        {"server answers 500",
         [&] {
             storeToken(valid);
             fakeAuth.failWith(500);
         },
         AuthState::offline(), Kept::Kept, true, 1},
        {"server unreachable",
         [&] {
             storeToken(valid);
             fakeAuth.setUnreachable(true);
         },
         AuthState::offline(), Kept::Kept, true, 1},
        {"answer without id",
         [&] {
             storeToken(valid);
             meAnswers(FakeAnswer::json(Json{{"username", "alice"}}));
         },
         AuthState::signedOut(), Kept::Removed, false, 1},
        {"answer with a text id",
         [&] {
             storeToken(valid);
             meAnswers(FakeAnswer::json(Json{{"id", "1"}, {"username", "alice"}}));
         },
         AuthState::signedOut(), Kept::Removed, false, 1},
        {"answer with a numeric username",
         [&] {
             storeToken(valid);
             meAnswers(FakeAnswer::json(Json{{"id", 1}, {"username", 5}}));
         },
         AuthState::signedOut(), Kept::Removed, false, 1},
        {"answer that is a list",
         [&] {
             storeToken(valid);
             meAnswers(FakeAnswer::json(Json::array({Json{{"id", 1}, {"username", "alice"}}})));
         },
         AuthState::signedOut(), Kept::Removed, false, 1},
        {"answer that is not JSON",
         [&] {
             storeToken(valid);
             meAnswers(FakeAnswer::text(200, "<html>portal</html>", "text/html"));
         },
         AuthState::signedOut(), Kept::Removed, false, 1},
        {"key store cannot be read",
         [&] {
             storeToken(valid);
             storage.failReads = true;
         },
         AuthState::signedOut(), Kept::Removed, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by every row, so each case resets the key store, failures, routes,
        // request log and Api token first.
        storage.values.clear();
        storage.failReads = false;
        fakeAuth.failWith(std::nullopt);
        fakeAuth.setUnreachable(false);
        fakeAuth.installRoutes();
        service.clearRequests();
        api.setToken(std::nullopt);
        c.arrange();
        // Taken before the notifier runs, so the Removed check can prove a token was there and is
        // now gone.
        const bool hadToken = storage.values.contains(kTokenKey);

        std::size_t asked = 0;
        // The counting ends with this case, however it ends.
        const QObject counting;
        QObject::connect(api.networkManager(), &QNetworkAccessManager::finished, &counting, [&](QNetworkReply* reply) {
            // The client's URL carries the base path in front of the route, while the service logs
            // the route alone.
            if (reply->url().path() == qs("/api/auth/me"))
                ++asked;
        });
        auto auth = makeAuth();
        ASSERT_TRUE(test::waitUntil([&] { return auth->value().ready; }));
        EXPECT_EQ(auth->value(), c.expected);
        EXPECT_EQ(asked, c.meRequests);
        // When the server is unreachable, the client still counts its request but nothing reaches
        // the service, so the service's log holds none.
        EXPECT_EQ(requests("GET", "/auth/me"), service.unreachable() ? 0 : c.meRequests);
        switch (c.tokenInStore) {
        case Kept::Kept:
            EXPECT_TRUE(storage.values.contains(kTokenKey));
            break;
        case Kept::Removed:
            EXPECT_TRUE(hadToken);
            EXPECT_FALSE(storage.values.contains(kTokenKey));
            break;
        case Kept::NeverStored:
            EXPECT_FALSE(storage.values.contains(kTokenKey));
            break;
        }
        // The Api keeps a token only when the session stays usable, whether confirmed or offline.
        // In that case it holds the same token as the key store.
        EXPECT_EQ(api.token().has_value(), c.tokenInApi);
        if (c.tokenInApi) {
            EXPECT_EQ(api.token(), storage.values.value(kTokenKey));
        }
    }
}

// An offline session loads no account and shows no error. Even after the server recovers,
// syncLocale sends no PATCH and the state stays offline.
TEST_F(AuthFixture, AnOfflineSessionHasNoAccountAndUploadsNoLanguage)
{
    storeToken(fakeAuth.issueToken("alice"));
    fakeAuth.failWith(503);
    auto auth = readyAuth();
    AccountNotifier account(*auth, api);
    ASSERT_EQ(auth->value(), AuthState::offline());
    EXPECT_FALSE(account.value().loading);
    EXPECT_FALSE(account.value().hasError());
    EXPECT_EQ(account.value().data, std::nullopt);

    fakeAuth.failWith(std::nullopt);
    await(auth->syncLocale(qs("fr")));
    EXPECT_EQ(requests("PATCH", "/auth/me"), 0u);
    EXPECT_EQ(auth->value(), AuthState::offline()) << "an offline session is not turned into a signed-in one";
}

TEST_F(AuthFixture, ARestoreAnsweredAfterAnotherSessionWasAcceptedChangesNothing)
{
    // The start-up restore is still waiting for the server when the e-mail verification hands over a session.
    test::FakeGate gate;
    // The restore's refusal is held at the gate until after another session has been accepted.
    service.on("GET", "/auth/me", gate.hold(FakeAnswer::json(Json{{"detail", "expired"}}, 401)));
    storeToken("old-token");
    auto auth = makeAuth();
    ASSERT_TRUE(test::waitUntil([&] { return gate.arrived() == 1; }));

    const std::string token = fakeAuth.issueToken("bob");
    await(auth->acceptSession(test::FakeAuth::session(bob, token)));
    EXPECT_EQ(auth->value(), signedInAs(bob));
    // Counts only replies carrying the old token, so requests made with the new session's token
    // are not counted.
    const auto oldReplies = countRepliesLetGo("Bearer old-token");
    const int removesBefore = storage.removes;
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return *oldReplies == 1; }));
    EXPECT_EQ(gate.passed(), 1);
    // The removes count, taken before the gate opens, proves the late 401 removed nothing.
    EXPECT_EQ(storage.removes, removesBefore) << "the late refusal removes no stored token";
    EXPECT_EQ(auth->value(), signedInAs(bob));
    EXPECT_EQ(storage.values.value(kTokenKey), QString::fromStdString(token));
    EXPECT_EQ(api.token(), QString::fromStdString(token));
}

TEST_F(AuthFixture, ARestoreAnsweredAfterTheNotifierWentTouchesNothing)
{
    test::FakeGate gate;
    service.on("GET", "/auth/me", gate.hold(FakeAnswer::json(Json{{"detail", "expired"}}, 401)));
    storeToken("old-token");
    auto auth = makeAuth();
    ASSERT_TRUE(test::waitUntil([&] { return gate.arrived() == 1; }));
    // The notifier is destroyed while its restore request is still held.
    auth.reset();

    const auto replies = countRepliesLetGo("Bearer old-token");
    const int removesBefore = storage.removes;
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return *replies == 1; }));
    EXPECT_EQ(storage.removes, removesBefore) << "the refusal reaches no notifier that could remove the token";
    EXPECT_EQ(storage.values.value(kTokenKey), qs("old-token"));
}

// ----- Signing in -------------------------------------------------------------------------------------------

TEST_F(AuthFixture, LoginOutcomes)
{
    struct Case
    {
        const char* name;
        const char* username;
        const char* password;
        std::function<void()> arrange;
        // The text key login returns for a failure, or nullopt for success. For example, 429 gives
        // login.tooMany, 500 gives login.serverProblem, 422 gives login.error and an unreachable
        // server gives login.noConnection.
        std::optional<QString> key;
    };
    const Case cases[] = {
        {"accepted", "alice", "wonderland", [] {}, std::nullopt},
        {"wrong password", "alice", "nope", [] {}, qs("login.invalid")},
        {"unknown user", "mallory", "x", [] {}, qs("login.invalid")},
        {"e-mail not confirmed", "carol", "unverified", [] {}, qs("auth.notVerified")},
        {"too many attempts", "alice", "wonderland", [&] { fakeAuth.failWith(429); }, qs("login.tooMany")},
        {"server error", "alice", "wonderland", [&] { fakeAuth.failWith(500); }, qs("login.serverProblem")},
        {"bad request", "alice", "wonderland", [&] { fakeAuth.failWith(422); }, qs("login.error")},
        {"server unreachable", "alice", "wonderland", [&] { fakeAuth.setUnreachable(true); }, qs("login.noConnection")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakeAuth.failWith(std::nullopt);
        fakeAuth.setUnreachable(false);
        storage.values.clear();
        auto auth = readyAuth();
        std::vector<AuthState> seen;
        // Records each new state. The first must be signingIn, so the sign-in shows as busy before
        // any answer arrives.
        QObject::connect(auth.get(), &AuthNotifier::changed, auth.get(),
                         [&](const AuthState&, const AuthState& now) { seen.push_back(now); });
        c.arrange();

        const auto key = await(auth->login(qs(c.username), qs(c.password)));
        EXPECT_EQ(key, c.key);
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), AuthState::signingIn());
        EXPECT_FALSE(auth->value().busy);
        EXPECT_TRUE(auth->value().ready);
        // A failed login leaves the user signed out with no token anywhere. A successful one puts
        // the same valid token in the Api and the key store and writes owner_id "1", alice's id,
        // to the database.
        if (c.key) {
            EXPECT_EQ(auth->value(), AuthState::signedOut());
            EXPECT_EQ(api.token(), std::nullopt);
            EXPECT_FALSE(storage.values.contains(kTokenKey));
        } else {
            EXPECT_EQ(auth->value(), signedInAs(alice));
            ASSERT_TRUE(api.token().has_value());
            EXPECT_TRUE(fakeAuth.tokenValid(api.token()->toStdString()));
            EXPECT_EQ(storage.values.value(kTokenKey), *api.token());
            EXPECT_EQ(meta("owner_id"), qs("1"));
            EXPECT_FALSE(auth->sessionKeptInMemoryOnly());
        }
    }
}

TEST_F(AuthFixture, ALoginAnswerOfTheWrongShapeIsPassedOnAndSignsOut)
{
    const std::pair<const char*, FakeAnswer> answers[] = {
        {"no token", FakeAnswer::json(Json{{"id", 1}, {"username", "alice"}})},
        {"no id", FakeAnswer::json(Json{{"token", "t-1"}, {"username", "alice"}})},
        {"id as text", FakeAnswer::json(Json{{"token", "t-1"}, {"id", "1"}, {"username", "alice"}})},
        {"token as number", FakeAnswer::json(Json{{"token", 7}, {"id", 1}, {"username", "alice"}})},
        {"an empty body", FakeAnswer::empty(200)},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        service.on("POST", "/auth/login", answer);
        auto auth = readyAuth();
        // An answer of the wrong shape throws rather than returning a key, and leaves no token and
        // no owner_id behind.
        EXPECT_THROW(await(auth->login(qs("alice"), qs("wonderland"))), std::exception);
        EXPECT_EQ(auth->value(), AuthState::signedOut());
        EXPECT_EQ(api.token(), std::nullopt);
        EXPECT_FALSE(storage.values.contains(kTokenKey));
        EXPECT_EQ(meta("owner_id"), std::nullopt);
    }
}

TEST_F(AuthFixture, ALoginAnswerCutAfterItsHeadIsNoConnectionAndKeepsNoToken)
{
    // Qt at times finishes such a reply without an error and an empty body; it is still no answer.
    service.on("POST", "/auth/login", FakeAnswer::cut(test::FakeAuth::session(alice, "tok-cut")));
    auto auth = readyAuth();
    // Repeated twenty times because a cut reply does not end the same way every time, and each
    // round must still give login.noConnection.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(await(auth->login(qs("alice"), qs("wonderland"))), qs("login.noConnection"));
        EXPECT_EQ(auth->value(), AuthState::signedOut());
        EXPECT_EQ(api.token(), std::nullopt);
    }
    EXPECT_FALSE(storage.values.contains(kTokenKey));
    EXPECT_EQ(meta("owner_id"), std::nullopt);
}

TEST_F(AuthFixture, TheSameUserKeepsLocalDataAndAnotherUserStartsFromAnEmptyDatabase)
{
    auto auth = signedIn(alice);
    await(store.createTask({.title = qs("Logo")}));
    await(store.createTask({.title = qs("Site")}));
    const QString clientId = await(store.clientId());
    ASSERT_EQ(tasks(), 2u);
    ASSERT_EQ(ops(), 2u);
    await(auth->logout());

    // What the database holds at the moment the state turns signed in: queries run in issue order, so one
    // issued from the notification sees exactly that.
    std::vector<QCoro::Task<std::pair<std::size_t, std::size_t>>> atSignIn;
    // The connection stays for both later logins, so atSignIn gets one query per sign-in.
    QObject::connect(auth.get(), &AuthNotifier::changed, auth.get(), [&](const AuthState&, const AuthState& now) {
        if (now.loggedIn)
            atSignIn.push_back(db.run([](AppDbTxn& t) { return std::pair(t.allTasks().size(), t.allOps().size()); }));
    });

    ASSERT_EQ(await(auth->login(qs("alice"), qs("wonderland"))), std::nullopt);
    ASSERT_EQ(atSignIn.size(), 1u);
    // Two tasks and two operations: the same user returns to her local data untouched, with the
    // same client_id.
    EXPECT_EQ(await(std::move(atSignIn[0])), std::pair(std::size_t(2), std::size_t(2)));
    EXPECT_EQ(meta("client_id"), clientId);
    EXPECT_EQ(meta("owner_id"), qs("1"));
    await(auth->logout());

    ASSERT_EQ(await(auth->login(qs("bob"), qs("builder"))), std::nullopt);
    ASSERT_EQ(atSignIn.size(), 2u);
    // Zero for another user: the database was emptied before the state turned signed in, and
    // client_id and next_seq are gone with it.
    EXPECT_EQ(await(std::move(atSignIn[1])), std::pair(std::size_t(0), std::size_t(0)));
    EXPECT_EQ(auth->value(), signedInAs(bob));
    EXPECT_EQ(meta("owner_id"), qs("2"));
    EXPECT_EQ(meta("client_id"), std::nullopt);
    EXPECT_EQ(meta("next_seq"), std::nullopt);
}

TEST_F(AuthFixture, AcceptSessionTakesOverFromAnyStateAndChecksTheOwner)
{
    storeToken(fakeAuth.issueToken("alice"));
    fakeAuth.failWith(503);
    auto auth = readyAuth();
    ASSERT_EQ(auth->value(), AuthState::offline());
    // owner_id is set to alice's id by hand, so the owner check sees a different account in bob's
    // session and empties the local tasks.
    await(db.setMeta(qs("owner_id"), qs("1")));
    await(store.createTask({.title = qs("Alice's")}));

    const std::string token = fakeAuth.issueToken("bob");
    await(auth->acceptSession(test::FakeAuth::session(bob, token)));
    EXPECT_EQ(auth->value(), signedInAs(bob));
    EXPECT_EQ(api.token(), QString::fromStdString(token));
    EXPECT_EQ(storage.values.value(kTokenKey), QString::fromStdString(token));
    EXPECT_EQ(tasks(), 0u);
    EXPECT_EQ(meta("owner_id"), qs("2"));
}

TEST_F(AuthFixture, AcceptSessionRefusesASessionWithoutTokenOrIdAndKeepsEverything)
{
    auto auth = signedIn(alice);
    const QString token = *api.token();
    // Sessions without an id, without a token, or with a null token. Each throws TypeError and
    // leaves alice's state, token and owner_id untouched.
    const Json broken[] = {Json{{"id", 2}, {"username", "bob"}}, Json{{"token", "t"}, {"username", "bob"}},
                           Json{{"token", nullptr}, {"id", 2}}};
    for (const Json& s : broken) {
        EXPECT_THROW(await(auth->acceptSession(s)), TypeError) << s.dump();
        EXPECT_EQ(auth->value(), signedInAs(alice));
        EXPECT_EQ(api.token(), token);
        EXPECT_EQ(storage.values.value(kTokenKey), token);
        EXPECT_EQ(meta("owner_id"), qs("1"));
    }
}

// ----- Signing out and forgetting ---------------------------------------------------------------------------

TEST_F(AuthFixture, LogoutSignsOutAndStopsSynchronisation)
{
    auto auth = signedIn(alice);
    const std::string token = api.token()->toStdString();
    SyncEngine* running = nullptr;
    {
        // Mirrors the provider in makeAuth. The test creates and counts the engine itself, so the
        // provider later hands the notifier this same running engine.
        ++engineAsked;
        engine = std::make_unique<SyncEngine>(api, db, store, timers);
        running = engine.get();
    }
    await(running->start());
    ASSERT_TRUE(running->started());

    await(auth->logout());
    EXPECT_EQ(auth->value(), AuthState::signedOut());
    EXPECT_FALSE(running->started());
    EXPECT_FALSE(running->streaming());
    // The server is told on the way out, without the sign-out waiting for its answer.
    EXPECT_TRUE(test::waitUntil([&] { return requests("POST", "/auth/logout") == 1u; }));
    EXPECT_TRUE(test::waitUntil([&] { return !fakeAuth.tokenValid(token); }));
    EXPECT_EQ(api.token(), std::nullopt);
    EXPECT_FALSE(storage.values.contains(kTokenKey));
}

TEST_F(AuthFixture, AChangeOfAccountWhileSignedInRestartsSynchronisationForTheNewAccount)
{
    auto auth = signedIn(alice);
    await(store.createTask({.title = qs("Alice's")}));
    SyncEngine* running = nullptr;
    {
        ++engineAsked;
        engine = std::make_unique<SyncEngine>(api, db, store, timers);
        running = engine.get();
    }
    await(running->start());
    // alice's client id, kept to show that the engine restarts with a different one.
    const QString aliceClient = running->cachedClientId();
    ASSERT_FALSE(aliceClient.isEmpty());

    // For example the e-mail confirmation of another account opened while Alice is signed in.
    await(auth->acceptSession(test::FakeAuth::session(bob, fakeAuth.issueToken("bob"))));
    EXPECT_EQ(auth->value(), signedInAs(bob));
    EXPECT_EQ(tasks(), 0u);
    EXPECT_EQ(ops(), 0u);
    // Waits up to 30000 ms for the engine to restart under the new account with a fresh client id.
    ASSERT_TRUE(test::waitUntil([&] { return running->started() && !running->cachedClientId().isEmpty(); }, 30000));
    EXPECT_NE(running->cachedClientId(), aliceClient) << "Bob's changes are numbered under a client id of his own";
    EXPECT_EQ(meta("client_id"), running->cachedClientId());
}

TEST_F(AuthFixture, LogoutWhileTheServerIsUnreachableStillSignsOutAndKeepsLocalData)
{
    // Whether the server is unreachable or answers 500, logout still signs out locally. The queued
    // operations and owner_id stay for the same user's next sign-in.
    for (const bool unreachable : {true, false}) {
        SCOPED_TRACE(unreachable ? "unreachable" : "server error");
        storage.values.clear();
        fakeAuth.setUnreachable(false);
        fakeAuth.failWith(std::nullopt);
        auto auth = signedIn(alice);
        await(store.createTask({.title = qs("Unsent")}));
        const std::size_t queued = ops();
        if (unreachable)
            fakeAuth.setUnreachable(true);
        else
            fakeAuth.failWith(500);

        await(auth->logout());
        EXPECT_EQ(auth->value(), AuthState::signedOut());
        EXPECT_EQ(api.token(), std::nullopt);
        EXPECT_FALSE(storage.values.contains(kTokenKey));
        EXPECT_EQ(ops(), queued);
        EXPECT_EQ(meta("owner_id"), qs("1"));
    }
}

// ----- Unsent changes when an account's data is left behind ------------------------------------------------

namespace auth_notifier_test {

// One call of the unsent-changes question: how many changes are queued and why they are being
// left.
struct Question
{
    int count = 0;
    AuthNotifier::UnsentCase why = AuthNotifier::UnsentCase::signOut;
    bool operator==(const Question&) const = default;
};

// An already finished task, so the callback answers without waiting.
QCoro::Task<bool> answerWith(bool yes)
{
    co_return yes;
}

// Remembers every question and answers each with whatever `yes` holds at that moment.
AuthNotifier::UnsentQuestion answering(std::vector<Question>& asked, const bool& yes)
{
    // Captures by reference, so asked and yes must outlive every use of the callback; the
    // fixture's members do.
    return [&asked, &yes](int count, AuthNotifier::UnsentCase why) {
        asked.push_back({count, why});
        return answerWith(yes);
    };
}

struct UnsentFixture : AuthFixture
{
    // Runs on the same fake server. The token check makes sync accept only tokens the fake auth
    // still holds valid, so an ended session is refused there too.
    test::FakeSyncService sync{service};
    std::vector<Question> asked;
    bool yes = false;

    UnsentFixture()
    {
        sync.setTokenCheck([this](const std::string& token) { return fakeAuth.tokenValid(token); });
    }
    std::unique_ptr<AuthNotifier> asking(std::unique_ptr<AuthNotifier> auth)
    {
        // Installs the callback and hands the notifier back, so it wraps signedIn directly.
        auth->setUnsentQuestion(answering(asked, yes));
        return auth;
    }
};

} // namespace auth_notifier_test

using auth_notifier_test::Question;
using auth_notifier_test::UnsentFixture;
using UnsentCase = AuthNotifier::UnsentCase;

TEST_F(UnsentFixture, SignOutSendsWhatIsQueuedWhileTheTokenWorksAndAsksNothingWhenItArrives)
{
    auto auth = asking(signedIn(alice));
    await(store.createTask({.title = qs("Logo")}));
    await(store.createTask({.title = qs("Site")}));
    ASSERT_EQ(ops(), 2u);
    const std::string token = api.token()->toStdString();

    // logout pushes the queued operations first. Since the server takes both, nothing is asked,
    // the queue empties and the server holds two tasks.
    EXPECT_TRUE(await(auth->logout()));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ops(), 0u);
    EXPECT_EQ(sync.tasks().size(), 2u);
    EXPECT_EQ(auth->value(), AuthState::signedOut());
    EXPECT_TRUE(test::waitUntil([&] { return !fakeAuth.tokenValid(token); })) << "the server ended the session";
    EXPECT_FALSE(storage.values.contains(kTokenKey));
    // Everything reached the server, so another account may take over without a question.
    ASSERT_EQ(await(auth->login(qs("bob"), qs("builder"))), std::nullopt);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(tasks(), 0u);
}

TEST_F(UnsentFixture, SignOutWithChangesTheServerDidNotTakeAsksWithTheCount)
{
    struct Case
    {
        const char* name;
        std::function<void()> fault;
    };
    const Case cases[] = {
        // One refused push for each of the two sign-outs below.
        {"server error", [&] { sync.failPushes(test::FakeSyncService::PushFault::error500, 2); }},
        {"answer that does not read", [&] { sync.failPushes(test::FakeSyncService::PushFault::garbage, 2); }},
        {"session refused", [&] { sync.setTokenCheck([](const std::string&) { return false; }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        storage.values.clear();
        sync.setTokenCheck([this](const std::string& token) { return fakeAuth.tokenValid(token); });
        auto auth = asking(signedIn(alice));
        const std::size_t before = ops();
        await(store.createTask({.title = qs("Unsent")}));
        await(store.createTask({.title = qs("Also unsent")}));
        await(store.createTask({.title = qs("Third")}));
        const std::size_t queued = ops();
        ASSERT_EQ(queued, before + 3);
        c.fault();
        const std::string token = api.token()->toStdString();
        const std::size_t logouts = requests("POST", "/auth/logout");

        yes = false;
        EXPECT_FALSE(await(auth->logout()));
        // The count is every queued operation: the three new ones plus any left from before.
        EXPECT_EQ(asked, (std::vector<Question>{{static_cast<int>(queued), UnsentCase::signOut}}));
        EXPECT_EQ(auth->value(), signedInAs(alice));
        EXPECT_EQ(api.token(), QString::fromStdString(token));
        EXPECT_EQ(storage.values.value(kTokenKey), QString::fromStdString(token));
        // A declined sign-out sends no logout to the server and changes nothing locally.
        EXPECT_EQ(requests("POST", "/auth/logout"), logouts);
        EXPECT_EQ(ops(), queued);

        yes = true;
        EXPECT_TRUE(await(auth->logout()));
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(auth->value(), AuthState::signedOut());
        EXPECT_EQ(api.token(), std::nullopt);
        EXPECT_FALSE(storage.values.contains(kTokenKey));
        // Still here for the same user's next sign-in, which sends them.
        EXPECT_EQ(ops(), queued);
        EXPECT_EQ(meta("owner_id"), qs("1"));
    }
}

TEST_F(UnsentFixture, SignOutWaitsForASlowServerABoundedTimeAndNeverForTheServersLogout)
{
    auto auth = asking(signedIn(alice));
    await(store.createTask({.title = qs("Logo")}));
    const std::size_t queued = ops();
    ASSERT_GT(queued, 0u);
    // Every answer is late: the push and the logout only arrive once the test lets them.
    test::AnswerGate pushes;
    test::AnswerGate logouts;
    // Both the push and the server's logout are held. The sign-out must stop waiting for the push
    // after kSignOutPushMs on the fake clock, and must never wait for the logout.
    service.on("POST", "/sync", pushes.holding(test::FakeAnswer{503, R"({"detail":"later"})"}));
    service.on("POST", "/auth/logout", logouts.holding(test::FakeAnswer{204, ""}));
    std::vector<bool> busy;
    // Records every change of signingOut, which is expected to go true and then false.
    QObject::connect(auth.get(), &AuthNotifier::signingOutChanged, [&](bool on) { busy.push_back(on); });

    yes = true;
    auto leaving = auth->logout();
    ASSERT_TRUE(test::waitUntil([&] { return pushes.arrived() == 1; }));
    EXPECT_TRUE(auth->signingOut()) << "the sign-out is visibly busy while it waits";
    EXPECT_EQ(busy, std::vector<bool>{true});
    EXPECT_TRUE(auth->value().loggedIn);
    EXPECT_TRUE(asked.empty()) << "nothing is decided while the push may still arrive";

    const std::int64_t bound = timers.nowMs() + AuthNotifier::kSignOutPushMs;
    // Waits until a timer is due at the bound, so advancing the fake clock fires the sign-out's
    // own deadline rather than racing its setup.
    ASSERT_TRUE(test::waitUntil([&] { return timers.hasDueAt(bound); }));
    timers.advance(AuthNotifier::kSignOutPushMs);
    EXPECT_TRUE(await(std::move(leaving))) << "signed out while the server's logout is still unanswered";
    EXPECT_EQ(asked, (std::vector<Question>{{static_cast<int>(queued), UnsentCase::signOut}}));
    EXPECT_EQ(auth->value(), AuthState::signedOut());
    EXPECT_FALSE(auth->signingOut());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(api.token(), std::nullopt);
    EXPECT_FALSE(storage.values.contains(kTokenKey));
    EXPECT_EQ(ops(), queued) << "kept for the same user's next sign-in";
    ASSERT_TRUE(test::waitUntil([&] { return logouts.arrived() == 1; })) << "the server is still told";
    // The logout has arrived but is still unanswered after the sign-out has finished.
    EXPECT_EQ(logouts.answered(), 0);
    // Releasing both held answers lets them finish before the fixture is torn down.
    logouts.open();
    pushes.open();
}

TEST_F(UnsentFixture, AnotherAccountSigningInOverUnsentChangesAsksFirstAndStopsWhenDeclined)
{
    auto auth = asking(signedIn(alice));
    await(store.createTask({.title = qs("Alice's")}));
    sync.failPushes(test::FakeSyncService::PushFault::error500);
    yes = true;
    ASSERT_TRUE(await(auth->logout()));
    const std::size_t queued = ops();
    ASSERT_GT(queued, 0u);
    asked.clear();

    yes = false;
    const std::size_t logoutsBefore = requests("POST", "/auth/logout");
    // Declining gives login.keptUnsent and asks with the otherAccount case. The session the server
    // had already opened for bob is then ended.
    EXPECT_EQ(await(auth->login(qs("bob"), qs("builder"))), qs("login.keptUnsent"));
    EXPECT_EQ(asked, (std::vector<Question>{{static_cast<int>(queued), UnsentCase::otherAccount}}));
    // The server had opened bob's session; kept by nobody, it must not stay valid there.
    ASSERT_TRUE(test::waitUntil([&] { return requests("POST", "/auth/logout") == logoutsBefore + 1; }));
    const std::string declined =
        service.requestsTo("POST", "/auth/logout").back().headers.find("Authorization")->second.substr(7);
    EXPECT_FALSE(declined.empty());
    EXPECT_TRUE(test::waitUntil([&] { return !fakeAuth.tokenValid(declined); }));
    EXPECT_EQ(auth->value(), AuthState::signedOut());
    EXPECT_EQ(api.token(), std::nullopt);
    EXPECT_FALSE(storage.values.contains(kTokenKey));
    EXPECT_EQ(ops(), queued);
    EXPECT_EQ(tasks(), 1u);
    EXPECT_EQ(meta("owner_id"), qs("1"));

    // The same user asks nothing and sends them.
    asked.clear();
    // Returning as the same user asks nothing. The kept operation is then pushed, and the server
    // holds the one task.
    ASSERT_EQ(await(auth->login(qs("alice"), qs("wonderland"))), std::nullopt);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ops(), queued);
    EXPECT_EQ(await(engine->pushAll()), 0);
    EXPECT_EQ(sync.tasks().size(), 1u);

    // A session taken over while signed in (an e-mail confirmation of another account) is refused the same way.
    await(store.createTask({.title = qs("Alice's second")}));
    const QString aliceToken = *api.token();
    yes = false;
    const std::string bobsToken = fakeAuth.issueToken("bob");
    // A declined acceptSession returns false and ends only the offered session; alice stays signed
    // in with her token and one queued operation.
    EXPECT_FALSE(await(auth->acceptSession(test::FakeAuth::session(bob, bobsToken))));
    EXPECT_EQ(asked, (std::vector<Question>{{1, UnsentCase::otherAccount}}));
    EXPECT_TRUE(test::waitUntil([&] { return !fakeAuth.tokenValid(bobsToken); }));
    EXPECT_TRUE(fakeAuth.tokenValid(aliceToken.toStdString())) << "only the declined session ends";
    EXPECT_EQ(auth->value(), signedInAs(alice));
    EXPECT_EQ(api.token(), aliceToken);
    EXPECT_EQ(storage.values.value(kTokenKey), aliceToken);
    EXPECT_EQ(ops(), 1u);

    yes = true;
    // Agreeing lets bob take over, with the tasks, operations and owner_id replaced by his own.
    ASSERT_TRUE(await(auth->acceptSession(test::FakeAuth::session(bob, fakeAuth.issueToken("bob")))));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(auth->value(), signedInAs(bob));
    EXPECT_EQ(tasks(), 0u);
    EXPECT_EQ(ops(), 0u);
    EXPECT_EQ(meta("owner_id"), qs("2"));
}

TEST_F(AuthFixture, AFailingKeyStoreStopsLogoutAndForgetBeforeTheStateChanges)
{
    auto auth = signedIn(alice);
    await(store.createTask({.title = qs("Kept")}));
    // With removal from the key store failing, both logout and forget throw SecureStoreException
    // before the state changes, so the user stays signed in and forget keeps the tasks.
    storage.failRemoves = true;
    EXPECT_THROW(await(auth->logout()), SecureStoreException);
    EXPECT_TRUE(auth->value().loggedIn);
    EXPECT_TRUE(storage.values.contains(kTokenKey));

    EXPECT_THROW(await(auth->forget()), SecureStoreException);
    EXPECT_TRUE(auth->value().loggedIn);
    EXPECT_EQ(tasks(), 1u);
}

TEST_F(AuthFixture, ForgetEmptiesEverythingWithoutCallingTheServer)
{
    auto auth = signedIn(alice);
    await(store.createTask({.title = qs("Gone")}));
    service.clearRequests();

    // forget wipes the local tasks, operations, owner_id and token without sending any request.
    // engineAsked shows that the notifier asked the provider for the engine at least once.
    await(auth->forget());
    EXPECT_EQ(auth->value(), AuthState::signedOut());
    EXPECT_EQ(service.requestCount(), 0u);
    EXPECT_EQ(tasks(), 0u);
    EXPECT_EQ(ops(), 0u);
    EXPECT_EQ(meta("owner_id"), std::nullopt);
    EXPECT_EQ(api.token(), std::nullopt);
    EXPECT_FALSE(storage.values.contains(kTokenKey));
    EXPECT_GE(engineAsked, 1);
}

// ----- The interface language -------------------------------------------------------------------------------

TEST_F(AuthFixture, SyncLocaleUploadsOnlyWhenNeeded)
{
    auto auth = signedIn(alice); // stored language "en"
    struct Step
    {
        const char* locale;
        std::optional<int> failure;
        std::size_t patchesAfter;
        const char* stateLocale;
    };
    // The stored language is uploaded only when it differs. A failed upload is swallowed and keeps
    // the old locale, so the same locale is tried again until one upload succeeds.
    const Step steps[] = {
        {"en", std::nullopt, 0, "en"}, // already stored
        {"fr", 500, 1, "en"},          // failure swallowed, state kept
        {"fr", std::nullopt, 2, "fr"}, // tried again
        {"fr", std::nullopt, 2, "fr"}, // now the same
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.locale);
        fakeAuth.failWith(s.failure);
        await(auth->syncLocale(qs(s.locale)));
        EXPECT_EQ(requests("PATCH", "/auth/me"), s.patchesAfter);
        EXPECT_EQ(auth->value().locale, qs(s.stateLocale));
        EXPECT_FALSE(auth->value().busy);
    }
    EXPECT_EQ(fakeAuth.localeOf("alice"), "fr");

    await(auth->logout());
    // Signed out, syncLocale uploads nothing.
    await(auth->syncLocale(qs("ja")));
    EXPECT_EQ(requests("PATCH", "/auth/me"), 2u) << "signed out: nothing to upload";
}

TEST_F(AuthFixture, ALanguageStoredAfterAnotherSessionWasAcceptedIsNotGivenToIt)
{
    auto auth = signedIn(alice);
    test::FakeGate gate;
    // alice's PATCH is held while bob's session is accepted. When it succeeds afterwards, its
    // language must not be written into bob's state.
    service.on("PATCH", "/auth/me", gate.hold(FakeAnswer::json(Json{{"ok", true}})));
    auto storing = auth->syncLocale(qs("fr"));
    ASSERT_TRUE(test::waitUntil([&] { return gate.arrived() == 1; }));

    await(auth->acceptSession(test::FakeAuth::session(bob, fakeAuth.issueToken("bob"))));
    ASSERT_EQ(auth->value(), signedInAs(bob));
    gate.open();
    await(std::move(storing));
    EXPECT_EQ(gate.passed(), 1);
    EXPECT_EQ(auth->value(), signedInAs(bob)) << "Alice's language is not Bob's";
}

TEST_F(AuthFixture, SyncLocaleUploadsForAUserWithoutAStoredLanguage)
{
    // bob has no stored language, so any locale differs from it and is uploaded.
    auto auth = signedIn(bob); // locale null
    await(auth->syncLocale(qs("ru")));
    EXPECT_EQ(requests("PATCH", "/auth/me"), 1u);
    EXPECT_EQ(auth->value().locale, qs("ru"));
}

// ----- Without a usable key store ---------------------------------------------------------------------------

TEST_F(AuthFixture, WithoutAKeyStoreTheSessionLastsForTheRun)
{
    // With no usable key store, nothing is restored and no request is made. Login still works with
    // the session kept in memory only, after exactly one write attempt. Logout and forget clear
    // it, the token appears in no log line or file, and the next notifier starts signed out.
    storage.setUnavailable(true);
    auto auth = readyAuth();
    EXPECT_EQ(auth->value(), AuthState::signedOut()) << "nothing to restore, and no failure shown";
    EXPECT_EQ(requests("GET", "/auth/me"), 0u);

    EXPECT_EQ(await(auth->login(qs("alice"), qs("wonderland"))), std::nullopt);
    EXPECT_EQ(auth->value(), signedInAs(alice));
    EXPECT_TRUE(auth->sessionKeptInMemoryOnly());
    ASSERT_TRUE(api.token().has_value());
    const QString token = *api.token();
    EXPECT_TRUE(storage.values.isEmpty());
    EXPECT_EQ(storage.writes, 1) << "one attempt, no retry loop";

    await(auth->syncLocale(qs("fr")));
    EXPECT_EQ(auth->value().locale, qs("fr"));

    await(auth->logout());
    EXPECT_EQ(auth->value(), AuthState::signedOut());
    EXPECT_EQ(api.token(), std::nullopt);
    EXPECT_FALSE(auth->sessionKeptInMemoryOnly());

    ASSERT_EQ(await(auth->login(qs("alice"), qs("wonderland"))), std::nullopt);
    await(auth->forget());
    EXPECT_EQ(auth->value(), AuthState::signedOut());

    EXPECT_FALSE(anyMessageHolds(token));
    EXPECT_FALSE(anyFileHolds(token));

    // The next start finds nothing and shows the sign-in again.
    auto nextRun = readyAuth();
    EXPECT_EQ(nextRun->value(), AuthState::signedOut());
}

TEST_F(AuthFixture, AKeyStoreThatRefusesTheWriteDropsAnOlderStoredToken)
{
    // An older token stored for someone else. When writing the new token fails, the old one is
    // removed too, so a later start cannot restore it.
    storeToken("someone-elses-old-token");
    fakeAuth.failWith(503);
    auto auth = readyAuth();
    ASSERT_EQ(auth->value(), AuthState::offline());
    fakeAuth.failWith(std::nullopt);
    storage.failWrites = true;

    const std::string token = fakeAuth.issueToken("alice");
    await(auth->acceptSession(test::FakeAuth::session(alice, token)));
    EXPECT_EQ(auth->value(), signedInAs(alice));
    EXPECT_TRUE(auth->sessionKeptInMemoryOnly());
    EXPECT_FALSE(storage.values.contains(kTokenKey));
}

// ----- Where the token never goes ---------------------------------------------------------------------------

TEST_F(AuthFixture, TheTokenStaysOutOfLogsFilesAndTheSyncState)
{
    auto auth = signedIn(alice);
    const QString token = *api.token();
    // Set directly, so the provider in makeAuth hands the notifier this engine.
    engine = std::make_unique<SyncEngine>(api, db, store, timers);
    // Synchronisation refused with the token's session: the failure lands in lastError.
    service.on("GET", "/health", FakeAnswer::empty(200));
    service.on("POST", "/sync", FakeAnswer::json(Json{{"detail", "bad token"}}, 401));
    service.on("GET", "/sync/pull", FakeAnswer::json(Json{{"detail", "bad token"}}, 401));
    await(store.createTask({.title = qs("Push me")}));
    await(engine->start());
    await(engine->push());
    ASSERT_TRUE(engine->state().lastError.has_value());
    EXPECT_FALSE(engine->state().lastError->contains(token));
    await(auth->logout());

    // After the failure and the sign-out, no console line and no file under the data directory
    // holds the token.
    EXPECT_FALSE(anyMessageHolds(token));
    EXPECT_FALSE(anyFileHolds(token));
}
