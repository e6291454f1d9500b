#pragma once

#include "models/json.h"
#include "ui/kit/dialog_card.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace wb {

class AppScope;

// Edits the requisites of one client, which only the server keeps. `employer` is the server's client object
// ("id", "name", "requisites").
class EmployerRequisitesDialog : public DialogCard
{
    Q_OBJECT

public:
    EmployerRequisitesDialog(AppScope& scope, Json employer, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; completes with the server's updated client object after a
    // save, or with nothing when the user cancelled.
    static QCoro::Task<std::optional<Json>> open(AppScope& scope, Json employer);

    const Json& employer() const { return m_employer; }

private:
    AppScope& m_scope;
    Json m_employer;
};

} // namespace wb
