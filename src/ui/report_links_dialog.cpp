/*
 * Builds the report links dialog as a 520-wide DialogCard titled with the client's name, and shows
 * it through the current shell, completing once it closes.
 */
#include "ui/report_links_dialog.h"

#include "ui/shell.h"

namespace wb {

ReportLinksDialog::ReportLinksDialog(AppScope& scope, Employer employer, QWidget* parent)
    : DialogCard(WbText(employer.name), 520, parent), m_scope(scope), m_employer(std::move(employer))
{
}

QCoro::Task<> ReportLinksDialog::open(AppScope& scope, Employer employer)
{
    Shell* shell = Shell::current();
    if (!shell)
        co_return;
    auto shown = shell->showDialog(new ReportLinksDialog(scope, std::move(employer)));
    co_await shown;
}

} // namespace wb
