/*
 * Drives the account mail links, given as start routes, through a real RootView with a fake
 * account service. The fixture answers the idle channel, clears and re-registers the account
 * pages, and puts a named label in place of the board. The tests can then tell that the board was
 * reached, and that it sits alone, by checking the gate's child. Each test starts the view with an
 * initial route through start(), then checks page types, tokens, route depth and where the back
 * keys lead. The language is set to English for the tests and set back to Russian afterwards.
 */
#include "app/root_view.h"
#include "app/routes.h"
#include "l10n/l10n_context.h"
#include "platform/host_calls.h"
#include "state/auth_notifier.h"
#include "state/idle_detector.h"
#include "support/coro.h"
#include "support/shell_scope.h"
#include "ui/auth/forgot_password_page.h"
#include "ui/auth/register_page.h"
#include "ui/auth/reset_password_page.h"
#include "ui/auth/verify_email_page.h"
#include "ui/auth/auth_gate.h"
#include "ui/auth/login_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace wb;
using wb::test::FakeAccount;
using wb::test::waitUntil;

namespace account_routes_test {

// The mail links reach the desktop app as start routes; these run through the real root view.
class AccountRoutesTest : public ::testing::Test
{
protected:
    AccountRoutesTest()
    {
        // Every call on the idle channel answers success with 0.0, so the view's idle check
        // resolves without a host platform.
        m_channels.setHandler(kIdleChannelName,
                              [](HostCall) -> QCoro::Task<HostAnswer> { co_return HostAnswer::success(0.0); });
        // The four account pages are unregistered before registerBuiltInPages runs.
        for (RouteScreen screen : {RouteScreen::registration, RouteScreen::verifyEmail, RouteScreen::forgotPassword,
                                   RouteScreen::resetPassword})
            unregisterPage(screen);
        // The board is a plain label named boardMarker, which boardAlone looks for, instead of a
        // real board.
        registerPage(RouteScreen::board, [](AppScope&) {
            auto* board = new QLabel(QStringLiteral("board"));
            board->setObjectName(QStringLiteral("boardMarker"));
            return board;
        });
        registerBuiltInPages();
        L10nContext::instance().setLanguage(QStringLiteral("en"));
    }
    ~AccountRoutesTest() override
    {
        // The view is destroyed first, before its board page factory is unregistered and the
        // language changes under it.
        app.reset();
        unregisterPage(RouteScreen::board);
        L10nContext::instance().setLanguage(QStringLiteral("ru"));
    }

    RootView& start(QString route)
    {
        AppScope& scope = env.make();
        AppOptions options;
        options.channels = &m_channels;
        options.initialRoute = std::move(route);
        // The options carry the faked channels and the route the view opens with, like a link the
        // desktop app starts from.
        app = std::make_unique<RootView>(scope, options);
        app->resize(1000, 760);
        app->show();
        return *app;
    }

    // The account is unverified with locale en and id 5. The verification test checks that id
    // after sign-in, and the reset test replaces the stored password.
    void addBob()
    {
        FakeAccount account;
        account.id = 5;
        account.username = "bob@example.test";
        account.password = "old password";
        account.locale = "en";
        account.verified = false;
        env.auth.addAccount(account);
    }

    // The start route's gate, once it shows the board.
    bool boardAlone() const
    {
        auto* gate = qobject_cast<AuthGate*>(app->topPage());
        // This is true only when the gate is the sole route and shows its child, and that child is
        // the board label.
        return app->routeDepth() == 1 && gate && gate->showing() == AuthGate::Showing::child &&
               gate->child()->objectName() == QStringLiteral("boardMarker");
    }

    test::ShellScope env;
    HostCallRegistry m_channels;
    std::unique_ptr<RootView> app;
};

TEST_F(AccountRoutesTest, TheVerificationLinkAsStartRouteSignsInAndOpensTheBoardAlone)
{
    addBob();
    // The fake service knows the token abc for this account, so the verify page's request
    // succeeds.
    env.auth.addVerificationToken("bob@example.test", "abc");
    RootView& view = start(QStringLiteral("/verify-email?token=abc"));
    ASSERT_EQ(view.routeDepth(), 1);
    QPointer<VerifyEmailPage> verify = qobject_cast<VerifyEmailPage*>(view.topPage());
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(verify->token(), QStringLiteral("abc"));

    // Verifying signs the user in, and the view ends on the board with nothing left beneath it.
    ASSERT_TRUE(waitUntil([&] { return boardAlone(); }));
    EXPECT_TRUE(env.scope->auth().value().loggedIn);
    EXPECT_EQ(env.scope->auth().value().userId.value_or(0), 5);
    // Posted deferred deletions are delivered first, so a page removed through deleteLater is
    // really gone before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(verify.isNull());
}

TEST_F(AccountRoutesTest, TheResetLinkAsStartRouteSetsThePasswordAndLeavesNoWayBack)
{
    addBob();
    env.auth.addResetToken("bob@example.test", "r-9");
    RootView& view = start(QStringLiteral("/reset-password?token=r-9"));
    ASSERT_EQ(view.routeDepth(), 1);
    auto* reset = qobject_cast<ResetPasswordPage*>(view.topPage());
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->token(), QStringLiteral("r-9"));
    QTest::keyClicks(reset->passwordField(), QStringLiteral("new secret"));
    QTest::keyClicks(reset->repeatField(), QStringLiteral("new secret"));
    // Return in the repeat field submits the form, so no button click is needed.
    QTest::keyClick(reset->repeatField(), Qt::Key_Return);

    ASSERT_TRUE(waitUntil([&] { return boardAlone(); }));
    EXPECT_EQ(env.auth.account("bob@example.test")->password, "new secret");
    // Back keys have nothing to return to.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.routeDepth(), 1);
}

TEST_F(AccountRoutesTest, ASpentResetLinkGivesWayToTheLinkRequestAndBackSkipsIt)
{
    // Signed out, the root route shows the gate's login screen, and the reset page is pushed above
    // it.
    RootView& view = start(QStringLiteral("/"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    view.pushNamed(QStringLiteral("/reset-password?token=spent"));
    ASSERT_EQ(view.routeDepth(), 2);
    QPointer<ResetPasswordPage> reset = qobject_cast<ResetPasswordPage*>(view.topPage());
    ASSERT_NE(reset, nullptr);
    // The fields are filled directly here; typing is covered by the previous test.
    reset->passwordField()->setText(QStringLiteral("12345678"));
    reset->repeatField()->setText(QStringLiteral("12345678"));
    // The token spent was never added to the fake service, so the submit fails with the
    // invalid-link message.
    QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
    // The wait covers the whole request: it ends only when the page is no longer busy and shows
    // its error.
    ASSERT_TRUE(waitUntil([&] { return !reset->busy() && !reset->errorMessage().isEmpty(); }));
    EXPECT_EQ(reset->errorMessage(), L10nContext::instance().t(QStringLiteral("auth.linkInvalid")));

    QTest::mouseClick(reset->requestNewLinkButton(), Qt::LeftButton);
    // The request page takes the reset page's place instead of stacking on it, so the depth stays
    // 2 and one pop reaches the gate.
    ASSERT_EQ(view.routeDepth(), 2);
    EXPECT_NE(qobject_cast<ForgotPasswordPage*>(view.topPage()), nullptr);
    EXPECT_EQ(routeNameOf(view.topPage()), QStringLiteral("/forgot-password"));
    EXPECT_EQ(view.pageAt(0), gate);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The replaced reset page is deleted, not merely hidden.
    EXPECT_TRUE(reset.isNull());
    view.pop();
    EXPECT_EQ(view.routeDepth(), 1);
    EXPECT_EQ(view.topPage(), gate);
}

TEST_F(AccountRoutesTest, TheLoginLinksOpenRegistrationAndTheLinkRequestWhoseButtonsLeadBack)
{
    RootView& view = start(QStringLiteral("/"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    auto* gate = qobject_cast<AuthGate*>(view.topPage());
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(waitUntil([&] { return gate->showing() == AuthGate::Showing::login; }));
    struct Target
    {
        const char* link;
        const char* route;
        const char* back;
    };
    // Each target names the login link's button, the route it opens, and the button on that page
    // that leads back.
    for (const Target& t :
         {Target{"createAccount", "/register", "haveAccount"}, Target{"forgot", "/forgot-password", "backToLogin"}}) {
        SCOPED_TRACE(t.route);
        // The gate is looked up again each round, since the previous round pushed a page and
        // popped it.
        auto* start = qobject_cast<AuthGate*>(view.topPage());
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(waitUntil([&] { return start->showing() == AuthGate::Showing::login; }));
        // Buttons are found by their object names; a missing name gives a null widget and the
        // click reaches nothing.
        QTest::mouseClick(start->current()->findChild<QPushButton*>(QString::fromLatin1(t.link)), Qt::LeftButton);
        ASSERT_EQ(view.routeDepth(), 2);
        EXPECT_EQ(routeNameOf(view.topPage()), QString::fromLatin1(t.route));
        if (QString::fromLatin1(t.route) == QLatin1String("/register")) {
            EXPECT_NE(qobject_cast<RegisterPage*>(view.topPage()), nullptr);
        } else {
            EXPECT_NE(qobject_cast<ForgotPasswordPage*>(view.topPage()), nullptr);
        }
        QTest::mouseClick(view.topPage()->findChild<QPushButton*>(QString::fromLatin1(t.back)), Qt::LeftButton);
        ASSERT_EQ(view.routeDepth(), 1);
        EXPECT_EQ(routeNameOf(view.topPage()), QStringLiteral("/"));
        // The popped page's deferred deletion is delivered before the next round starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace account_routes_test
