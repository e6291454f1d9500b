#pragma once

#include "ui/controls/wb_text.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wb {

class AppScope;
class AuthText;

// What is wrong with a new password and its repetition, exactly as typed: too short (the hint line's own text),
// then different; none when both are fine.
std::optional<WbText> checkPasswords(const QString& password, const QString& repeat);

// The message of a failed registration, reset request or new password.
WbText authFailureText(std::exception_ptr error);

// Back to the start route with nothing else left in the history; its gate shows the board to somebody signed
// in and the login screen otherwise.
void toLogin();

// A field label that follows the interface language.
QLabel* authFieldLabel(WbText text, QWidget* buddy);

// The new password and its repetition, 12 apart, hidden, with the minimum length under the first; Enter in the
// second runs `onSubmit`. The fields belong to the screen that passes them in.
class PasswordFields : public QWidget
{
    Q_OBJECT

public:
    PasswordFields(QLineEdit* password, QLineEdit* repeat, std::function<void()> onSubmit, QWidget* parent = nullptr);

private:
    QLineEdit* m_password;
    QLineEdit* m_repeat;
    QLabel* m_hint;
};

// Sends the verification mail to an address again: a button until it worked, then a line saying so. A failure
// shows on the button, which can be pressed again at once.
class ResendButton : public QWidget
{
    Q_OBJECT

public:
    enum class State
    {
        idle,
        busy,
        done,
        error
    };

    ResendButton(AppScope& scope, QString email, QWidget* parent = nullptr);

    const QString& email() const { return m_email; }
    State state() const { return m_state; }
    QPushButton* button() const { return m_button; }
    AuthText* doneText() const { return m_done; }

private:
    QCoro::Task<> resend();
    void refresh();

    AppScope& m_scope;
    QString m_email;
    State m_state = State::idle;
    QPushButton* m_button;
    AuthText* m_done;
};

} // namespace wb
