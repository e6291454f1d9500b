#pragma once

#include "ui/controls/wb_text.h"

#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace wb {

class AuthError;

// What the sign-in forms share: the button that sends the form, busy while its request runs, and the error box
// under the form with its message; they follow the interface language together with the page's own texts.
class AuthPage : public QWidget
{
    Q_OBJECT

public:
    // The error shown under the form, in the current language; empty when there is none.
    QString errorMessage() const;
    AuthError* errorBox() const { return m_error; }
    bool busy() const { return m_busy; }
    QPushButton* submitButton() const { return m_submit; }

protected:
    // `errorName` names the error box, which starts hidden; `submitKey` is the button's label while no request
    // runs. The page places both in its form.
    AuthPage(const QString& errorName, QString submitKey, QWidget* parent);

    // The button, the page's own texts and states, then the error box; again on every change of language.
    void refresh();
    virtual void refreshTexts() = 0;
    // A request of the form begins: the button is busy and the last error goes.
    void startRequest();
    // It has ended: the button is free again and a failure shows under the form; true when it failed.
    bool endRequest(std::optional<WbText> failure);

    QPushButton* m_submit;
    AuthError* m_error;
    std::optional<WbText> m_errorText;
    bool m_busy = false;

private:
    QString m_submitKey;
};

} // namespace wb
