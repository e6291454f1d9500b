#pragma once

#include "models/account.h"
#include "ui/kit/dialog_card.h"

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace wb {

class AppScope;

// Edits the requisites of one client, which only the server keeps. `employer` is the server's record of the
// client.
class EmployerRequisitesDialog : public DialogCard
{
    Q_OBJECT

public:
    static constexpr int kBodyWidth = 440;
    // The requisite keys in the order of the fields and of the object sent.
    static constexpr std::array<const char*, 8> kKeys{"legal_name", "inn",      "kpp",     "ogrn",
                                                      "address",    "contract", "country", "email"};

    EmployerRequisitesDialog(AppScope& scope, ServerEmployer employer, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; completes with the server's updated client record after a
    // save, or with nothing when the user cancelled.
    static QCoro::Task<std::optional<ServerEmployer>> open(AppScope& scope, ServerEmployer employer);

    const ServerEmployer& employer() const { return m_employer; }
    QLineEdit* field(const char* key) const;
    bool saving() const { return m_saving; }
    bool unreadable() const { return m_unreadable; }
    const std::optional<QString>& errorText() const { return m_error; }

    // Shows an error under the fields as a failed save would (previews of the look).
    void setErrorText(std::optional<QString> text);

private:
    QCoro::Task<> save();
    void setSaving(bool saving);
    void restyle();

    AppScope& m_scope;
    ServerEmployer m_employer;
    bool m_saving = false;
    // The client's record did not say what its requisites are: the fields show nothing to save.
    bool m_unreadable = false;
    std::optional<QString> m_error;
    // Where open() finds the answer once the dialog has gone.
    std::shared_ptr<std::optional<ServerEmployer>> m_result = std::make_shared<std::optional<ServerEmployer>>();

    std::array<QLabel*, kKeys.size()> m_labels{};
    std::array<QLineEdit*, kKeys.size()> m_fields{};
    QLabel* m_errorLabel;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace wb
