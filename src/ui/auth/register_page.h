#pragma once

#include "ui/auth/auth_page.h"
#include "ui/controls/wb_text.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wb {

class AppScope;
class AuthCard;
class AuthText;
class PasswordFields;
class ResendButton;

// Once the registration went through: the request to open the mail's link, the button that sends the mail again
// and the way back to sign-in.
class CheckMailView : public QWidget
{
    Q_OBJECT

public:
    // `email` as the user typed it; the view shows and resends to it without the white space around it.
    CheckMailView(AppScope& scope, const QString& email, QWidget* parent = nullptr);

    AuthCard* card() const { return m_card; }
    AuthText* text() const { return m_text; }
    ResendButton* resendButton() const { return m_resend; }
    QPushButton* backToLoginButton() const { return m_back; }

private:
    AuthCard* m_card;
    AuthText* m_text;
    ResendButton* m_resend;
    QPushButton* m_back;
};

// Creating an account: e-mail, a new password twice and the consent to the privacy policy. Once the service
// took the registration, the form gives way for good to the request to confirm the address from the mail.
class RegisterPage : public AuthPage
{
    Q_OBJECT

public:
    explicit RegisterPage(AppScope& scope, QWidget* parent = nullptr);

    bool done() const { return m_done; }

    QLineEdit* emailField() const { return m_email; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* repeatField() const { return m_repeat; }
    QCheckBox* consentBox() const { return m_consent; }
    QLabel* consentText() const { return m_consentText; }
    QPushButton* haveAccountButton() const { return m_haveAccount; }
    // Present once the registration went through.
    AuthCard* checkMailCard() const;
    AuthText* checkMailText() const;
    ResendButton* resendButton() const;
    QPushButton* backToLoginButton() const;

private:
    QCoro::Task<> submit();
    void refreshTexts() override;
    void showCheckMail();

    AppScope& m_scope;
    AuthCard* m_form;
    QLineEdit* m_email;
    QLineEdit* m_password;
    QLineEdit* m_repeat;
    PasswordFields* m_passwords;
    QCheckBox* m_consent;
    QLabel* m_consentText;
    QPushButton* m_haveAccount;
    CheckMailView* m_checkMail = nullptr;
    bool m_done = false;
};

} // namespace wb
