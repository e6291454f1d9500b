#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace wb {

class AppScope;
class AuthError;
class AuthText;

// Confirms the e-mail address with the token of the mail's link, once, as soon as the screen shows. A confirmed
// address signs the user in; a refused link only offers the way back to sign-in.
class VerifyEmailPage : public QWidget
{
    Q_OBJECT

public:
    VerifyEmailPage(AppScope& scope, QString token, QWidget* parent = nullptr);

    const QString& token() const { return m_token; }
    bool failed() const { return m_failed; }

    AuthText* verifyingText() const { return m_verifying; }
    AuthError* errorBox() const { return m_error; }
    QPushButton* backToLoginButton() const { return m_back; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> verify();
    void refresh();

    AppScope& m_scope;
    QString m_token;
    AuthText* m_verifying;
    AuthError* m_error;
    QPushButton* m_back;
    bool m_started = false;
    bool m_failed = false;
};

} // namespace wb
