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
class AuthText;

// Asks the service to mail a link for a new password. The answer never tells whether the address has an
// account, and neither does the screen.
class ForgotPasswordPage : public QWidget
{
    Q_OBJECT

public:
    explicit ForgotPasswordPage(AppScope& scope, QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    bool sent() const { return m_sent; }
    QString errorMessage() const;

    QLineEdit* emailField() const { return m_email; }
    QPushButton* submitButton() const { return m_submit; }
    AuthError* errorBox() const { return m_error; }
    AuthText* leadText() const { return m_lead; }
    // Present once the link was requested.
    AuthText* sentText() const { return m_sentText; }
    QPushButton* backToLoginButton() const { return m_back; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _submit();
    void refresh();

    AppScope& m_scope;
    QWidget* m_form;
    AuthText* m_lead;
    QLineEdit* m_email;
    AuthError* m_error;
    QPushButton* m_submit;
    AuthText* m_sentText = nullptr;
    QPushButton* m_back;
    bool m_busy = false;
    bool m_sent = false;
    std::optional<WbText> m_errorText;
    bool m_focused = false;
};

} // namespace wb
