/*
 * Tests the registration page and its resend button against the ScreenTest scope's fake auth
 * service. The page checks the password rule, then the consent tick, before it sends anything; it
 * sends the trimmed address, the exact password and the prefs locale, then swaps its form for a
 * check-mail view. That view holds a ResendButton for the registered address and a way back to the
 * start route. Failures keep the form and show texts that follow language switches. Closing the
 * page or the button while a request is held must leave the late answer without effect, and
 * openWebAddress must pass only web addresses to the browser.
 */
#include "ui/auth/register_page.h"
#include "ui/kit/web_links.h"

#include "l10n/l10n_context.h"
#include "platform/app_config.h"
#include "state/prefs.h"
#include "support/browser_catcher.h"
#include "support/l10n_text.h"
#include "support/screen_test.h"
#include "ui/auth/auth_forms.h"
#include "ui/kit/auth_card.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/auth_text.h"
#include "support/answer_gate.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace wb;
using wb::test::AnswerGate;
using wb::test::FakeAnswer;
using wb::test::FakeRequest;
using wb::test::waitUntil;

namespace register_page_test {

// The short-password text is the hint formatted with n = 8; it is used both as the refusal and as
// the hint line under the field.
QString shortHint()
{
    return L10nContext::instance().t(QStringLiteral("auth.passwordHint"), {{QStringLiteral("n"), 8}});
}

class RegisterPageTest : public test::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The request locale comes from prefs, which is why the bodies below carry "en".
        scope().prefs().setLanguage(QStringLiteral("en"));
        L10nContext::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override
    {
        page.reset();
        ScreenTest::TearDown();
        // Leaves the text language at ru for whatever runs next, matching the other auth test
        // fixtures.
        L10nContext::instance().setLanguage(QStringLiteral("ru"));
    }

    RegisterPage& open()
    {
        // Replacing the page destroys the previous one, so each loop case starts on a fresh form.
        page = std::make_unique<RegisterPage>(scope());
        page->resize(900, 800);
        page->show();
        return *page;
    }

    // Sets the fields directly instead of typing, so no key event triggers a submit.
    void fill(const QString& email, const QString& password, const QString& repeat, bool consent)
    {
        page->emailField()->setText(email);
        page->passwordField()->setText(password);
        page->repeatField()->setText(repeat);
        page->consentBox()->setChecked(consent);
    }

    std::size_t registrations() const { return env.service.requestsTo("POST", "/auth/register").size(); }

    // Registers a valid form and waits for its answer: a refused form that had sent anything before would have
    // reached the service by then, so every registration the service saw besides this one came from a refusal.
    void registerValidForm()
    {
        // The counts checked after this call must be exactly 1, which shows that no refused form
        // before it sent a request.
        fill(QStringLiteral("valid@example.test"), QStringLiteral("12345678"), QStringLiteral("12345678"), true);
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return page->done(); }));
    }

    std::unique_ptr<RegisterPage> page;
};

TEST_F(RegisterPageTest, ThePasswordRuleRefusesShortPasswordsFirstThenAnyDifference)
{
    struct Case
    {
        const char* password;
        const char* repeat;
        bool tooShort; // else: a mismatch
    };
    // An empty password, and a 7-character one even when the repeat differs, are all refused as
    // too short. Then 8 characters with a trailing space in the repeat, a 7-character repeat, or a
    // repeat differing only in case are all mismatches, since the comparison is exact.
    for (const Case& c : {Case{"1234567", "1234567", true}, Case{"1234567", "different", true}, Case{"", "", true},
                          Case{"12345678", "12345678 ", false}, Case{"12345678", "1234567", false},
                          Case{"Password1", "password1", false}}) {
        SCOPED_TRACE(std::string(c.password) + " / " + c.repeat);
        open();
        fill(QStringLiteral("a@example.test"), QString::fromLatin1(c.password), QString::fromLatin1(c.repeat), true);
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        // Checked without waiting, so the refusal is decided synchronously and never goes through
        // the service.
        EXPECT_EQ(page->errorMessage(), c.tooShort ? shortHint() : t("auth.passwordMismatch"));
        EXPECT_TRUE(page->errorBox()->isVisible());
        EXPECT_EQ(page->errorBox()->text(), page->errorMessage());
        EXPECT_FALSE(page->busy());
        // The typed texts stay for correcting them.
        EXPECT_EQ(page->passwordField()->text(), QString::fromLatin1(c.password));
    }
    // The hint line under the field is the same text as the refusal.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("passwordHint"))->text(), shortHint());
    registerValidForm();
    EXPECT_EQ(registrations(), 1u);
}

TEST_F(RegisterPageTest, WithoutTheConsentTickNothingIsSent)
{
    open();
    fill(QStringLiteral("a@example.test"), QStringLiteral("12345678"), QStringLiteral("12345678"), false);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    // The password pair is valid here, so only the missing tick is named.
    EXPECT_EQ(page->errorMessage(), t("auth.consentRequired"));
    EXPECT_FALSE(page->busy());

    // A password problem is named before the missing consent.
    page->repeatField()->setText(QStringLiteral("1234567x"));
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    EXPECT_EQ(page->errorMessage(), t("auth.passwordMismatch"));

    registerValidForm();
    EXPECT_EQ(registrations(), 1u);
}

TEST_F(RegisterPageTest, RegisteringSendsTheTrimmedAddressTheExactPasswordAndShowsTheCheckMailView)
{
    AnswerGate gate;
    env.service.on("POST", "/auth/register",
                   gate.holding(FakeAnswer::json(Json{{"status", "verification_sent"}}, 201)));
    open();
    EXPECT_TRUE(page->emailField()->hasFocus() || !page->isActiveWindow());
    EXPECT_EQ(page->passwordField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->repeatField()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(page->emailField(), QStringLiteral("  new@example.test \t"));
    // Eight characters only with the spaces around it: the rule counts what was typed, and it all goes out.
    QTest::keyClicks(page->passwordField(), QStringLiteral("  pass  "));
    QTest::keyClicks(page->repeatField(), QStringLiteral("  pass  "));
    page->consentBox()->setChecked(true);
    QTest::keyClick(page->repeatField(), Qt::Key_Return);

    EXPECT_TRUE(page->busy());
    EXPECT_EQ(page->submitButton()->text(), t("auth.sending"));
    EXPECT_FALSE(page->submitButton()->isEnabled());
    // Enter again while the first request runs sends nothing more.
    QTest::keyClick(page->repeatField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return registrations() == 1u; }));
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return page->done(); }));

    const auto requests = env.service.requestsTo("POST", "/auth/register");
    ASSERT_EQ(requests.size(), 1u);
    const Json body = Json::parse(requests[0].body);
    EXPECT_EQ(body.value("email", ""), "new@example.test");
    EXPECT_EQ(body.value("password", ""), "  pass  ");
    // "en" comes from prefs as set in SetUp.
    EXPECT_EQ(body.value("locale", ""), "en");

    ASSERT_NE(page->checkMailCard(), nullptr);
    EXPECT_TRUE(page->checkMailCard()->isVisible());
    EXPECT_FALSE(page->submitButton()->isVisible());
    EXPECT_EQ(page->checkMailCard()->titleLabel()->text(), t("auth.checkMail"));
    EXPECT_EQ(page->checkMailText()->text(),
              L10nContext::instance().t(QStringLiteral("auth.verifySent"),
                                        {{QStringLiteral("email"), QStringLiteral("new@example.test")}}));
    // The resend button is created for the trimmed address and is enabled because that address is
    // not empty.
    EXPECT_EQ(page->resendButton()->email(), QStringLiteral("new@example.test"));
    EXPECT_TRUE(page->resendButton()->button()->isEnabled());

    // The view follows a language switch while shown.
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_TRUE(page->checkMailText()->text().contains(QStringLiteral("new@example.test")));
    // The expected text is the current language's template with {email} replaced by the address.
    EXPECT_EQ(page->checkMailText()->text(),
              t("auth.verifySent").replace(QStringLiteral("{email}"), QStringLiteral("new@example.test")));
    EXPECT_EQ(page->backToLoginButton()->text(), t("auth.backToLogin"));

    // The way back resets the navigation to the start route.
    QTest::mouseClick(page->backToLoginButton(), Qt::LeftButton);
    EXPECT_EQ(shell.resets, QStringList{QStringLiteral("/")});
}

TEST_F(RegisterPageTest, TheKeysGoOnToTheCheckMailViewAndAfterResendingToTheWayBack)
{
    env.service.on("POST", "/auth/register", FakeAnswer::json(Json{{"status", "verification_sent"}}, 201));
    env.service.on("POST", "/auth/resend-verification", FakeAnswer::json(Json{{"status", "ok"}}));
    open();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // The page must be active and focused on its first field, so the focus checks after the swap
    // are strict.
    ASSERT_TRUE(waitUntil([&] { return page->emailField()->hasFocus(); }));
    fill(QStringLiteral("new@example.test"), QStringLiteral("12345678"), QStringLiteral("12345678"), true);
    // Focus is put inside the form before submitting, so the form being replaced really takes
    // focus away with it.
    page->repeatField()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->repeatField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page->done(); }));
    // The form that had the keys is gone: they rest on the view's first control, never nowhere.
    EXPECT_EQ(QApplication::focusWidget(), page->resendButton()->button());

    // Space activates the focused button, so the resend is started from the keyboard alone.
    QTest::keyClick(page->resendButton()->button(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return page->resendButton()->state() == ResendButton::State::done; }));
    // After a successful resend the button is hidden, so focus moves on to the back button.
    EXPECT_FALSE(page->resendButton()->button()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), page->backToLoginButton());
}

TEST_F(RegisterPageTest, TheRealServiceCreatesAnUnverifiedAccountAndMailsItsLink)
{
    // No override is installed: the fake's own register route handles the request and records the
    // account.
    open();
    fill(QStringLiteral("fresh@example.test"), QStringLiteral("long enough"), QStringLiteral("long enough"), true);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->done(); }));
    const auto account = env.auth.account("fresh@example.test");
    ASSERT_TRUE(account.has_value());
    // A new account starts unverified, and its password is stored exactly as typed.
    EXPECT_FALSE(account->verified);
    EXPECT_EQ(account->password, "long enough");
    ASSERT_EQ(env.auth.mails().size(), 1u);
    EXPECT_EQ(env.auth.mails()[0].kind, "verify");
}

TEST_F(RegisterPageTest, FailuresShowTheirTextAndKeepTheForm)
{
    struct Case
    {
        int status; // 0: an unreachable server
        const char* key;
    };
    // 0 stands for an unreachable server; 409 has no text of its own and falls back to auth.error.
    for (const Case& c : {Case{403, "auth.registrationClosed"}, Case{500, "net.serverFailed"},
                          Case{429, "login.tooMany"}, Case{409, "auth.error"}, Case{0, "login.noConnection"}}) {
        SCOPED_TRACE(c.status);
        if (c.status == 0)
            env.auth.setUnreachable(true);
        else
            env.auth.failWith(c.status);
        open();
        fill(QStringLiteral(" a@example.test "), QStringLiteral("12345678"), QStringLiteral("12345678"), true);
        QTest::mouseClick(page->submitButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !page->busy(); }));
        EXPECT_EQ(page->errorMessage(), test::failureText(c.key, c.status));
        EXPECT_TRUE(page->errorBox()->isVisible());
        EXPECT_FALSE(page->done());
        EXPECT_TRUE(page->submitButton()->isEnabled());
        EXPECT_EQ(page->submitButton()->text(), t("auth.register"));
        // The address keeps its surrounding spaces in the field even though the request was sent
        // with it trimmed.
        EXPECT_EQ(page->emailField()->text(), QStringLiteral(" a@example.test "));
        env.auth.setUnreachable(false);
        env.auth.failWith(std::nullopt);
    }
    // The message follows a language switch while shown.
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
    EXPECT_EQ(page->errorBox()->text(), t("login.noConnection"));
}

TEST_F(RegisterPageTest, ClosingTheScreenWhileTheRequestRunsDropsTheAnswer)
{
    AnswerGate gate;
    env.service.on("POST", "/auth/register",
                   gate.holding(FakeAnswer::json(Json{{"status", "verification_sent"}}, 201)));
    open();
    fill(QStringLiteral("a@example.test"), QStringLiteral("12345678"), QStringLiteral("12345678"), true);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return registrations() == 1u; }));
    // The page is destroyed while its answer is still held by the gate.
    page.reset();
    gate.open();
    ASSERT_TRUE(
        waitUntil([&] { return gate.answered() == 1 && finished().to(QStringLiteral("/auth/register")) == 1; }));
    EXPECT_TRUE(shell.resets.isEmpty());
    EXPECT_TRUE(shell.pushed.isEmpty());
    // No navigation and no snack means the dropped answer had no effect on the shell.
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_EQ(registrations(), 1u);
}

TEST_F(RegisterPageTest, TheHaveAccountButtonLeavesOnlyTheStartRoute)
{
    open();
    QTest::mouseClick(page->haveAccountButton(), Qt::LeftButton);
    // The start route replaces the whole stack; nothing is pushed on top of it.
    EXPECT_EQ(shell.resets, QStringList{QStringLiteral("/")});
    EXPECT_TRUE(shell.pushed.isEmpty());
}

TEST_F(RegisterPageTest, ThePolicyLinkOpensThePrivacyPolicyInTheBrowser)
{
    test::BrowserCatcher catcher;
    open();
    const QString markup = page->consentText()->text();
    EXPECT_TRUE(markup.contains(t("auth.consentPolicy").toHtmlEscaped()));
    EXPECT_TRUE(markup.contains(QStringLiteral("<a ")));
    // The link is activated by emitting the label's signal with the "policy" link, without
    // clicking at a position in the text.
    Q_EMIT page->consentText()->linkActivated(QStringLiteral("policy"));
    ASSERT_EQ(catcher.urls.size(), 1);
    // The policy link goes to the browser at the configured privacy address.
    EXPECT_EQ(catcher.urls[0], QUrl(AppConfig::privacyPolicyUrl()));
}

TEST_F(RegisterPageTest, OnlyWebAddressesGoToTheBrowser)
{
    test::BrowserCatcher catcher;
    struct Case
    {
        const char* address;
        bool opened;
    };
    for (const Case& c :
         {Case{"https://workbloom.example/privacy", true}, Case{"HTTP://example.test/p", true},
          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{"mailto:a@example.test", false},
          Case{"https://", false}, Case{"", false}, Case{"/privacy", false}}) {
        SCOPED_TRACE(c.address);
        catcher.urls.clear();
        // openWebAddress reports whether it opened the address, and the catcher records one URL
        // for each opening.
        EXPECT_EQ(openWebAddress(QString::fromLatin1(c.address)), c.opened);
        EXPECT_EQ(catcher.urls.size(), c.opened ? 1 : 0);
    }
}

// ----- the resend button ------------------------------------------------------------------------------------

class ResendButtonTest : public RegisterPageTest
{
};

TEST_F(ResendButtonTest, AFailureIsShownOnTheButtonWhichTriesAgainAndSuccessReplacesIt)
{
    AnswerGate gate;
    // Shared so that every copy of the handler counts into the same number of calls.
    auto calls = std::make_shared<std::atomic<int>>(0);
    env.service.on("POST", "/auth/resend-verification",
                   [calls, held = gate.holding(FakeAnswer::json(Json{{"status", "ok"}}))](const FakeRequest& r) {
                       // The first call fails with 500; every later call goes through the held ok
                       // answer.
                       if (++*calls == 1)
                           return FakeAnswer::json(Json{{"detail", "mail server down"}}, 500);
                       return held(r);
                   });
    ResendButton button(scope(), QStringLiteral("new@example.test"));
    button.show();
    EXPECT_EQ(button.state(), ResendButton::State::idle);
    EXPECT_EQ(button.button()->text(), t("auth.resend"));
    EXPECT_TRUE(button.button()->isEnabled());
    EXPECT_FALSE(button.doneText()->isVisible());

    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_EQ(button.state(), ResendButton::State::busy);
    EXPECT_FALSE(button.button()->isEnabled());
    // After the failure the button shows auth.error as its text and is enabled again, ready to
    // retry.
    ASSERT_TRUE(waitUntil([&] { return button.state() == ResendButton::State::error; }));
    EXPECT_EQ(button.button()->text(), t("auth.error"));
    EXPECT_TRUE(button.button()->isEnabled());

    // No waiting time: it can be pressed again at once.
    QTest::mouseClick(button.button(), Qt::LeftButton);
    EXPECT_EQ(button.state(), ResendButton::State::busy);
    EXPECT_FALSE(button.button()->isEnabled());
    // The retry brings the label back to auth.resend while it runs.
    EXPECT_EQ(button.button()->text(), t("auth.resend"));
    // A press while busy sends nothing more.
    QTest::mouseClick(button.button(), Qt::LeftButton);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return button.state() == ResendButton::State::done; }));
    EXPECT_FALSE(button.button()->isVisible());
    EXPECT_TRUE(button.doneText()->isVisible());
    EXPECT_EQ(button.doneText()->text(), t("auth.resent"));

    const auto requests = env.service.requestsTo("POST", "/auth/resend-verification");
    ASSERT_EQ(requests.size(), 2u);
    // The second request is the one that succeeded; it carries the address and the prefs locale.
    const Json body = Json::parse(requests[1].body);
    EXPECT_EQ(body.value("email", ""), "new@example.test");
    EXPECT_EQ(body.value("locale", ""), "en");
}

TEST_F(ResendButtonTest, AnEmptyAddressLeavesTheButtonDisabled)
{
    // The service took the registration of an address made only of spaces.
    env.service.on("POST", "/auth/register", FakeAnswer::json(Json{{"status", "verification_sent"}}, 201));
    open();
    // An address of spaces only is trimmed to empty, yet the registration itself succeeds.
    fill(QStringLiteral("   "), QStringLiteral("12345678"), QStringLiteral("12345678"), true);
    QTest::mouseClick(page->submitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->done(); }));
    // The resend button gets the empty trimmed address and stays disabled because of it.
    EXPECT_EQ(page->resendButton()->email(), QString());
    EXPECT_FALSE(page->resendButton()->button()->isEnabled());
    QTest::mouseClick(page->resendButton()->button(), Qt::LeftButton);
    // A press that sends shows the button busy at once.
    EXPECT_EQ(page->resendButton()->state(), ResendButton::State::idle);
    EXPECT_TRUE(env.service.requestsTo("POST", "/auth/resend-verification").empty());
}

TEST_F(ResendButtonTest, TheButtonGoneBeforeTheAnswerIsLeftAlone)
{
    AnswerGate gate;
    env.service.on("POST", "/auth/resend-verification", gate.holding(FakeAnswer::json(Json{{"status", "ok"}})));
    // Held in a unique_ptr so it can be destroyed while its request waits at the gate.
    auto button = std::make_unique<ResendButton>(scope(), QStringLiteral("a@example.test"));
    button->show();
    QTest::mouseClick(button->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return env.service.requestsTo("POST", "/auth/resend-verification").size() == 1u; }));
    button.reset();
    gate.open();
    // Both counts must be reached, so the late answer has been handled before the checks below.
    ASSERT_TRUE(waitUntil(
        [&] { return gate.answered() == 1 && finished().to(QStringLiteral("/auth/resend-verification")) == 1; }));
    EXPECT_TRUE(shell.snacks.isEmpty());
    EXPECT_TRUE(shell.resets.isEmpty());
    EXPECT_EQ(env.service.requestsTo("POST", "/auth/resend-verification").size(), 1u);
}

} // namespace register_page_test
