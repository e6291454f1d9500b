#pragma once

#include "models/records.h"
#include "ui/kit/dialog_card.h"

#include <qcoro/qcorotask.h>

namespace wb {

class AppScope;

// The public report links of one client that has a server id: list, create, new password, delete. A password
// the server hands out lives only in this dialog's state and goes with it.
class ReportLinksDialog : public DialogCard
{
    Q_OBJECT

public:
    ReportLinksDialog(AppScope& scope, Employer employer, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; completes when it has closed.
    static QCoro::Task<> open(AppScope& scope, Employer employer);

    const Employer& employer() const { return m_employer; }

private:
    AppScope& m_scope;
    Employer m_employer;
};

} // namespace wb
