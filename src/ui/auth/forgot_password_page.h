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
class AuthText;

// Asks the service to mail a link for a new password. The answer never tells whether the address has an
// account, and neither does the screen.
class ForgotPasswordPage : public AuthPage
{
    Q_OBJECT

public:
    explicit ForgotPasswordPage(AppScope& scope, QWidget* parent = nullptr);

    bool sent() const { return m_sent; }

    QLineEdit* emailField() const { return m_email; }
    AuthText* leadText() const { return m_lead; }
    // Present once the link was requested.
    AuthText* sentText() const { return m_sentText; }
    QPushButton* backToLoginButton() const { return m_back; }

private:
    QCoro::Task<> submit();
    void refreshTexts() override;

    AppScope& m_scope;
    QWidget* m_form;
    AuthText* m_lead;
    QLineEdit* m_email;
    AuthText* m_sentText = nullptr;
    QPushButton* m_back;
    bool m_sent = false;
};

} // namespace wb
