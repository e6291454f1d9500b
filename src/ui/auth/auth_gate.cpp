#include "ui/auth/auth_gate.h"

#include "ui/style/brand.h"
#include "state/app_scope.h"
#include "state/auth_notifier.h"
#include "ui/auth/login_page.h"
#include "ui/kit/shell.h"

#include <QVBoxLayout>

namespace wb {

QWidget* makeAuthSplash(QWidget* parent)
{
    auto* splash = new QWidget(parent);
    splash->setObjectName(QStringLiteral("authSplash"));
    auto* grid = new QVBoxLayout(splash);
    grid->addStretch(1);
    grid->addWidget(new BrandMark(56), 0, Qt::AlignCenter);
    grid->addStretch(1);
    return splash;
}

AuthGate::AuthGate(AppScope& scope, ChildFactory child, QWidget* parent)
    : QWidget(parent), m_scope(scope), m_factory(std::move(child))
{
    setObjectName(QStringLiteral("authGate"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    AuthNotifier& auth = scope.auth();
    connect(&auth, &AuthNotifier::changed, this, [this](const AuthState&, const AuthState& now) { decide(now); });
    decide(auth.value());
}

void AuthGate::decide(const AuthState& state)
{
    const Showing next = !state.ready ? Showing::splash : state.loggedIn ? Showing::child : Showing::login;
    if (m_decided && next == m_showing)
        return;
    m_decided = true;
    m_showing = next;
    QPointer<QWidget> old = m_current;
    // Where the keys went in the screen that leaves (the login page's password field after a sign-in) they go
    // to the screen that replaces it, never on into the hidden old one or the next control down the chain.
    // The same when the gate is the top screen and the keys rest nowhere visible: the splash that leaves had
    // them, or nothing had yet.
    const QWidget* focused = window()->focusWidget();
    const Shell* shell = Shell::current();
    const bool hadFocus = (focused && (focused == this || isAncestorOf(focused))) ||
                          (shell && shell->isFrontScreen(this) && !(focused && focused->isVisible()));
    QWidget* shown = nullptr;
    switch (next) {
    case Showing::splash:
        shown = makeAuthSplash();
        break;
    case Showing::child:
        shown = m_factory ? m_factory() : nullptr;
        if (!shown)
            shown = new QWidget;
        break;
    case Showing::login:
        shown = new LoginPage(m_scope);
        break;
    }
    m_current = shown;
    // The way back from a screen opened over the login screen names the login, not the screen behind the gate.
    setProperty(kBackLabelKeyProperty, next == Showing::login ? QStringLiteral("auth.backToLogin") : QString());
    // The gate stands for its screen: the route stack's focus on the gate is the screen's own.
    setFocusProxy(shown);
    m_layout->addWidget(shown);
    shown->show();
    if (hadFocus && isVisible() && !shown->isAncestorOf(window()->focusWidget()))
        shown->setFocus(Qt::OtherFocusReason);
    if (old) {
        m_layout->removeWidget(old);
        old->hide();
        // Its own slots may be running (the login page's submission ends with the sign-in that gets here).
        old->deleteLater();
    }
}

} // namespace wb
