/*
 * Holds the helpers shared by the sign-up and password screens, together with two small widgets.
 * checkPasswords and authFailureText turn input and errors into WbText messages that resolve again
 * on every language change. PasswordFields lays out two line edits it is handed, hides what is
 * typed in them, puts the minimum-length hint between them, and runs a callback on Enter.
 * ResendButton moves from idle to busy and then to done or error, driven by its resend coroutine;
 * refresh derives the button's visibility, text and enabled state from that state.
 */
#include "ui/auth/auth_forms.h"

#include "data/account_api.h"
#include "data/api_exception.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/prefs.h"
#include "ui/controls/auth_text.h"
#include "ui/kit/error_text.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/shell.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "ui/controls/wb_text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace wb {

namespace {

// The shortest password the service accepts.
constexpr int kMinPasswordLength = 8;

void hideTyping(QLineEdit* field)
{
    // Password echo mode shows placeholders instead of the typed characters.
    field->setEchoMode(QLineEdit::Password);
    // No suggestions, no learning: what is typed here is a new secret.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
}

} // namespace

std::optional<WbText> checkPasswords(const QString& password, const QString& repeat)
{
    // Length is checked before equality, so "abc" against "xyz" reports the hint rather than a
    // mismatch. Length is counted in QString UTF-16 units.
    if (password.size() < kMinPasswordLength)
        return WbText([] {
            return L10nContext::instance().t(QStringLiteral("auth.passwordHint"),
                                             {{QStringLiteral("n"), kMinPasswordLength}});
        });
    if (password != repeat)
        return translated("auth.passwordMismatch");
    return std::nullopt;
}

WbText authFailureText(std::exception_ptr error)
{
    try {
        // The exception is rethrown so it can be matched by type. An ApiException that carries
        // server text shows that text. Otherwise status 0 means no connection, 403 means
        // registration is closed and 429 means too many requests. Any other status, and any other
        // exception, falls through to the generic auth.error.
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        if (serverProblemText(e))
            return WbText([e] { return serverProblemText(e).value_or(QString()); });
        switch (e.status) {
        case 0:
            return translated("login.noConnection");
        case 403:
            return translated("auth.registrationClosed");
        case 429:
            return translated("login.tooMany");
        default:
            break;
        }
    } catch (...) {
    }
    return translated("auth.error");
}

void toLogin()
{
    // Without a current Shell, nothing happens.
    if (Shell* shell = Shell::current())
        shell->resetTo(QStringLiteral("/"));
}

QLabel* authFieldLabel(WbText text, QWidget* buddy)
{
    // The label is created without a parent, and the caller's layout gives it one. Using the label
    // as the connection's context ends the language hook when the label is destroyed.
    auto* label = new QLabel(text.resolve());
    label->setBuddy(buddy);
    QObject::connect(&L10nContext::instance(), &L10nContext::languageChanged, label,
                     [label, text] { label->setText(text.resolve()); });
    return label;
}

// ----- PasswordFields ---------------------------------------------------------------------------------------

PasswordFields::PasswordFields(QLineEdit* password, QLineEdit* repeat, std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent), m_password(password), m_repeat(repeat)
{
    setObjectName(QStringLiteral("passwordFields"));
    hideTyping(m_password);
    hideTyping(m_repeat);

    // This is the same text that checkPasswords returns for a password that is too short.
    const WbText hint([] {
        return L10nContext::instance().t(QStringLiteral("auth.passwordHint"),
                                         {{QStringLiteral("n"), kMinPasswordLength}});
    });
    m_hint = new QLabel(hint.resolve());
    m_hint->setObjectName(QStringLiteral("passwordHint"));
    m_hint->setWordWrap(true);
    auto restyle = [this] {
        m_hint->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(wb().textMuted.name(QColor::HexArgb)));
    };
    restyle();
    // m_hint is the context of both hooks, so they stop once the hint label is destroyed.
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, m_hint, restyle);
    connect(&L10nContext::instance(), &L10nContext::languageChanged, m_hint,
            [this, hint] { m_hint->setText(hint.resolve()); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(authFieldLabel(translated("auth.newPassword"), m_password));
    column->addWidget(m_password);
    column->addWidget(m_hint);
    column->addSpacing(6);
    column->addWidget(authFieldLabel(translated("auth.repeatPassword"), m_repeat));
    column->addWidget(m_repeat);

    // The callback is moved into the handler, and an empty std::function is skipped rather than
    // called.
    connect(m_repeat, &QLineEdit::returnPressed, this, [onSubmit = std::move(onSubmit)] {
        if (onSubmit)
            onSubmit();
    });
}

// ----- ResendButton -----------------------------------------------------------------------------------------

ResendButton::ResendButton(AppScope& scope, QString email, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_email(std::move(email))
{
    setObjectName(QStringLiteral("resendButton"));
    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("resend"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_done = new AuthText(translated("auth.resent"));
    m_done->setObjectName(QStringLiteral("resent"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_button);
    column->addWidget(m_done);

    connect(m_button, &QPushButton::clicked, this, [this] {
        // Clicks while a request is running, or with no address, are ignored; refresh also
        // disables the button in both cases.
        if (m_state != State::busy && !m_email.isEmpty())
            detach(resend());
    });
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this] { refresh(); });
    refresh();
}

void ResendButton::refresh()
{
    // In the done state, the note replaces the button. In the error state, the button stays,
    // showing the auth.error text, so pressing it again retries.
    m_done->setVisible(m_state == State::done);
    m_button->setVisible(m_state != State::done);
    m_button->setText(L10nContext::instance().t(m_state == State::error ? QStringLiteral("auth.error")
                                                                        : QStringLiteral("auth.resend")));
    setControlEnabled(m_button, m_state != State::busy && !m_email.isEmpty());
}

QCoro::Task<> ResendButton::resend()
{
    m_state = State::busy;
    refresh();
    // The guard is tested after the wait, and when it tests false, the method returns without
    // touching any member.
    const WorkGuard guard(this);
    // The interface language from prefs is sent along with the request.
    const QString language = m_scope.prefs().value().language;
    bool sent = false;
    // Any exception counts as a failure, and sent stays false.
    try {
        auto sending = m_scope.accountApi().resendVerification(m_email, language);
        co_await std::move(sending);
        sent = true;
    } catch (...) {
    }
    if (!guard)
        co_return;
    // The button lent the keys to the body while it was busy; once it gives way to the "sent" note they go on
    // to the control after it.
    const QWidget* focused = QApplication::focusWidget();
    // The keys count as the button's when they rest on the button itself or on its focus body.
    const bool hadKeys = focused && (focused == m_button || focused == focusBodyOf(m_button));
    m_state = sent ? State::done : State::error;
    refresh();
    // Focus moves on only when the button had the keys and is now hidden, which happens only in
    // the done state; after an error the button stays visible and keeps them.
    if (QWidget* next = hadKeys && !m_button->isVisible() ? nextTabStopAfter(this) : nullptr)
        next->setFocus(Qt::OtherFocusReason);
}

} // namespace wb
