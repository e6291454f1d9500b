/*
 * Drives AuthGate and the LoginPage it shows through real key and mouse events against the fake
 * auth service that the fixture's ShellScope holds. Each test builds a gate over a marker child
 * that counts how often it is built, waits for the gate to leave its splash, then types or clicks
 * into the login page. It then checks what the gate shows, what reached the service, and how the
 * page looks while busy and after the answer. Answers arrive asynchronously, so every check of a
 * later state waits on it with waitUntil. A parameterized suite maps each failing status to the
 * error key and the text shown for it.
 */
#include "ui/auth/login_page.h"

#include "l10n/l10n_context.h"
#include "state/auth_notifier.h"
#include "support/answer_gate.h"
#include "support/coro.h"
#include "support/fake_shell.h"
#include "support/shell_scope.h"
#include "ui/auth/auth_gate.h"
#include "ui/kit/shell.h"
#include "ui/controls/prefs_controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace wb;
using wb::test::waitUntil;

namespace login_page_test {

class LoginPageTest : public ::testing::Test
{
protected:
    // Every test here expects English texts, so the language is set before any widget is built.
    // The destructor sets it back to ru for whatever runs next.
    LoginPageTest() { L10nContext::instance().setLanguage(QStringLiteral("en")); }
    ~LoginPageTest() override { L10nContext::instance().setLanguage(QStringLiteral("ru")); }

    // A gate over a marker child, shown in a window, its stored session (if any) restored.
    std::unique_ptr<AuthGate> makeGate(const std::string& token = {})
    {
        // env.make builds the scope with the given token as its stored session; the default empty
        // token means none.
        AppScope& scope = env.make(token);
        // The factory is called only when the gate decides to show its child. Counting the calls
        // lets a test prove the guarded screen was never built without a session, or was built
        // exactly once with one.
        auto gate = std::make_unique<AuthGate>(scope, [this] {
            ++childrenBuilt;
            auto* child = new QLabel(QStringLiteral("the screen"));
            child->setObjectName(QStringLiteral("guardedChild"));
            return child;
        });
        gate->resize(900, 700);
        gate->show();
        return gate;
    }

    // qobject_cast yields nullptr while the gate shows the splash or the child, so tests use a
    // non-null result as the sign that the login page is up.
    LoginPage* loginOf(AuthGate& gate) { return qobject_cast<LoginPage*>(gate.current()); }

    test::ShellScope env;
    // Incremented by the child factory in makeGate; reads 0 until the gate has built its child.
    int childrenBuilt = 0;
};

TEST_F(LoginPageTest, GateShowsSplashThenLoginWithoutStoredSession)
{
    auto gate = makeGate();
    // Checked right after construction, before any event loop runs, so the splash must be the
    // gate's synchronous first state.
    EXPECT_EQ(gate->showing(), AuthGate::Showing::splash);
    ASSERT_NE(gate->findChild<QWidget*>(QStringLiteral("authSplash")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    EXPECT_NE(loginOf(*gate), nullptr);
    // No session means the factory never ran.
    EXPECT_EQ(childrenBuilt, 0);
}

TEST_F(LoginPageTest, StoredSessionGoesFromSplashStraightToTheScreen)
{
    const std::string token = env.auth.issueToken("alice");
    auto gate = makeGate(token);
    // Seeded with the state at construction, because the changed signal only reports later states.
    std::vector<AuthGate::Showing> seen{gate->showing()};
    // Connected after the gate, so it sees what the gate decided for each state.
    QObject::connect(&env.scope->auth(), &AuthNotifier::changed, gate.get(), [&] { seen.push_back(gate->showing()); });
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    // A stored token must never pass through the login page, not even for one notification.
    for (AuthGate::Showing s : seen)
        EXPECT_NE(s, AuthGate::Showing::login);
    EXPECT_EQ(seen.front(), AuthGate::Showing::splash);
    EXPECT_EQ(gate->child()->objectName(), QStringLiteral("guardedChild"));
    EXPECT_EQ(childrenBuilt, 1);
}

TEST_F(LoginPageTest, OfflineSessionPassesTheGate)
{
    // With the service unreachable, any token is kept as an offline session instead of being
    // dropped.
    env.auth.setUnreachable(true);
    auto gate = makeGate("some-token");
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    EXPECT_EQ(env.scope->auth().value().username, QStringLiteral("offline"));
}

TEST_F(LoginPageTest, SignInTrimsTheNameKeepsThePasswordAndOpensTheScreen)
{
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return loginOf(*gate) != nullptr; }));
    LoginPage* login = loginOf(*gate);
    // Focus can only be asserted when the window is really active; on a display that leaves it
    // inactive the check passes on the second term.
    EXPECT_TRUE(login->usernameField()->hasFocus() || !gate->isActiveWindow());
    EXPECT_TRUE(login->passwordField()->echoMode() == QLineEdit::Password);

    // The account's password carries spaces of its own: it must arrive unchanged.
    env.auth.addAccount({7, "dora", " spaced pw ", "en", true, false});
    // Leading spaces and a trailing tab around the name must be trimmed to "dora" in the request
    // body.
    QTest::keyClicks(login->usernameField(), QStringLiteral("  dora \t"));
    QTest::keyClicks(login->passwordField(), QStringLiteral(" spaced pw "));
    QTest::keyClick(login->passwordField(), Qt::Key_Return);

    // Busy must be set synchronously by the Return key, before any answer comes back.
    EXPECT_TRUE(login->busy());
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    const auto requests = env.service.requestsTo("POST", "/auth/login");
    ASSERT_EQ(requests.size(), 1u);
    const Json body = Json::parse(requests[0].body);
    EXPECT_EQ(body.value("username", ""), "dora");
    EXPECT_EQ(body.value("password", ""), " spaced pw ");
}

struct FailureCase
{
    const char* name;
    int status; // -1: an unreachable server
    const char* account;
    const char* password;
    const char* key;
    // The error box's text when it is not the key's own: a server failure is worded with its status.
    const char* shownKey = nullptr;
};

class LoginFailureTest : public LoginPageTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(LoginFailureTest, ShowsTheKeyOfTheFailureAndEnablesTheButtonAgain)
{
    const FailureCase c = GetParam();
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return loginOf(*gate) != nullptr; }));
    // 401 and 403 come from the fake's own handling of the case's account and password; only the
    // other statuses are forced, and -1 makes the service unreachable.
    if (c.status == -1)
        env.auth.setUnreachable(true);
    else if (c.status != 401 && c.status != 403)
        env.auth.failWith(c.status);
    LoginPage* login = loginOf(*gate);
    QTest::keyClicks(login->usernameField(), QString::fromLatin1(c.account));
    QTest::keyClicks(login->passwordField(), QString::fromLatin1(c.password));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);

    // All three checks run before the event loop turns, so the busy look is set in the click
    // handler itself.
    EXPECT_TRUE(login->busy());
    EXPECT_FALSE(login->submitButton()->isEnabled());
    EXPECT_EQ(login->submitButton()->text(), t("login.busy"));

    ASSERT_TRUE(waitUntil([&] { return !login->busy(); }));
    EXPECT_EQ(login->errorKey(), QString::fromLatin1(c.key));
    EXPECT_FALSE(login->errorBox()->isHidden());
    // A server failure's text is the shown key filled with the status, so for 500 the box reads
    // net.serverFailed formatted with status 500 while errorKey() still reports
    // login.serverProblem.
    if (c.shownKey)
        EXPECT_EQ(login->errorBox()->text(),
                  L10nContext::instance().t(QString::fromLatin1(c.shownKey), {{QStringLiteral("status"), c.status}}));
    else
        EXPECT_EQ(login->errorBox()->text(), t(c.key));
    EXPECT_TRUE(login->submitButton()->isEnabled());
    EXPECT_EQ(login->submitButton()->text(), t("login.submit"));
    // The typed name survives a failure so the user can correct it.
    EXPECT_EQ(login->usernameField()->text(), QString::fromLatin1(c.account));
    EXPECT_EQ(gate->showing(), AuthGate::Showing::login);
}

// The name generator turns each case's name into the test's suffix, such as wrong_password.
INSTANTIATE_TEST_SUITE_P(Statuses, LoginFailureTest,
                         ::testing::Values(FailureCase{"wrong_password", 401, "alice", "nope", "login.invalid"},
                                           FailureCase{"not_verified", 403, "carol", "unverified", "auth.notVerified"},
                                           FailureCase{"too_many", 429, "alice", "wonderland", "login.tooMany"},
                                           FailureCase{"no_answer", -1, "alice", "wonderland", "login.noConnection"},
                                           FailureCase{"server_error", 500, "alice", "wonderland",
                                                       "login.serverProblem", "net.serverFailed"},
                                           FailureCase{"proxy_error", 502, "alice", "wonderland", "login.serverProblem",
                                                       "net.serverFailed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginPageTest, SecondAttemptClearsThePreviousErrorAtOnce)
{
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return loginOf(*gate) != nullptr; }));
    LoginPage* login = loginOf(*gate);
    QTest::keyClicks(login->usernameField(), QStringLiteral("alice"));
    QTest::keyClicks(login->passwordField(), QStringLiteral("nope"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // The first attempt uses alice's wrong password and ends with an error key set.
    ASSERT_TRUE(waitUntil([&] { return login->errorKey().has_value(); }));

    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    // Checked with no wait: the click itself clears the old error before the new request is
    // answered.
    EXPECT_FALSE(login->errorKey().has_value());
    EXPECT_TRUE(login->errorBox()->isHidden());
    ASSERT_TRUE(waitUntil([&] { return !login->busy(); }));
    // The second answer is the same refusal, so the key comes back once the page is idle again.
    EXPECT_EQ(login->errorKey(), QStringLiteral("login.invalid"));
}

TEST_F(LoginPageTest, LinksOpenRegistrationAndRecoveryAboveTheLogin)
{
    // Declared before the gate so the navigation requests made by the link buttons are recorded in
    // it.
    test::FakeShell shell;
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return loginOf(*gate) != nullptr; }));
    auto* forgot = gate->findChild<QPushButton*>(QStringLiteral("forgot"));
    auto* create = gate->findChild<QPushButton*>(QStringLiteral("createAccount"));
    ASSERT_TRUE(forgot && create);
    EXPECT_EQ(forgot->text(), t("auth.forgot"));
    EXPECT_EQ(create->text(), t("auth.createAccount"));
    QTest::mouseClick(forgot, Qt::LeftButton);
    QTest::mouseClick(create, Qt::LeftButton);
    // Both links push in click order; neither replaces the login route.
    EXPECT_EQ(shell.pushed, (QStringList{QStringLiteral("/forgot-password"), QStringLiteral("/register")}));
}

TEST_F(LoginPageTest, FollowsTheLanguageAndCarriesTheCompactSwitcherAndFixedTagline)
{
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return loginOf(*gate) != nullptr; }));
    LoginPage* login = loginOf(*gate);
    auto* controls = login->findChild<PrefsControls*>();
    ASSERT_NE(controls, nullptr);
    EXPECT_TRUE(controls->isCompact());
    // The tagline is a fixed string and is not looked up in the language tables.
    EXPECT_EQ(login->findChild<QLabel*>(QStringLiteral("tagline"))->text(), QStringLiteral("Track time. Get paid."));

    // The switch happens while the page is shown, so the submit text must be updated on the
    // language change itself.
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(login->submitButton()->text(), QStringLiteral("Войти"));
    EXPECT_EQ(login->findChild<QLabel*>(QStringLiteral("tagline"))->text(), QStringLiteral("Track time. Get paid."));
}

TEST_F(LoginPageTest, SignOutShowsAFreshLoginAndDropsTheScreen)
{
    auto gate = makeGate(env.auth.issueToken("alice"));
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::child; }));
    QPointer<QWidget> child = gate->child();
    // test::await runs the logout to completion, so the gate has already switched by the next
    // line.
    test::await(env.scope->auth().logout());
    EXPECT_EQ(gate->showing(), AuthGate::Showing::login);
    // The child is deleted asynchronously; the QPointer turns null once it is gone.
    ASSERT_TRUE(waitUntil([&] { return child.isNull(); }));
    // The login page shown after sign-out is a new one, so nothing typed before is left in it.
    EXPECT_TRUE(loginOf(*gate)->usernameField()->text().isEmpty());
}

TEST_F(LoginPageTest, AScreenClosedWhileItsAnswerIsHeldLeavesTheLateAnswerAlone)
{
    auto gate = makeGate();
    ASSERT_TRUE(waitUntil([&] { return loginOf(*gate) != nullptr; }));
    test::AnswerGate held;
    // The held 401 stays with the AnswerGate until open() is called, which lets the test destroy
    // the window while the request is in flight.
    env.service.on("POST", "/auth/login",
                   held.holding(test::FakeAnswer::json(Json{{"detail", "Invalid username or password"}}, 401)));
    LoginPage* login = loginOf(*gate);
    QTest::keyClicks(login->usernameField(), QStringLiteral("alice"));
    QTest::keyClicks(login->passwordField(), QStringLiteral("nope"));
    QTest::mouseClick(login->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(login->busy());
    // Waiting until the request has reached the service makes sure the answer comes after the page
    // is gone.
    ASSERT_TRUE(waitUntil([&] { return held.arrived() == 1; }));

    // The window closes with the sign-in screen in it; the refusal comes after and has no screen to show on.
    gate.reset();
    held.open();
    // The notifier's busy flag clearing shows the late answer has been fully processed by the auth
    // state.
    ASSERT_TRUE(waitUntil([&] { return held.answered() == 1 && !env.scope->auth().value().busy; }));
    // Flushes posted events, so any reaction queued by the late answer runs before the checks
    // below.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(env.scope->auth().value().loggedIn);
    EXPECT_EQ(env.service.requestsTo("POST", "/auth/login").size(), 1u);
}

} // namespace login_page_test
