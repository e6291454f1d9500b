#pragma once

#include "ui/auth/auth_page.h"
#include "ui/controls/wb_text.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;
class QPushButton;

namespace wb {

class AppScope;
class PasswordFields;

// Sets a new password with the token of the mail's link; the service answers with a session, so the user is
// signed in right away.
class ResetPasswordPage : public AuthPage
{
    Q_OBJECT

public:
    ResetPasswordPage(AppScope& scope, QString token, QWidget* parent = nullptr);

    const QString& token() const { return m_token; }

    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* repeatField() const { return m_repeat; }
    QPushButton* requestNewLinkButton() const { return m_newLink; }

private:
    QCoro::Task<> submit();
    void refreshTexts() override;

    AppScope& m_scope;
    QString m_token;
    QLineEdit* m_password;
    QLineEdit* m_repeat;
    PasswordFields* m_passwords;
    QPushButton* m_newLink;
};

} // namespace wb
