/*
 * Confirms an e-mail address with the token of the mail's link, and starts on the page's first
 * show, not in the constructor. While the request runs only the "verifying" text shows. On any
 * failure that text hides, and the invalid-link error and the back button show instead. Success
 * hands the session to the auth notifier and then calls `toLogin`. `m_failed` alone decides which
 * widgets are visible, and `refresh` applies it again on each change of language.
 */
#include "ui/auth/verify_email_page.h"

#include "data/account_api.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "ui/auth/auth_forms.h"
#include "ui/kit/auth_card.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/auth_text.h"
#include "ui/kit/work_guard.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace wb {

VerifyEmailPage::VerifyEmailPage(AppScope& scope, QString token, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_token(std::move(token))
{
    setObjectName(QStringLiteral("verifyEmailPage"));
    m_verifying = new AuthText(translated("auth.verifying"));
    m_verifying->setObjectName(QStringLiteral("verifying"));
    // The same invalid-link wording shows whatever made the request fail.
    m_error = new AuthError(translated("auth.linkInvalid"));
    m_error->setObjectName(QStringLiteral("verifyError"));
    m_back = new QPushButton;
    m_back->setObjectName(QStringLiteral("backToLogin"));
    m_back->setProperty("kind", QStringLiteral("text"));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QPushButton::clicked, this, [] { toLogin(); });

    auto* card = new AuthCard(scope.prefs(), std::nullopt, {m_verifying, m_error, m_back}, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(card);
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { refresh(); });
    refresh();
}

void VerifyEmailPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // `m_started` makes only the first show send the request; showing the page again sends
    // nothing.
    if (!m_started) {
        m_started = true;
        detach(verify());
    }
}

void VerifyEmailPage::refresh()
{
    m_verifying->setVisible(!m_failed);
    m_error->setVisible(m_failed);
    m_back->setVisible(m_failed);
    // The back button's text is set even while it is hidden, so it is current when it appears.
    m_back->setText(L10nContext::instance().t(QStringLiteral("auth.backToLogin")));
}

QCoro::Task<> VerifyEmailPage::verify()
{
    const WorkGuard guard(this);
    AuthNotifier& auth = m_scope.auth();
    bool signedIn = false;
    try {
        // An empty token goes out too: the service's refusal is what the screen shows.
        auto verifying = m_scope.accountApi().verifyEmail(m_token);
        AccountSession session = co_await std::move(verifying);
        auto accepting = auth.acceptSession(std::move(session));
        // The address is confirmed either way; a user who kept the previous account's unsent changes signs
        // in later from the login screen.
        co_await std::move(accepting);
        // Reached only when both awaits completed without throwing; the result of accepting the
        // session is not checked.
        signedIn = true;
    } catch (...) {
    }
    // A false guard means the page may be gone; no member is touched after that.
    if (!guard)
        co_return;
    if (signedIn) {
        toLogin();
        co_return;
    }
    // Any exception, from the verification or from accepting the session, ends here.
    m_failed = true;
    refresh();
}

} // namespace wb
