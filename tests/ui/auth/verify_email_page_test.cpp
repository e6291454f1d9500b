/*
 * Tests the email verification screen. Once shown, it posts its token to /auth/verify-email and
 * shows a verifying text while it waits. It then either signs in and resets the shell to the start
 * route, or shows an invalid-link error with a way back. The fixture fixes the language to
 * English, and `open` builds and shows a page over the shared scope. `AnswerGate` holds a fake
 * answer back, so a test can look at the waiting state before releasing it, and `verifications`
 * counts what the fake service received.
 */
#include "ui/auth/verify_email_page.h"

#include "l10n/l10n_context.h"
#include "state/auth_notifier.h"
#include "support/screen_test.h"
#include "support/answer_gate.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/auth_text.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace wb;
using wb::test::AnswerGate;
using wb::test::FakeAccount;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace verify_email_page_test {

class VerifyEmailPageTest : public test::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        L10nContext::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        // The page is destroyed before the base fixture's own teardown runs, and the language is
        // set back to "ru" after both.
        page.reset();
        ScreenTest::TearDown();
        L10nContext::instance().setLanguage(QStringLiteral("ru"));
    }

    // Replaces any page built earlier; showing it matters, because the page sends nothing until it
    // is shown.
    VerifyEmailPage& open(const QString& token)
    {
        page = std::make_unique<VerifyEmailPage>(scope(), token);
        page->resize(900, 700);
        page->show();
        return *page;
    }
    // Counts every POST to the verify endpoint that the fake service recorded, including one still
    // held by a gate.
    std::size_t verifications() const { return env.service.requestsTo("POST", "/auth/verify-email").size(); }

    std::unique_ptr<VerifyEmailPage> page;
};

TEST_F(VerifyEmailPageTest, AnEmptyTokenIsSentAndItsRefusalOffersOnlyTheWayBack)
{
    // The refusal is held back so that the in-flight state (verifying text only, no error, no
    // button) can be checked first.
    AnswerGate gate;
    env.service.on("POST", "/auth/verify-email",
                   gate.holding(FakeAnswer::json(Json{{"detail", {{"code", "invalid_token"}}}}, 400)));
    open(QString());
    ASSERT_TRUE(waitUntil([&] { return verifications() == 1u; }));
    EXPECT_TRUE(page->verifyingText()->isVisible());
    EXPECT_EQ(page->verifyingText()->text(), t("auth.verifying"));
    EXPECT_FALSE(page->errorBox()->isVisible());
    EXPECT_FALSE(page->backToLoginButton()->isVisible());
    // Releasing the gate delivers the 400 answer whose detail code is invalid_token.
    gate.open();

    ASSERT_TRUE(waitUntil([&] { return page->failed(); }));
    EXPECT_FALSE(page->verifyingText()->isVisible());
    EXPECT_TRUE(page->errorBox()->isVisible());
    EXPECT_EQ(page->errorBox()->text(), t("auth.linkInvalid"));
    EXPECT_TRUE(page->backToLoginButton()->isVisible());
    // An empty token is still sent, as an empty string in the token field.
    EXPECT_EQ(Json::parse(env.service.requestsTo("POST", "/auth/verify-email")[0].body), Json({{"token", ""}}));
    EXPECT_FALSE(scope().auth().value().loggedIn);
    // A refusal leaves the user signed out and never resets the shell.
    EXPECT_TRUE(shell.resets.isEmpty());

    // Switching the language while the error is shown must re-translate both the error text and
    // the button, since t() follows the current language.
    L10nContext::instance().setLanguage(QStringLiteral("ja"));
    EXPECT_EQ(page->errorBox()->text(), t("auth.linkInvalid"));
    EXPECT_EQ(page->backToLoginButton()->text(), t("auth.backToLogin"));
    QTest::mouseClick(page->backToLoginButton(), Qt::LeftButton);
    // The back button resets the shell to the start route "/" and nothing else.
    EXPECT_EQ(shell.resets, QStringList{QStringLiteral("/")});
    // No second attempt on this screen.
    EXPECT_EQ(finished().running(QStringLiteral("/auth/verify-email")), 0);
    EXPECT_EQ(verifications(), 1u);
}

TEST_F(VerifyEmailPageTest, AConfirmedAddressSignsInAndLeavesOnlyTheStartRoute)
{
    // An unverified account plus a registered token for it; opening the page with that token
    // should verify, sign in and leave.
    FakeAccount account;
    account.id = 42;
    account.username = "new@example.test";
    account.password = "12345678";
    account.locale = "en";
    account.verified = false;
    env.auth.addAccount(account);
    env.auth.addVerificationToken("new@example.test", "v-token/+1");
    open(QStringLiteral("v-token/+1"));
    // The shell reset marks the end of the success path, so the test waits on it rather than on
    // the sign-in state.
    ASSERT_TRUE(waitUntil([&] { return !shell.resets.isEmpty(); }));
    EXPECT_EQ(shell.resets, QStringList{QStringLiteral("/")});
    const AuthState& state = scope().auth().value();
    EXPECT_TRUE(state.loggedIn);
    EXPECT_EQ(state.userId.value_or(0), 42);
    EXPECT_EQ(state.username.value_or(QString()), QStringLiteral("new@example.test"));
    // The fake auth backend itself now marks the account verified.
    EXPECT_TRUE(env.auth.account("new@example.test")->verified);
    EXPECT_FALSE(page->failed());

    // Shown again (the window came back): the request is not repeated.
    page->hide();
    page->show();
    // Delivers anything that showing the page again posted, before the request count is checked.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(finished().running(QStringLiteral("/auth/verify-email")), 0);
    EXPECT_EQ(verifications(), 1u);
}

TEST_F(VerifyEmailPageTest, AnAnswerThatIsNoSessionIsARefusal)
{
    // Valid JSON with a success status, but an array rather than an object, so it cannot be read
    // as a session.
    env.service.on("POST", "/auth/verify-email", FakeAnswer::json(Json::array({1, 2})));
    open(QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return page->failed(); }));
    EXPECT_EQ(page->errorBox()->text(), t("auth.linkInvalid"));
    EXPECT_FALSE(scope().auth().value().loggedIn);
}

TEST_F(VerifyEmailPageTest, AnObjectThatOpensNoSessionIsARefusal)
{
    // Each answer breaks the session shape in one way: a missing token, a numeric token, an id
    // given as a string or as 42.5, a numeric username, or a locale that is an array.
    const Json answers[] = {
        Json{{"id", 42}, {"username", "new@example.test"}},
        Json{{"token", 7}, {"id", 42}},
        Json{{"token", "t"}, {"id", "42"}},
        Json{{"token", "t"}, {"id", 42.5}},
        Json{{"token", "t"}, {"id", 42}, {"username", 5}},
        Json{{"token", "t"}, {"id", 42}, {"locale", Json::array({"en"})}},
    };
    for (const Json& answer : answers) {
        SCOPED_TRACE(answer.dump());
        env.service.on("POST", "/auth/verify-email", FakeAnswer::json(answer));
        open(QStringLiteral("abc"));
        ASSERT_TRUE(waitUntil([&] { return page->failed(); }));
        EXPECT_EQ(page->errorBox()->text(), t("auth.linkInvalid"));
        EXPECT_FALSE(scope().auth().value().loggedIn);
        EXPECT_EQ(scope().api().token(), std::nullopt) << "no token is kept from an answer that did not read";
        // Dropping the page each round makes the next `open` start a new request on a fresh page.
        page.reset();
    }
}

TEST_F(VerifyEmailPageTest, NothingIsSentBeforeTheScreenShowsAndALateAnswerIsDropped)
{
    AnswerGate gate;
    env.service.on("POST", "/auth/verify-email", gate.holding(FakeAnswer::json(Json{{"detail", "expired"}}, 400)));
    // Built but not shown, so no request may go out yet.
    page = std::make_unique<VerifyEmailPage>(scope(), QStringLiteral("abc"));
    // Whatever the page would do on its own once the event loop comes round.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished().running(QStringLiteral("/auth/verify-email")), 0);
    EXPECT_EQ(verifications(), 0u);
    // Showing the page is what starts the request.
    page->show();
    ASSERT_TRUE(waitUntil([&] { return verifications() == 1u; }));
    // The page is destroyed while its answer is still held by the gate.
    page.reset();
    gate.open();
    ASSERT_TRUE(
        waitUntil([&] { return gate.answered() == 1 && finished().to(QStringLiteral("/auth/verify-email")) == 1; }));
    // The late refusal changes nothing: no reset, no sign-in, no retry.
    EXPECT_TRUE(shell.resets.isEmpty());
    EXPECT_FALSE(scope().auth().value().loggedIn);
    EXPECT_EQ(verifications(), 1u);
}

} // namespace verify_email_page_test
