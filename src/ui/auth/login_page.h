#pragma once

#include "data/api_exception.h"
#include "ui/controls/auth_error.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;

namespace wb {

class AppScope;
class AuthCard;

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

private:
    QCoro::Task<> submit();

    void refresh();

    AppScope& m_scope;
    AuthCard* m_frame;
    QLineEdit* m_username;
    QLineEdit* m_password;
    AuthError* m_error;
    QPushButton* m_submit;
    bool m_busy = false;
    std::optional<QString> m_errorKey;
    // The server's failure that the error box words instead of the key's text, when the key calls for it.
    std::optional<ApiException> m_problem;
};

} // namespace wb
