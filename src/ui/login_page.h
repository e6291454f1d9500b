#pragma once

#include "ui/widgets/wb_text.h"

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace wb {

class AppScope;
class PrefsControls;
class PrefsNotifier;
struct AuthState;

// The inline error box of the sign-in screens: the text in the danger colour on its soft background, rounded,
// with a gap of 12 above it.
class AuthError : public QWidget
{
    Q_OBJECT

public:
    explicit AuthError(WbText text, QWidget* parent = nullptr);

    void setText(WbText text);
    QString text() const;

private:
    void restyle();

    WbText m_text;
    QLabel* m_label;
};

// A centred, muted paragraph of the sign-in screens.
class AuthText : public QLabel
{
    Q_OBJECT

public:
    explicit AuthText(WbText text, QWidget* parent = nullptr);

private:
    void restyle();

    WbText m_text;
};

// The page of the sign-in related screens: the compact language and theme switcher top right and a centred,
// scrolling card at most 420 wide with the brand mark, the wordmark, the optional title and the content.
class AuthCard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 420;

    AuthCard(PrefsNotifier& prefs, std::optional<WbText> title, QList<QWidget*> children, QWidget* parent = nullptr);

    // Adds content below what is there, stretched to the card's width.
    void addChild(QWidget* child);
    QWidget* card() const { return m_card; }
    PrefsControls* prefsControls() const { return m_prefs; }
    QLabel* titleLabel() const { return m_title; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void retranslate();

    std::optional<WbText> m_titleText;
    QScrollArea* m_scroll;
    QWidget* m_card;
    QVBoxLayout* m_content;
    QLabel* m_title = nullptr;
    PrefsControls* m_prefs;
};

// The login screen: user name, password, the error of the last attempt and the links to registration and
// password recovery. Signing in makes the gate around it show the requested screen instead.
class LoginPage : public QWidget
{
    Q_OBJECT

public:
    inline static const QString kTagline = QStringLiteral("Track time. Get paid.");

    explicit LoginPage(AppScope& scope, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    const std::optional<QString>& errorKey() const { return m_errorKey; }

    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* submitButton() const { return m_submit; }
    AuthError* errorBox() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _submit();

    void refresh();

    AppScope& m_scope;
    AuthCard* m_frame;
    QLineEdit* m_username;
    QLineEdit* m_password;
    AuthError* m_error;
    QPushButton* m_submit;
    bool m_busy = false;
    std::optional<QString> m_errorKey;
    bool m_focused = false;
};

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
