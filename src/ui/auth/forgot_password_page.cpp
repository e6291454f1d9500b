/*
 * The screen for asking a password reset link: an e-mail field and a send button on a card, which
 * a successful request swaps for good for a sentence naming the address. AuthPage supplies the
 * submit button and the error box and keeps the busy state: `startRequest` and `endRequest` wrap
 * each request. `submit` runs as a detached coroutine, and it touches the widgets after its await
 * only while the WorkGuard still holds. Once `m_sent` is set, Enter no longer sends and focus on
 * first show goes nowhere.
 */
#include "ui/auth/forgot_password_page.h"

#include "data/account_api.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/prefs.h"
#include "ui/auth/auth_forms.h"
#include "ui/kit/auth_card.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/auth_text.h"
#include "ui/controls/first_show_focus.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/work_guard.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wb {

ForgotPasswordPage::ForgotPasswordPage(AppScope& scope, QWidget* parent)
    : AuthPage(QStringLiteral("forgotError"), QStringLiteral("auth.sendLink"), parent), m_scope(scope)
{
    setObjectName(QStringLiteral("forgotPasswordPage"));

    m_lead = new AuthText(translated("auth.forgotLead"));
    m_lead->setObjectName(QStringLiteral("forgotLead"));
    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);

    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(6);
    form->addWidget(m_lead);
    form->addWidget(authFieldLabel(translated("auth.email"), m_email));
    form->addWidget(m_email);
    // `m_error` and `m_submit` are made by the AuthPage constructor; this page only places them in
    // its form.
    form->addWidget(m_error);
    form->addSpacing(10);
    form->addWidget(m_submit);

    m_back = new QPushButton;
    m_back->setObjectName(QStringLiteral("backToLogin"));
    m_back->setProperty("kind", QStringLiteral("text"));
    m_back->setCursor(Qt::PointingHandCursor);

    auto* card = new AuthCard(scope.prefs(), translated("auth.forgotTitle"), {m_form, m_back}, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(card);

    // A click while a request runs is ignored, so one form never has two requests at once.
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            detach(submit());
    });
    // Enter also does nothing once the link was sent, even if the field still has the keyboard.
    connect(m_email, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy && !m_sent)
            detach(submit());
    });
    connect(m_back, &QPushButton::clicked, this, [] { toLogin(); });
    // Returning null after the link was sent leaves focus where it is, since the field is hidden
    // by then.
    focusOnFirstShow(this, [this]() -> QWidget* { return m_sent ? nullptr : m_email; });
    refresh();
}

void ForgotPasswordPage::refreshTexts()
{
    m_back->setText(t("auth.backToLogin"));
}

QCoro::Task<> ForgotPasswordPage::submit()
{
    // Marks the button busy and clears the last error before the fields are read.
    startRequest();
    const WorkGuard guard(this);
    const QString email = m_email->text().trimmed();
    const QString language = m_scope.prefs().value().language;
    std::optional<WbText> failure;
    try {
        auto asking = m_scope.accountApi().forgotPassword(email, language);
        co_await std::move(asking);
    } catch (...) {
        // Every exception, of any kind, becomes the text shown under the form.
        failure = authFailureText(std::current_exception());
    }
    // A false guard means the page may be gone; no member is touched after that.
    if (!guard)
        co_return;
    // On failure the form stays as it is, with the error under it, so the user can correct the
    // address and send again.
    if (endRequest(std::move(failure)))
        co_return;
    m_sent = true;
    // The form's fields lose the keyboard before they hide, so it does not wander down the focus chain; it goes
    // on to what remains to do, the way back to the login.
    const QWidget* focused = QApplication::focusWidget();
    // Focus counts as the page's own when it sits on the page or on any widget inside it.
    const bool hadKeys = focused && (focused == this || isAncestorOf(focused));
    if (hadKeys)
        setFocus(Qt::OtherFocusReason);
    m_sentText = new AuthText(WbText([email] {
        return L10nContext::instance().t(QStringLiteral("auth.resetSent"), {{QStringLiteral("email"), email}});
    }));
    m_sentText->setObjectName(QStringLiteral("resetSent"));
    // `m_form` sits in the card's layout, so the sentence takes its slot there; the form is only
    // hidden, never deleted.
    m_form->parentWidget()->layout()->replaceWidget(m_form, m_sentText);
    m_form->hide();
    m_sentText->show();
    refresh();
    // Runs after `refresh`, so the back button already has its text when it takes the focus.
    if (QWidget* first = hadKeys ? firstTabStopIn(this) : nullptr)
        first->setFocus(Qt::OtherFocusReason);
}

} // namespace wb
