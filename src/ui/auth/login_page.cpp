/*
 * The login screen, built on QWidget rather than AuthPage, so it keeps its own busy flag, error
 * key and server problem, and `refresh` draws the button and the error box from them. `submit`
 * runs as a detached coroutine: it clears the last error, calls the auth notifier's `login` with
 * the trimmed user name and the password as typed, and stores the key that comes back. An empty
 * result clears the error box; a set key shows its text, or the server's own wording when the key
 * is `login.serverProblem`. The links push the registration and recovery screens on the current
 * Shell.
 */
#include "ui/auth/login_page.h"

#include "ui/kit/error_text.h"
#include "ui/kit/focus_body.h"
#include "ui/kit/work_guard.h"
#include "ui/style/theme.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "ui/kit/auth_card.h"
#include "ui/auth/auth_forms.h"
#include "ui/controls/auth_error.h"
#include "ui/controls/first_show_focus.h"
#include "ui/kit/shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wb {

LoginPage::LoginPage(AppScope& scope, QWidget* parent) : QWidget(parent), m_scope(scope)
{
    setObjectName(QStringLiteral("loginPage"));

    // The tagline is a fixed string and is not translated.
    auto* tagline = new QLabel(kTagline);
    tagline->setObjectName(QStringLiteral("tagline"));
    tagline->setAlignment(Qt::AlignCenter);

    m_username = new QLineEdit;
    m_username->setObjectName(QStringLiteral("username"));
    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);

    // Starts with an empty text and hidden; `refresh` gives it its wording once an attempt fails.
    m_error = new AuthError(QString());
    m_error->setObjectName(QStringLiteral("loginError"));
    m_error->hide();

    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setProperty("kind", QStringLiteral("filled"));
    m_submit->setCursor(Qt::PointingHandCursor);

    auto* links = new QWidget;
    auto* linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(0, 0, 0, 0);
    auto* forgot = new QPushButton;
    forgot->setObjectName(QStringLiteral("forgot"));
    forgot->setProperty("kind", QStringLiteral("text"));
    auto* create = new QPushButton;
    create->setObjectName(QStringLiteral("createAccount"));
    create->setProperty("kind", QStringLiteral("text"));
    linkRow->addWidget(forgot);
    linkRow->addStretch(1);
    linkRow->addWidget(create);

    auto* userBlock = new QWidget;
    auto* userColumn = new QVBoxLayout(userBlock);
    userColumn->setContentsMargins(0, 8, 0, 0);
    userColumn->setSpacing(6);
    userColumn->addWidget(authFieldLabel(translated("login.username"), m_username));
    userColumn->addWidget(m_username);
    auto* passwordBlock = new QWidget;
    auto* passwordColumn = new QVBoxLayout(passwordBlock);
    passwordColumn->setContentsMargins(0, 0, 0, 0);
    passwordColumn->setSpacing(6);
    passwordColumn->addWidget(authFieldLabel(translated("login.password"), m_password));
    passwordColumn->addWidget(m_password);

    // No title: the tagline heads the card instead.
    m_frame =
        new AuthCard(scope.prefs(), std::nullopt, {tagline, userBlock, passwordBlock, m_error, m_submit, links}, this);
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(m_frame);

    // The colour comes from the current theme and is applied again on each theme change; the
    // connection has the tagline as context, so it ends with the label.
    auto styleTagline = [tagline] {
        tagline->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(wb().textMuted.name(QColor::HexArgb)));
    };
    styleTagline();
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, tagline, styleTagline);

    auto retranslateLinks = [forgot, create] {
        forgot->setText(t(QStringLiteral("auth.forgot")));
        create->setText(t(QStringLiteral("auth.createAccount")));
    };
    retranslateLinks();
    // `refresh` runs on a language change too, so the button and any error shown take the new
    // language.
    connect(&L10nContext::instance(), &L10nContext::languageChanged, this, [this, retranslateLinks] {
        retranslateLinks();
        refresh();
    });

    // The click does not check `m_busy`; `refresh` disables the button while a request runs.
    connect(m_submit, &QPushButton::clicked, this, [this] { detach(submit()); });
    connect(m_password, &QLineEdit::returnPressed, this, [this] {
        if (!m_busy)
            detach(submit());
    });
    // Without a current Shell the links do nothing.
    connect(forgot, &QPushButton::clicked, this, [] {
        if (Shell* shell = Shell::current())
            shell->pushNamed(QStringLiteral("/forgot-password"));
    });
    connect(create, &QPushButton::clicked, this, [] {
        if (Shell* shell = Shell::current())
            shell->pushNamed(QStringLiteral("/register"));
    });

    focusOnFirstShow(this, [this] { return m_username; });
    refresh();
}

void LoginPage::refresh()
{
    m_submit->setText(m_busy ? t(QStringLiteral("login.busy")) : t(QStringLiteral("login.submit")));
    setControlEnabled(m_submit, !m_busy);
    if (m_errorKey) {
        const QString key = *m_errorKey;
        // The key and the problem are copied into the text, so the box keeps its wording after
        // members change. For example, a `login.serverProblem` result with a recorded problem
        // shows `serverProblemText`'s wording, and falls back to the key's translation when that
        // gives none.
        m_error->setText(WbText([key, problem = m_problem] {
            if (problem) {
                if (std::optional<QString> text = serverProblemText(*problem))
                    return *text;
            }
            return L10nContext::instance().t(key);
        }));
        m_error->show();
    } else {
        m_error->hide();
    }
}

QCoro::Task<> LoginPage::submit()
{
    // The old error goes before the await, so the box is empty while the attempt runs.
    m_busy = true;
    m_errorKey.reset();
    m_problem.reset();
    refresh();

    const WorkGuard guard(this);
    const QString username = m_username->text().trimmed();
    // The password is not trimmed: spaces around it count.
    const QString password = m_password->text();
    std::optional<QString> result;
    std::optional<ApiException> problem;
    try {
        auto signingIn = m_scope.auth().login(username, password);
        result = co_await std::move(signingIn);
        // The server's problem is fetched only for this one key; the other keys show their own
        // translation.
        if (result == QStringLiteral("login.serverProblem"))
            problem = m_scope.auth().lastLoginProblem();
    } catch (...) {
        // Not a server answer (an answer of the wrong shape, a local failure): the generic message, and the
        // form is usable again.
        result = QStringLiteral("login.error");
    }
    // A false guard means the page may be gone; no member is touched after that.
    if (!guard)
        co_return;
    m_busy = false;
    // An empty result clears the key, so `refresh` hides the error box.
    m_errorKey = result;
    m_problem = std::move(problem);
    refresh();
}

} // namespace wb
