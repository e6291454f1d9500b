/*
 * The registration screen on AuthPage: e-mail, a new password twice in PasswordFields, and a
 * consent tick beside a rich-text sentence whose link opens the privacy policy. `submit` first
 * checks the passwords and then the consent locally, then sends `registerAccount`. On success it
 * sets `m_done` and `showCheckMail` puts a CheckMailView in place of the card. That view shows the
 * sentence with the address, a resend button and the way back to the login. The consent sentence
 * is built again on each change of language or theme, and the accessors for the view's parts
 * return null until it exists.
 */
#include "ui/auth/register_page.h"
#include "ui/kit/web_links.h"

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
#include "ui/style/theme.h"
#include "ui/controls/wb_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wb {

namespace {

// The consent sentence with the policy as a link; the translations are text, never markup.
QString consentMarkup()
{
    // Each translated part is HTML-escaped, so a translation holding `<` or `&` shows as written.
    // The colours come from the theme in force when the sentence is built. The href is only a
    // marker: any activated link opens the policy.
    return QStringLiteral("<span style=\"color:%1\">%2<a href=\"policy\" style=\"color:%3; text-decoration: "
                          "underline\">%4</a>%5</span>")
        .arg(wb().textMuted.name(), t("auth.consentBefore").toHtmlEscaped(), wb().accent.name(),
             t("auth.consentPolicy").toHtmlEscaped(), t("auth.consentAfter").toHtmlEscaped());
}

// The same sentence as plain text: the tick's name for a screen reader.
QString consentPlain()
{
    return t("auth.consentBefore") + t("auth.consentPolicy") + t("auth.consentAfter");
}

// Wraps `child` in a box whose top margin is `gap` pixels. The submit button, for example, gets 4
// px above it on top of the card's own spacing. The caller's layout takes the returned box.
QWidget* gapAbove(QWidget* child, int gap)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, gap, 0, 0);
    column->setSpacing(0);
    column->addWidget(child);
    return box;
}

} // namespace

RegisterPage::RegisterPage(AppScope& scope, QWidget* parent)
    : AuthPage(QStringLiteral("registerError"), QStringLiteral("auth.register"), parent), m_scope(scope)
{
    setObjectName(QStringLiteral("registerPage"));

    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    auto* emailBlock = new QWidget;
    auto* emailColumn = new QVBoxLayout(emailBlock);
    emailColumn->setContentsMargins(0, 8, 0, 0);
    emailColumn->setSpacing(6);
    emailColumn->addWidget(authFieldLabel(translated("auth.email"), m_email));
    emailColumn->addWidget(m_email);

    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_repeat = new QLineEdit;
    m_repeat->setObjectName(QStringLiteral("repeat"));
    // PasswordFields is given this callback to send the form; it skips the call while a request
    // runs.
    m_passwords = new PasswordFields(m_password, m_repeat, [this] {
        if (!m_busy)
            detach(submit());
    });

    m_consent = new QCheckBox;
    m_consent->setObjectName(QStringLiteral("consent"));
    m_consentText = new QLabel;
    m_consentText->setObjectName(QStringLiteral("consentText"));
    m_consentText->setWordWrap(true);
    m_consentText->setTextFormat(Qt::RichText);
    // Links are handled through `linkActivated`, not opened by the label itself.
    m_consentText->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_consentText->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; }"));
    m_consentText->setText(consentMarkup());
    // The tick's accessible name is the sentence without markup, so a screen reader reads the
    // words alone.
    m_consent->setAccessibleName(consentPlain());
    connect(m_consentText, &QLabel::linkActivated, this, [] { openPrivacyPolicy(); });
    auto* consentRow = new QWidget;
    auto* consentLine = new QHBoxLayout(consentRow);
    consentLine->setContentsMargins(0, 0, 0, 0);
    consentLine->setSpacing(8);
    // Aligned to the top, the tick stays level with the first line when the sentence wraps.
    consentLine->addWidget(m_consent, 0, Qt::AlignTop);
    consentLine->addWidget(m_consentText, 1);

    m_haveAccount = new QPushButton;
    m_haveAccount->setObjectName(QStringLiteral("haveAccount"));
    m_haveAccount->setProperty("kind", QStringLiteral("text"));
    m_haveAccount->setCursor(Qt::PointingHandCursor);

    m_form = new AuthCard(scope.prefs(), translated("auth.registerTitle"),
                          {emailBlock, m_passwords, consentRow, m_error, gapAbove(m_submit, 4), m_haveAccount}, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_form);

    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            detach(submit());
    });
    connect(m_haveAccount, &QPushButton::clicked, this, [] { toLogin(); });
    // The language change updates both the sentence and the tick's name; the theme change below
    // updates only the sentence, since only its colours depend on the theme.
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] {
        m_consentText->setText(consentMarkup());
        m_consent->setAccessibleName(consentPlain());
    });
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this,
            [this] { m_consentText->setText(consentMarkup()); });
    // Once the registration went through, null leaves focus alone, since the form is hidden.
    focusOnFirstShow(this, [this]() -> QWidget* { return m_done ? nullptr : m_email; });
    refresh();
}

void RegisterPage::refreshTexts()
{
    m_haveAccount->setText(t("auth.haveAccount"));
}

void RegisterPage::showCheckMail()
{
    // A second call keeps the existing view and changes nothing.
    if (m_checkMail)
        return;
    // The raw text is passed; the view trims it itself.
    m_checkMail = new CheckMailView(m_scope, m_email->text(), this);
    // The form's fields lose the keyboard before they hide, so it does not wander down the focus chain; it goes
    // on to the first control of the view that replaces them.
    const QWidget* focused = QApplication::focusWidget();
    const bool hadKeys = focused && (focused == this || isAncestorOf(focused));
    if (hadKeys)
        setFocus(Qt::OtherFocusReason);
    // `layout()` is the page's fill layout, which holds the card; the card is hidden but kept.
    layout()->replaceWidget(m_form, m_checkMail);
    m_form->hide();
    m_checkMail->show();
    if (QWidget* first = hadKeys ? firstTabStopIn(m_checkMail) : nullptr)
        first->setFocus(Qt::OtherFocusReason);
}

// All four accessors return null until `showCheckMail` has made the view.
AuthCard* RegisterPage::checkMailCard() const
{
    return m_checkMail ? m_checkMail->card() : nullptr;
}

AuthText* RegisterPage::checkMailText() const
{
    return m_checkMail ? m_checkMail->text() : nullptr;
}

ResendButton* RegisterPage::resendButton() const
{
    return m_checkMail ? m_checkMail->resendButton() : nullptr;
}

QPushButton* RegisterPage::backToLoginButton() const
{
    return m_checkMail ? m_checkMail->backToLoginButton() : nullptr;
}

// ----- CheckMailView ----------------------------------------------------------------------------------------

CheckMailView::CheckMailView(AppScope& scope, const QString& email, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("checkMail"));
    // The trimmed address is used both in the sentence and for resending.
    const QString address = email.trimmed();
    m_text = new AuthText(WbText([address] {
        return L10nContext::instance().t(QStringLiteral("auth.verifySent"), {{QStringLiteral("email"), address}});
    }));
    m_text->setObjectName(QStringLiteral("verifySent"));
    m_resend = new ResendButton(scope, address);
    m_back = new QPushButton(t("auth.backToLogin"));
    m_back->setObjectName(QStringLiteral("backToLogin"));
    m_back->setProperty("kind", QStringLiteral("text"));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QPushButton::clicked, this, [] { toLogin(); });
    // With the button as context, this connection ends when the button is destroyed.
    connect(&L10nContext::instance(), &L10nContext::languageChanged, m_back,
            [this] { m_back->setText(t("auth.backToLogin")); });
    m_card = new AuthCard(scope.prefs(), translated("auth.checkMail"), {m_text, m_resend, m_back}, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_card);
}

QCoro::Task<> RegisterPage::submit()
{
    // Enter in a field while the account is being made would register it twice.
    if (m_busy)
        co_return;
    const QString password = m_password->text();
    // Consent is checked only when the passwords pass, so one message shows at a time. Mismatched
    // passwords and an unticked box show the password message first.
    std::optional<WbText> problem = checkPasswords(password, m_repeat->text());
    if (!problem && !m_consent->isChecked())
        problem = translated("auth.consentRequired");
    if (problem) {
        // A local problem is shown without `startRequest`: no request goes out and the button
        // never turns busy.
        m_errorText = std::move(problem);
        refresh();
        co_return;
    }

    startRequest();
    const WorkGuard guard(this);
    // The address is trimmed; the password goes out as typed.
    const QString email = m_email->text().trimmed();
    const QString language = m_scope.prefs().value().language;
    std::optional<WbText> failure;
    try {
        auto registering = m_scope.accountApi().registerAccount(email, password, language);
        co_await std::move(registering);
    } catch (...) {
        failure = authFailureText(std::current_exception());
    }
    if (!guard)
        co_return;
    // On failure the form stays filled in, with the error under it.
    if (endRequest(std::move(failure)))
        co_return;
    // Set before the view appears, so a later first show does not focus the hidden e-mail field.
    m_done = true;
    showCheckMail();
}

} // namespace wb
