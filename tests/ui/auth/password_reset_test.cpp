/*
 * Tests the forgot-password page, which requests a reset mail, and the reset-password page, which
 * sets a new password from a link token; both are built on the ScreenTest scope and run against
 * its fake auth service. The fixture keeps one page of each kind alive, and opening a page
 * replaces any earlier one of that kind, so a loop can start every case on a fresh page.
 * AnswerGate holds answers to observe busy states or to close pages mid-request, while failWith
 * and setUnreachable force failures and must be cleared after each case. A last test installs a
 * message handler to prove that neither the token nor the password is ever logged.
 */
#include "ui/auth/forgot_password_page.h"
#include "ui/auth/reset_password_page.h"

#include "l10n/l10n_context.h"
#include "state/auth_notifier.h"
#include "state/prefs.h"
#include "support/l10n_text.h"
#include "support/screen_test.h"
#include "support/answer_gate.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/auth_text.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace wb;
using wb::test::AnswerGate;
using wb::test::FakeAccount;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace password_reset_test {

class PasswordResetTest : public test::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Prefs are set to ja while the texts are in en. The locale sent with the link request
        // comes from prefs, so the body must say "ja" even though the screen speaks English.
        scope().prefs().setLanguage(QStringLiteral("ja"));
        L10nContext::instance().setLanguage(QStringLiteral("en"));
        FakeAccount account;
        account.id = 9;
        account.username = "bob@example.test";
        account.password = "old password";
        account.locale = "en";
        // Account id 9 is what the successful reset must sign in as.
        env.auth.addAccount(account);
    }
    void TearDown() override
    {
        // Both pages are released before the base tear-down runs, so neither is alive during it.
        forgot.reset();
        reset.reset();
        ScreenTest::TearDown();
        L10nContext::instance().setLanguage(QStringLiteral("ru"));
    }

    ForgotPasswordPage& openForgot()
    {
        // Assigning a new page destroys the previous one, so each call starts from an empty form.
        forgot = std::make_unique<ForgotPasswordPage>(scope());
        forgot->resize(900, 700);
        forgot->show();
        return *forgot;
    }
    ResetPasswordPage& openReset(const QString& token)
    {
        reset = std::make_unique<ResetPasswordPage>(scope(), token);
        reset->resize(900, 700);
        reset->show();
        return *reset;
    }
    // Counts the requests the fake service saw on each route; these are the only proof of what was
    // actually sent.
    std::size_t forgotRequests() const { return env.service.requestsTo("POST", "/auth/password/forgot").size(); }
    std::size_t resetRequests() const { return env.service.requestsTo("POST", "/auth/password/reset").size(); }

    std::unique_ptr<ForgotPasswordPage> forgot;
    std::unique_ptr<ResetPasswordPage> reset;
};

TEST_F(PasswordResetTest, TheLinkRequestSendsTheTrimmedAddressAndSaysOnlyThatAMailMayBeOnItsWay)
{
    AnswerGate gate;
    // Holding the ok answer keeps the page busy long enough to check the sending state.
    env.service.on("POST", "/auth/password/forgot", gate.holding(FakeAnswer::json(Json{{"status", "ok"}})));
    openForgot();
    EXPECT_TRUE(forgot->emailField()->hasFocus() || !forgot->isActiveWindow());
    EXPECT_EQ(forgot->leadText()->text(), t("auth.forgotLead"));
    QTest::keyClicks(forgot->emailField(), QStringLiteral("  nobody@example.test "));
    QTest::keyClick(forgot->emailField(), Qt::Key_Return);
    EXPECT_TRUE(forgot->busy());
    EXPECT_EQ(forgot->submitButton()->text(), t("auth.sending"));
    EXPECT_FALSE(forgot->submitButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return forgotRequests() == 1u; }));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return forgot->sent(); }));

    const Json body = Json::parse(env.service.requestsTo("POST", "/auth/password/forgot")[0].body);
    // The address is sent trimmed of both surrounding spaces, and the locale is "ja" from prefs,
    // not the en text language.
    EXPECT_EQ(body, Json({{"email", "nobody@example.test"}, {"locale", "ja"}}));
    ASSERT_NE(forgot->sentText(), nullptr);
    EXPECT_TRUE(forgot->sentText()->isVisible());
    // The message only confirms that a mail may come, with the address filled in; it does not
    // reveal whether the account exists.
    EXPECT_EQ(forgot->sentText()->text(),
              L10nContext::instance().t(QStringLiteral("auth.resetSent"),
                                        {{QStringLiteral("email"), QStringLiteral("nobody@example.test")}}));
    // Once sent, the form and its lead are hidden and only the way back stays.
    EXPECT_FALSE(forgot->emailField()->isVisible());
    EXPECT_FALSE(forgot->submitButton()->isVisible());
    EXPECT_FALSE(forgot->leadText()->isVisible());
    EXPECT_TRUE(forgot->backToLoginButton()->isVisible());
    QTest::mouseClick(forgot->backToLoginButton(), Qt::LeftButton);
    // Going back resets the navigation to the start route rather than pushing a new one.
    EXPECT_EQ(shell.resets, QStringList{QStringLiteral("/")});
}

TEST_F(PasswordResetTest, TheKeysOfTheSentFormGoOnToTheWayBack)
{
    env.service.on("POST", "/auth/password/forgot", FakeAnswer::json(Json{{"status", "ok"}}));
    openForgot();
    forgot->activateWindow();
    // The window must really be active so that the focus checks below are strict, unlike the
    // relaxed check in the previous test.
    ASSERT_TRUE(QTest::qWaitForWindowActive(forgot.get()));
    ASSERT_TRUE(waitUntil([&] { return forgot->emailField()->hasFocus(); }));
    QTest::keyClicks(forgot->emailField(), QStringLiteral("nobody@example.test"));
    QTest::keyClick(forgot->emailField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return forgot->sent(); }));
    // The sent view hides the focused field, so focus has to move to the back button instead of
    // being lost.
    EXPECT_EQ(QApplication::focusWidget(), forgot->backToLoginButton());
}

TEST_F(PasswordResetTest, AnEmptyAddressIsSentTooAndAnExistingAccountGetsItsMail)
{
    openForgot();
    QTest::mouseClick(forgot->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return forgot->sent(); }));
    // The default "?" makes a missing key fail the check, so this proves an empty string was sent
    // for the email.
    EXPECT_EQ(Json::parse(env.service.requestsTo("POST", "/auth/password/forgot")[0].body).value("email", "?"), "");
    // An empty address matches no account, so the fake sends no mail, yet the page still shows the
    // sent view.
    EXPECT_TRUE(env.auth.mails().empty());

    // A fresh page for the second request; the first one is destroyed here.
    openForgot();
    forgot->emailField()->setText(QStringLiteral("bob@example.test"));
    QTest::mouseClick(forgot->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return forgot->sent(); }));
    ASSERT_EQ(env.auth.mails().size(), 1u);
    EXPECT_EQ(env.auth.mails()[0].kind, "reset");
    EXPECT_EQ(env.auth.mails()[0].to, "bob@example.test");
}

TEST_F(PasswordResetTest, ALinkRequestThatFailsShowsItsTextAndKeepsTheAddress)
{
    struct Case
    {
        int status; // 0: an unreachable server
        const char* key;
    };
    // Status 0 stands for an unreachable server; failureText builds the text expected for a key
    // and status, such as net.serverFailed with 500.
    for (const Case& c : {Case{403, "auth.registrationClosed"}, Case{500, "net.serverFailed"},
                          Case{429, "login.tooMany"}, Case{0, "login.noConnection"}}) {
        SCOPED_TRACE(c.status);
        if (c.status == 0)
            env.auth.setUnreachable(true);
        else
            env.auth.failWith(c.status);
        openForgot();
        forgot->emailField()->setText(QStringLiteral("bob@example.test "));
        QTest::mouseClick(forgot->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !forgot->busy(); }));
        EXPECT_FALSE(forgot->sent());
        EXPECT_EQ(forgot->errorMessage(), test::failureText(c.key, c.status));
        EXPECT_TRUE(forgot->errorBox()->isVisible());
        // The address is kept exactly as typed, trailing space included, so it can be corrected.
        EXPECT_EQ(forgot->emailField()->text(), QStringLiteral("bob@example.test "));
        EXPECT_TRUE(forgot->submitButton()->isEnabled());
        // The forced failure is cleared so the next case, or the retry after the loop, starts from
        // a working service.
        env.auth.setUnreachable(false);
        env.auth.failWith(std::nullopt);
    }
    // A second try clears the message while it runs and succeeds.
    QTest::mouseClick(forgot->submitButton(), Qt::LeftButton);
    // Checked before any answer, so the click itself hides the old message.
    EXPECT_FALSE(forgot->errorBox()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return forgot->sent(); }));
}

TEST_F(PasswordResetTest, TheNewPasswordFollowsThePasswordRuleBeforeAnythingIsSent)
{
    openReset(QStringLiteral("r-1"));
    struct Case
    {
        const char* password;
        const char* repeat;
        bool tooShort;
    };
    // The first case also mismatches, yet it is refused as too short, so length is checked first;
    // in the second, 8 characters pass and the extra trailing space in the repeat makes it a
    // mismatch because nothing is trimmed.
    for (const Case& c : {Case{"1234567", "1234568", true}, Case{"abcdefgh", "abcdefgh ", false}}) {
        SCOPED_TRACE(c.password);
        reset->passwordField()->setText(QString::fromLatin1(c.password));
        reset->repeatField()->setText(QString::fromLatin1(c.repeat));
        QTest::keyClick(reset->repeatField(), Qt::Key_Return);
        // The hint is formatted with n = 8, the minimum length shown to the user.
        EXPECT_EQ(reset->errorMessage(), c.tooShort ? L10nContext::instance().t(QStringLiteral("auth.passwordHint"),
                                                                                {{QStringLiteral("n"), 8}})
                                                    : t("auth.passwordMismatch"));
        EXPECT_TRUE(reset->errorBox()->isVisible());
        EXPECT_FALSE(reset->busy());
    }
    // A refusal sends nothing: no request of the screen is even on its way.
    EXPECT_EQ(finished().running(QStringLiteral("/auth/password/reset")), 0);
    EXPECT_EQ(resetRequests(), 0u);
}

TEST_F(PasswordResetTest, ASpentLinkShowsLinkInvalidAndTheNewLinkButtonTakesTheScreensPlace)
{
    // A token never issued through addResetToken, which the fake refuses as a spent or unknown
    // link.
    openReset(QStringLiteral("used"));
    reset->passwordField()->setText(QStringLiteral("new password"));
    reset->repeatField()->setText(QStringLiteral("new password"));
    QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return resetRequests() == 1u && !reset->busy(); }));
    EXPECT_EQ(reset->errorMessage(), t("auth.linkInvalid"));
    EXPECT_TRUE(reset->errorBox()->isVisible());
    // The typed password stays in the field after the refusal.
    EXPECT_EQ(reset->passwordField()->text(), QStringLiteral("new password"));
    EXPECT_FALSE(scope().auth().value().loggedIn);
    EXPECT_TRUE(shell.resets.isEmpty());

    QTest::mouseClick(reset->requestNewLinkButton(), Qt::LeftButton);
    // The new-link button replaces the current route instead of pushing, so back does not return
    // to the spent link.
    EXPECT_EQ(shell.replacedBy, QStringList{QStringLiteral("/forgot-password")});
    EXPECT_TRUE(shell.pushed.isEmpty());
}

TEST_F(PasswordResetTest, OtherRefusalsOfTheNewPasswordUseTheSharedTexts)
{
    struct Case
    {
        int status;
        const char* key;
    };
    // 422 has no text of its own and falls back to the generic auth.error.
    for (const Case& c : {Case{403, "auth.registrationClosed"}, Case{500, "net.serverFailed"}, Case{422, "auth.error"},
                          Case{0, "login.noConnection"}}) {
        SCOPED_TRACE(c.status);
        if (c.status == 0)
            env.auth.setUnreachable(true);
        else
            env.auth.failWith(c.status);
        openReset(QStringLiteral("r-1"));
        reset->passwordField()->setText(QStringLiteral("12345678"));
        reset->repeatField()->setText(QStringLiteral("12345678"));
        QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !reset->busy() && !reset->errorMessage().isEmpty(); }));
        EXPECT_EQ(reset->errorMessage(), test::failureText(c.key, c.status));
        // The button's label returns from the sending text to common.save.
        EXPECT_EQ(reset->submitButton()->text(), t("common.save"));
        env.auth.setUnreachable(false);
        env.auth.failWith(std::nullopt);
    }
}

TEST_F(PasswordResetTest, ANewPasswordSignsInWithTheExactTextAndLeavesOnlyTheStartRoute)
{
    // Registers r-good as a valid reset token for bob, so the fake's own route can accept it
    // later.
    env.auth.addResetToken("bob@example.test", "r-good");
    AnswerGate gate;
    openReset(QStringLiteral("r-good"));
    // This override holds a 503 for the first attempt; a 503 maps to the generic auth.error.
    env.service.on("POST", "/auth/password/reset", gate.holding(FakeAnswer::json(Json{{"detail", "held"}}, 503)));
    // The first attempt is held to look at the busy state, then the real endpoint answers the second.
    reset->passwordField()->setText(QStringLiteral(" brand new "));
    reset->repeatField()->setText(QStringLiteral(" brand new "));
    QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
    EXPECT_TRUE(reset->busy());
    EXPECT_EQ(reset->submitButton()->text(), t("auth.sending"));
    EXPECT_FALSE(reset->submitButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return resetRequests() == 1u; }));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return !reset->busy(); }));
    EXPECT_EQ(reset->errorMessage(), t("auth.error"));

    // Reinstalling the fake's own routes drops the held override, so the second click reaches the
    // real reset handler.
    env.auth.installRoutes();
    QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shell.resets.isEmpty(); }));
    EXPECT_EQ(shell.resets, QStringList{QStringLiteral("/")});
    EXPECT_TRUE(scope().auth().value().loggedIn);
    EXPECT_EQ(scope().auth().value().userId.value_or(0), 9);
    // The stored password keeps its surrounding spaces; nothing is trimmed on the way.
    EXPECT_EQ(env.auth.account("bob@example.test")->password, " brand new ");
    // back() takes the last request, the one that succeeded, and its body carries the token and
    // the exact password.
    const Json body = Json::parse(env.service.requestsTo("POST", "/auth/password/reset").back().body);
    EXPECT_EQ(body, Json({{"token", "r-good"}, {"password", " brand new "}}));
}

TEST_F(PasswordResetTest, ScreensClosedWhileTheirRequestRunsLeaveTheAnswerAlone)
{
    AnswerGate gate;
    // One AnswerGate holds both answers, so a single open() releases them together after both
    // pages are gone.
    env.service.on("POST", "/auth/password/reset", gate.holding(FakeAnswer::json(Json{{"detail", "bad"}}, 400)));
    env.service.on("POST", "/auth/password/forgot", gate.holding(FakeAnswer::json(Json{{"status", "ok"}})));
    openReset(QStringLiteral("r"));
    reset->passwordField()->setText(QStringLiteral("12345678"));
    reset->repeatField()->setText(QStringLiteral("12345678"));
    QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
    openForgot();
    QTest::mouseClick(forgot->submitButton(), Qt::LeftButton);
    // Both requests must have reached the service before the pages are destroyed, otherwise
    // nothing would be in flight.
    ASSERT_TRUE(waitUntil([&] { return resetRequests() == 1u && forgotRequests() == 1u; }));
    reset.reset();
    forgot.reset();
    gate.open();
    ASSERT_TRUE(waitUntil([&] {
        // answered() counts answers released by the gate, while finished().to counts completed
        // requests per route; both must reach their totals so that any late handler has already
        // run.
        return gate.answered() == 2 && finished().to(QStringLiteral("/auth/password/reset")) == 1 &&
               finished().to(QStringLiteral("/auth/password/forgot")) == 1;
    }));
    EXPECT_TRUE(shell.resets.isEmpty());
    EXPECT_TRUE(shell.replacedBy.isEmpty());
    EXPECT_FALSE(scope().auth().value().loggedIn);
    EXPECT_EQ(resetRequests(), 1u);
    EXPECT_EQ(forgotRequests(), 1u);
}

} // namespace password_reset_test

namespace password_reset_test {

// A plain QtMessageHandler cannot capture state, so the handler finds the test's list through this
// global, which is null outside the test.
QStringList* capturedLog = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLog)
        *capturedLog << message;
}

TEST_F(PasswordResetTest, NeitherTheLinkTokenNorTheNewPasswordReachesTheLog)
{
    QStringList log;
    capturedLog = &log;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    // Quiet categories are switched on so that nothing hides in them.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));

    env.auth.addResetToken("bob@example.test", "tok-Xq7-secret");
    openReset(QStringLiteral("tok-Xq7-secret"));
    reset->passwordField()->setText(QStringLiteral("pw-Zk9-secret"));
    reset->repeatField()->setText(QStringLiteral("pw-Zk9-secret"));
    QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
    // The outcomes are kept as flags and asserted only after the handler and the filter rules are
    // restored, since a failing ASSERT returns from the test at once and would leave them
    // installed.
    const bool signedIn = waitUntil([&] { return !shell.resets.isEmpty(); });
    // A refused one as well: failures are where texts get logged.
    openReset(QStringLiteral("tok-Xq7-secret"));
    reset->passwordField()->setText(QStringLiteral("pw-Zk9-secret"));
    reset->repeatField()->setText(QStringLiteral("pw-Zk9-secret"));
    QTest::mouseClick(reset->submitButton(), Qt::LeftButton);
    const bool refused = waitUntil([&] { return !reset->busy() && !reset->errorMessage().isEmpty(); });

    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    ASSERT_TRUE(signedIn);
    ASSERT_TRUE(refused);
    for (const QString& line : log) {
        // Distinctive middle parts are searched instead of the whole strings, so a partial or
        // trimmed leak is caught too.
        EXPECT_FALSE(line.contains(QStringLiteral("Xq7"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Zk9"))) << line.toStdString();
    }
}

} // namespace password_reset_test
