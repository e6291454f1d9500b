/*
 * Sets a new password with the token of the reset link. `submit` checks the two passwords locally,
 * then sends the token and the password. The session from the answer goes to AuthNotifier's
 * `acceptSession`; a false answer there shows `login.keptUnsent` and the page stays. A 400 from
 * the service is worded as an invalid link, and any other failure goes through `authFailureText`.
 * The new-link button takes this screen's place on the Shell with the recovery screen.
 */
#include "ui/auth/reset_password_page.h"

#include "data/account_api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "ui/auth/auth_forms.h"
#include "ui/kit/auth_card.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/first_show_focus.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/shell.h"
#include "ui/controls/wb_text.h"
#include "ui/kit/work_guard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wb {

ResetPasswordPage::ResetPasswordPage(AppScope& scope, QString token, QWidget* parent)
    : AuthPage(QStringLiteral("resetError"), QStringLiteral("common.save"), parent), m_scope(scope),
      m_token(std::move(token))
{
    setObjectName(QStringLiteral("resetPasswordPage"));

    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_repeat = new QLineEdit;
    m_repeat->setObjectName(QStringLiteral("repeat"));
    m_passwords = new PasswordFields(m_password, m_repeat, [this] {
        if (!m_busy)
            detach(submit());
    });
    // The box adds 4 px above the button.
    auto* submitBox = new QWidget;
    auto* submitColumn = new QVBoxLayout(submitBox);
    submitColumn->setContentsMargins(0, 4, 0, 0);
    submitColumn->addWidget(m_submit);
    m_newLink = new QPushButton;
    m_newLink->setObjectName(QStringLiteral("requestNewLink"));
    m_newLink->setProperty("kind", QStringLiteral("text"));
    m_newLink->setCursor(Qt::PointingHandCursor);

    auto* card =
        new AuthCard(scope.prefs(), translated("auth.resetTitle"), {m_passwords, m_error, submitBox, m_newLink}, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(card);

    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            detach(submit());
    });
    connect(m_newLink, &QPushButton::clicked, this, [] {
        // In place of this screen: its link is spent, going back must not return to it.
        if (Shell* shell = Shell::current())
            shell->replaceTop(QStringLiteral("/forgot-password"));
    });
    focusOnFirstShow(this, [this] { return m_password; });
    refresh();
}

void ResetPasswordPage::refreshTexts()
{
    m_newLink->setText(t("auth.requestNewLink"));
}

QCoro::Task<> ResetPasswordPage::submit()
{
    const QString password = m_password->text();
    // A local problem shows without any request and without the busy state.
    if (std::optional<WbText> problem = checkPasswords(password, m_repeat->text())) {
        m_errorText = std::move(problem);
        refresh();
        co_return;
    }

    startRequest();
    const WorkGuard guard(this);
    AuthNotifier& auth = m_scope.auth();
    std::optional<WbText> failure;
    try {
        auto resetting = m_scope.accountApi().resetPassword(m_token, password);
        AccountSession session = co_await std::move(resetting);
        auto accepting = auth.acceptSession(std::move(session));
        // `acceptSession` answers false when it does not take the session; the reset has gone
        // through, but the page shows the message and stays.
        if (!co_await std::move(accepting))
            failure = translated("login.keptUnsent");
    } catch (const ApiException& e) {
        // `ApiException` is caught before the catch-all. A 400 is worded as an invalid link, and
        // any other status gets the general wording.
        failure = e.status == 400 ? translated("auth.linkInvalid") : authFailureText(std::current_exception());
    } catch (...) {
        failure = authFailureText(std::current_exception());
    }
    // A false guard means the page may be gone; no member is touched after that.
    if (!guard)
        co_return;
    if (endRequest(std::move(failure)))
        co_return;
    refresh();
    // Reached only when the request and `acceptSession` both succeeded.
    toLogin();
}

} // namespace wb
