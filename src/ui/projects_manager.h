#pragma once

#include "models/records.h"
#include "ui/kit/dialog_card.h"

#include <qcoro/qcorotask.h>

namespace wb {

class AppScope;

// The dialog of one client's projects: rename, recode, recolour and delete them in place, add new ones.
class ProjectsManager : public DialogCard
{
    Q_OBJECT

public:
    ProjectsManager(AppScope& scope, Employer employer, QWidget* parent = nullptr);

    // Shows the dialog through the current shell; completes when it has closed.
    static QCoro::Task<> open(AppScope& scope, Employer employer);

    const Employer& employer() const { return m_employer; }

private:
    AppScope& m_scope;
    Employer m_employer;
};

} // namespace wb
