#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace wb {

class AppScope;
struct AuthState;

// Shows the screen of a guarded route only to a signed-in user: a splash with the brand mark while the stored
// session is being restored, then the screen (built on the first sign-in and dropped at sign-out), otherwise a
// fresh login screen in its place.
class AuthGate : public QWidget
{
    Q_OBJECT

public:
    using ChildFactory = std::function<QWidget*()>;
    enum class Showing
    {
        splash,
        child,
        login
    };

    AuthGate(AppScope& scope, ChildFactory child, QWidget* parent = nullptr);

    Showing showing() const { return m_showing; }
    // The widget shown now (splash, screen or login page).
    QWidget* current() const { return m_current; }
    // The screen while somebody is signed in, else null.
    QWidget* child() const { return m_showing == Showing::child ? m_current.data() : nullptr; }

private:
    void decide(const AuthState& state);

    AppScope& m_scope;
    ChildFactory m_factory;
    Showing m_showing = Showing::splash;
    bool m_decided = false;
    QPointer<QWidget> m_current;
    QVBoxLayout* m_layout;
};

// The splash of the gate: the brand mark (56) in the middle of a plain page.
QWidget* makeAuthSplash(QWidget* parent = nullptr);

} // namespace wb
