#pragma once

#include "ui/controls/wb_text.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;

namespace wb {

class AppScope;
class AuthError;
class PasswordFields;

// Sets a new password with the token of the mail's link; the service answers with a session, so the user is
// signed in right away.
class ResetPasswordPage : public QWidget
{
    Q_OBJECT

public:
    ResetPasswordPage(AppScope& scope, QString token, QWidget* parent = nullptr);

    const QString& token() const { return m_token; }
    bool busy() const { return m_busy; }
    QString errorMessage() const;

    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* repeatField() const { return m_repeat; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* requestNewLinkButton() const { return m_newLink; }
    AuthError* errorBox() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _submit();
    void refresh();

    AppScope& m_scope;
    QString m_token;
    QLineEdit* m_password;
    QLineEdit* m_repeat;
    PasswordFields* m_passwords;
    AuthError* m_error;
    QPushButton* m_submit;
    QPushButton* m_newLink;
    bool m_busy = false;
    std::optional<WbText> m_errorText;
    bool m_focused = false;
};

} // namespace wb
