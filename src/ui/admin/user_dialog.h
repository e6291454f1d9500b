#pragma once

#include "models/admin.h"
#include "ui/kit/dialog_card.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace wb {

class AppScope;
class ToggleSwitch;

// One user of the administration list: the administrator right and the deletion of the account. Answers true
// after a change on the server, false otherwise.
class UserDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    UserDialog(AppScope& scope, AdminUser entry, QWidget* parent = nullptr);

    const AdminUser& entry() const { return m_entry; }
    bool admin() const { return m_admin; }
    bool busy() const { return m_busy; }
    bool unreadable() const { return m_unreadable; }
    std::optional<QString> error() const { return m_error; }

    ToggleSwitch* adminSwitch() const { return m_switch; }
    QLabel* adminLabel() const { return m_switchLabel; }
    QLabel* notSelfLabel() const { return m_notSelf; }
    QLabel* errorLabel() const { return m_errorLabel; }
    // None for one's own entry.
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }

    // The entry is the signed-in user's own.
    bool isMe() const;
    QCoro::Task<> save();
    QCoro::Task<> remove();

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void restyle();
    void retranslate();

    AppScope& m_scope;
    AdminUser m_entry;
    bool m_admin;
    bool m_busy = false;
    bool m_deleting = false;
    // The entry did not read: the switch shows nothing that could be saved.
    bool m_unreadable = false;
    std::optional<QString> m_error;

    QLabel* m_switchLabel;
    QLabel* m_notSelf = nullptr;
    ToggleSwitch* m_switch;
    QLabel* m_errorLabel;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace wb
