/*
 * A dialog for one employer's projects, titled with the employer's name and 540 wide, opened
 * through the current shell.
 */
#include "ui/projects_manager.h"

#include "ui/shell.h"

namespace wb {

ProjectsManager::ProjectsManager(AppScope& scope, Employer employer, QWidget* parent)
    : DialogCard(WbText(employer.name), 540, parent), m_scope(scope), m_employer(std::move(employer))
{
}

QCoro::Task<> ProjectsManager::open(AppScope& scope, Employer employer)
{
    Shell* shell = Shell::current();
    // With no current shell nothing is shown and the task completes at once.
    if (!shell)
        co_return;
    auto shown = shell->showDialog(new ProjectsManager(scope, std::move(employer)));
    co_await shown;
}

} // namespace wb
