#pragma once

#include "ui/kit/dialog_card.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace wb {

// Asks for the password before the account is deleted; answers the typed text, or nothing when cancelled.
class DeleteAccountDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 400;

    explicit DeleteAccountDialog(QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    QLabel* m_text;
    QLabel* m_passwordLabel;
    QLineEdit* m_password;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace wb
