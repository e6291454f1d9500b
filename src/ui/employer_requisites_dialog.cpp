/*
 * Holds one client object and the app scope in a card 440 wide with an empty title, and open()
 * shows a new dialog through the current shell and waits for it to close.
 */
#include "ui/employer_requisites_dialog.h"

#include "ui/shell.h"

namespace wb {

EmployerRequisitesDialog::EmployerRequisitesDialog(AppScope& scope, Json employer, QWidget* parent)
    : DialogCard(WbText(QString()), 440, parent), m_scope(scope), m_employer(std::move(employer))
{
}

QCoro::Task<std::optional<Json>> EmployerRequisitesDialog::open(AppScope& scope, Json employer)
{
    Shell* shell = Shell::current();
    // With no shell no dialog is created and the task completes at once with nothing.
    if (!shell)
        co_return std::nullopt;
    auto shown = shell->showDialog(new EmployerRequisitesDialog(scope, std::move(employer)));
    co_await shown;
    co_return std::nullopt;
}

} // namespace wb
