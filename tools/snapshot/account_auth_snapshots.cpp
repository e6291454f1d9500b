// The screens around an account that is not signed in: registration (form, refusal, sending, check-your-mail
// with the resend button's states), e-mail verification, the reset link request and the new password. Their
// requests go to the test stand-in of the service on loopback, scripted per screen state.

#include "snapshot_registry.h"

#include "l10n/l10n_context.h"
#include "state/app_scope.h"
#include "state/prefs.h"
#include "support/fake_service.h"
#include "ui/auth/auth_forms.h"
#include "ui/auth/forgot_password_page.h"
#include "ui/auth/register_page.h"
#include "ui/auth/reset_password_page.h"
#include "ui/auth/verify_email_page.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <chrono>

#include <functional>
#include <memory>

namespace wb::snapshot {
namespace account_auth_snapshots {

using test::FakeAnswer;
using test::FakeRequest;

// Answers long after the picture was taken, so the screen shows its waiting state; the service's thread is free
// again soon after, whatever number of passes asked.
FakeAnswer late(FakeAnswer answer)
{
    answer.delay = std::chrono::milliseconds(1500);
    return answer;
}

// Reads one string member from a request's JSON body. A body that does not parse, is not an
// object, lacks the key or holds a non-string there yields an empty string, so the handlers below
// treat all of those cases like an address or token with no marker in it.
std::string field(const FakeRequest& request, const char* key)
{
    // Parsing with exceptions turned off gives a discarded value on bad input, which fails
    // is_object() instead of throwing inside a handler.
    const Json body = Json::parse(request.body, nullptr, false);
    return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

test::FakeService& server()
{
    // Built once on first use and never freed, so the loopback service and its routes stay up for
    // every pass in the process; accountScope reads its baseUrl, so the service exists before any
    // page is built.
    static auto* service = [] {
        auto* s = new test::FakeService;
        // Every refusal is a 400 whose detail carries a code, e.g.
        // {"detail":{"code":"invalid_token"}}.
        const auto refusal = [](const char* code) { return FakeAnswer::json(Json{{"detail", {{"code", code}}}}, 400); };
        // Registration stays on "sending".
        s->on("POST", "/auth/register", late(FakeAnswer::json(Json{{"status", "verification_sent"}}, 201)));
        s->on("POST", "/auth/resend-verification", [](const FakeRequest& r) {
            return field(r, "email").find("fail") != std::string::npos
                       ? FakeAnswer::json(Json{{"detail", "mail server down"}}, 500)
                       : FakeAnswer::json(Json{{"status", "ok"}});
        });
        // The token "hold" gets the refusal late, so the page is still verifying when grabbed; any
        // other token, the empty one included, is refused at once so that the failed state can be
        // waited for.
        s->on("POST", "/auth/verify-email", [refusal](const FakeRequest& r) {
            return field(r, "token") == "hold" ? late(refusal("invalid_token")) : refusal("invalid_token");
        });
        // An address containing "down" gets a 500, as forgot_password_failed needs; the padded
        // address in forgot_password_sent has no such marker and gets ok.
        s->on("POST", "/auth/password/forgot", [](const FakeRequest& r) {
            return field(r, "email").find("down") != std::string::npos
                       ? FakeAnswer::json(Json{{"detail", "mail server down"}}, 500)
                       : FakeAnswer::json(Json{{"status", "ok"}});
        });
        // Every reset is refused as an invalid token, whatever token or password is sent;
        // reset_password_link_invalid relies on this.
        s->on("POST", "/auth/password/reset", refusal("invalid_token"));
        return s;
    }();
    return *service;
}

// Preferences that go nowhere; the switcher shows the language and theme of the current pass.
AppScope& accountScope()
{
    // Kept as a static pointer that is never freed, so the data directory lives as long as the
    // scope; the override lambda can use it without a capture because it is static.
    static QTemporaryDir* dir = new QTemporaryDir;
    // One scope for all screens of this file, built on the first call only; the lines after it run
    // on every call.
    static AppScope* scope = [] {
        AppScope::Overrides o;
        o.dataDirectory = [] { return dir->path(); };
        o.prefsStore = [] { return std::make_unique<PrefsStore>(); };
        o.apiBaseUrl = server().baseUrl();
        return new AppScope(std::move(o));
    }();
    // Set on each call, not only when the scope is built, so a page created in a later pass gets
    // that pass's language and brightness.
    PrefsNotifier& prefs = scope->prefs();
    prefs.setLanguage(L10nContext::instance().language());
    prefs.setThemeMode(currentBrightness() == Brightness::dark ? ThemeMode::dark : ThemeMode::light);
    return *scope;
}

// Shows the page, lets `change` act on it as a user would, and waits until `ready` holds (answers from the
// stand-in) before grabbing it.
template <typename Page>
std::function<QImage(QWidget*)> renderAfter(std::function<void(Page*)> change = {},
                                            std::function<bool(Page*)> ready = {}, QSize size = {900, 760})
{
    // Captures copies of the callbacks and the size, so the returned renderer can run long after
    // this call has returned.
    return [change, ready, size](QWidget* widget) {
        auto* page = static_cast<Page*>(widget);
        page->resize(size);
        // Lets the page be shown and laid out without a window appearing on screen.
        page->setAttribute(Qt::WA_DontShowOnScreen);
        page->setAutoFillBackground(true);
        page->show();
        // One pass before change, so the page is laid out and its fields are in place before
        // anything is typed into them.
        QApplication::processEvents();
        if (change)
            change(page);
        QElapsedTimer timer;
        timer.start();
        // Waits at most 5000 ms in 20 ms slices. With no ready test the loop is skipped, and on a
        // time-out the page is grabbed in whatever state it has reached.
        while (ready && !ready(page) && timer.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        // Ten more passes let the repaints and layout updates posted by the last change reach the
        // picture.
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        return page->grab().toImage();
    };
}

// Types the fixed address and password, the given repeat and consent, then submits. E.g. the
// repeat "correct horse " with its trailing space differs from the password "correct horse", which
// gives the mismatch screen.
void fillRegistration(RegisterPage* page, const char* repeat, bool consent)
{
    page->emailField()->setText(QStringLiteral("new.user@example.com"));
    page->passwordField()->setText(QStringLiteral("correct horse"));
    page->repeatField()->setText(QString::fromLatin1(repeat));
    page->consentBox()->setChecked(consent);
    page->submitButton()->click();
}

// Runs during static initialisation and adds every screen of this file to the registry; the bool
// only gives the lambda a place to run.
const bool registered = [] {
    add({QStringLiteral("register_page"), [] { return static_cast<QWidget*>(new RegisterPage(accountScope())); },
         renderAfter<RegisterPage>()});
    add({QStringLiteral("register_page_mismatch"),
         [] { return static_cast<QWidget*>(new RegisterPage(accountScope())); },
         renderAfter<RegisterPage>([](RegisterPage* p) { fillRegistration(p, "correct horse ", true); })});
    add({QStringLiteral("register_page_no_consent"),
         [] { return static_cast<QWidget*>(new RegisterPage(accountScope())); },
         renderAfter<RegisterPage>([](RegisterPage* p) { fillRegistration(p, "correct horse", false); })});
    // Waits only until the page reports busy; the late register answer keeps it busy while it is
    // grabbed.
    add({QStringLiteral("register_page_sending"),
         [] { return static_cast<QWidget*>(new RegisterPage(accountScope())); },
         renderAfter<RegisterPage>([](RegisterPage* p) { fillRegistration(p, "correct horse", true); },
                                   [](RegisterPage* p) { return p->busy(); })});
    add({QStringLiteral("register_check_mail"),
         [] {
             return static_cast<QWidget*>(new CheckMailView(accountScope(), QStringLiteral(" new.user@example.com ")));
         },
         renderAfter<CheckMailView>()});
    // Clicks resend for an address without "fail", then waits for the done state that the ok
    // answer brings.
    add({QStringLiteral("register_check_mail_resent"),
         [] {
             return static_cast<QWidget*>(new CheckMailView(accountScope(), QStringLiteral("new.user@example.com")));
         },
         renderAfter<CheckMailView>(
             [](CheckMailView* v) { v->resendButton()->button()->click(); },
             [](CheckMailView* v) { return v->resendButton()->state() == ResendButton::State::done; })});
    add({QStringLiteral("register_check_mail_resend_failed"),
         [] { return static_cast<QWidget*>(new CheckMailView(accountScope(), QStringLiteral("fail@example.com"))); },
         renderAfter<CheckMailView>(
             [](CheckMailView* v) { v->resendButton()->button()->click(); },
             [](CheckMailView* v) { return v->resendButton()->state() == ResendButton::State::error; })});
    // No ready test: the late refusal for "hold" leaves the page verifying after the fixed passes.
    add({QStringLiteral("verify_email_verifying"),
         [] { return static_cast<QWidget*>(new VerifyEmailPage(accountScope(), QStringLiteral("hold"))); },
         renderAfter<VerifyEmailPage>()});
    // An empty token is refused at once; the grab waits until the page reports failed.
    add({QStringLiteral("verify_email_failed"),
         [] { return static_cast<QWidget*>(new VerifyEmailPage(accountScope(), QString())); },
         renderAfter<VerifyEmailPage>({}, [](VerifyEmailPage* p) { return p->failed(); })});
    add({QStringLiteral("forgot_password"),
         [] { return static_cast<QWidget*>(new ForgotPasswordPage(accountScope())); },
         renderAfter<ForgotPasswordPage>()});
    add({QStringLiteral("forgot_password_failed"),
         [] { return static_cast<QWidget*>(new ForgotPasswordPage(accountScope())); },
         renderAfter<ForgotPasswordPage>(
             [](ForgotPasswordPage* p) {
                 p->emailField()->setText(QStringLiteral("down@example.com"));
                 p->submitButton()->click();
             },
             [](ForgotPasswordPage* p) { return !p->errorMessage().isEmpty(); })});
    add({QStringLiteral("forgot_password_sent"),
         [] { return static_cast<QWidget*>(new ForgotPasswordPage(accountScope())); },
         renderAfter<ForgotPasswordPage>(
             [](ForgotPasswordPage* p) {
                 p->emailField()->setText(QStringLiteral("  new.user@example.com "));
                 p->submitButton()->click();
             },
             [](ForgotPasswordPage* p) { return p->sent(); })});
    add({QStringLiteral("reset_password"),
         [] { return static_cast<QWidget*>(new ResetPasswordPage(accountScope(), QStringLiteral("r"))); },
         renderAfter<ResetPasswordPage>()});
    // No ready test is given, so the page is grabbed after the fixed passes that follow the click,
    // without waiting for any answer.
    add({QStringLiteral("reset_password_short"),
         [] { return static_cast<QWidget*>(new ResetPasswordPage(accountScope(), QStringLiteral("r"))); },
         renderAfter<ResetPasswordPage>([](ResetPasswordPage* p) {
             p->passwordField()->setText(QStringLiteral("short"));
             p->repeatField()->setText(QStringLiteral("short"));
             p->submitButton()->click();
         })});
    // Waits for both the end of the request and a shown message; this route only ever answers with
    // the invalid-token refusal.
    add({QStringLiteral("reset_password_link_invalid"),
         [] { return static_cast<QWidget*>(new ResetPasswordPage(accountScope(), QStringLiteral("spent"))); },
         renderAfter<ResetPasswordPage>(
             [](ResetPasswordPage* p) {
                 p->passwordField()->setText(QStringLiteral("correct horse"));
                 p->repeatField()->setText(QStringLiteral("correct horse"));
                 p->submitButton()->click();
             },
             [](ResetPasswordPage* p) { return !p->busy() && !p->errorMessage().isEmpty(); })});
    return true;
}();

} // namespace account_auth_snapshots
} // namespace wb::snapshot
