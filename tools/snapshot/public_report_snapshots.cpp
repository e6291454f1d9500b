// The public report page: the password prompt, its wrong-password message, the report, a task's open reject
// form and the notice after a task was sent back.

#include "snapshot_registry.h"
#include "snapshot_widgets.h"

#include "state/app_scope.h"
#include "ui/public_report/public_report_page.h"
#include "ui/public_report/public_report_widgets.h"

#include <QApplication>
#include <QTemporaryDir>

namespace wb::snapshot {
namespace public_report_snapshots {

// Nothing here talks to the server: the page shows a given state.
AppScope& publicScope()
{
    // Created on first use and kept for the whole run. The directory object is never destroyed, so
    // the path captured by dataDirectory stays valid.
    static QTemporaryDir* dir = new QTemporaryDir;
    static AppScope* scope = [] {
        AppScope::Overrides o;
        o.dataDirectory = [] { return dir->path(); };
        o.apiBaseUrl = QStringLiteral("https://app.workbloom.example/api");
        return new AppScope(o);
    }();
    return *scope;
}

// One time entry in the report's JSON shape: start and end timestamps plus the length in seconds.
Json entry(const char* start, const char* end, double seconds)
{
    return Json{{"start", start}, {"end", end}, {"seconds", seconds}};
}

// The sample's sums agree. The projects give 19800 + 2700 = 22500 seconds and 275 + 37.5 = 312.5,
// and the three tasks give 12600 + 7200 + 2700 = 22500 seconds and 175 + 100 + 37.5 = 312.5. These
// match the report totals, and each task's earnings equal its hours at the employer's rate of 50
// (3.5 h gives 175).
Json sampleReport()
{
    Json projects = Json::array();
    projects.push_back({{"project_uuid", "p-web"},
                        {"code", "WEB"},
                        {"name", "Website relaunch"},
                        {"color", "#EB5757"},
                        {"total_seconds", 19800},
                        {"total_earnings", 275}});
    // This project has no uuid, code or colour and an empty name. Its 2700 seconds and 37.5 match
    // task 43, which has no project either.
    projects.push_back({{"project_uuid", nullptr},
                        {"code", nullptr},
                        {"name", ""},
                        {"color", nullptr},
                        {"total_seconds", 2700},
                        {"total_earnings", 37.5}});
    Json tasks = Json::array();
    // The two entries add up to the task's total: 9000 + 3600 = 12600 seconds.
    tasks.push_back({{"id", 41},
                     {"title", "New logo and colour scheme"},
                     {"number", 12},
                     {"project_code", "WEB"},
                     {"project_uuid", "p-web"},
                     {"description", "Two variants of the mark, the palette and a short guide for the team."},
                     {"urgency", 1.5},
                     {"total_seconds", 12600},
                     {"earnings", 175},
                     {"entries", Json::array({entry("2026-03-03T09:00:00Z", "2026-03-03T11:30:00Z", 9000),
                                              entry("2026-03-04T14:00:00Z", "2026-03-04T15:00:00Z", 3600)})}});
    tasks.push_back({{"id", 42},
                     {"title", "Landing page layout"},
                     {"number", 13},
                     {"project_code", "WEB"},
                     {"project_uuid", "p-web"},
                     {"description", nullptr},
                     {"urgency", 1},
                     {"total_seconds", 7200},
                     {"earnings", 100},
                     {"entries", Json::array({entry("2026-03-05T10:00:00Z", "2026-03-05T12:00:00Z", 7200)})}});
    // A task with no number, no project and an empty entry list.
    tasks.push_back({{"id", 43},
                     {"title", "Call about the brief"},
                     {"number", nullptr},
                     {"project_code", nullptr},
                     {"project_uuid", nullptr},
                     {"description", nullptr},
                     {"urgency", 2},
                     {"total_seconds", 2700},
                     {"earnings", 37.5},
                     {"entries", Json::array()}});
    return Json{{"employer", {{"name", "Acme Studio"}, {"color", "#2F80ED"}, {"hourly_rate", 50}}},
                {"total_seconds", 22500},
                {"total_earnings", 312.5},
                {"projects", std::move(projects)},
                {"tasks", std::move(tasks)}};
}

// A state with a loaded report whose shown period equals the requested one, together with a
// password.
PublicReportState reportState()
{
    PublicReportState s;
    s.from = QDate(2026, 3, 1);
    s.to = QDate(2026, 3, 31);
    s.password = QStringLiteral("preview");
    s.report = std::make_shared<const PublicReport>(PublicReport::fromJson(sampleReport()));
    s.shownPeriod = std::pair(s.from, s.to);
    return s;
}

// Each page is built on the shared scope and receives its state and the typed password text
// through preview, so nothing needs to be fetched. The key string is passed as given.
QWidget* pageWith(PublicReportState state, const QString& typed = {})
{
    auto* page = new PublicReportPage(publicScope(), QStringLiteral("k3F9xQ2mLp7Va1Rt"));
    page->preview(std::move(state), typed);
    return page;
}

const bool registered = [] {
    // Prompt states are captured at 900×700 and report states at 1000×1100.
    auto prompt = [](QWidget* w) { return renderSized(w, {900, 700}); };
    auto report = [](QWidget* w) { return renderSized(w, {1000, 1100}); };
    add({QStringLiteral("public_prompt"),
         [] {
             // Only the period is set, with no report and no error, which leaves the page on its
             // prompt.
             PublicReportState s;
             s.from = QDate(2026, 3, 1);
             s.to = QDate(2026, 3, 31);
             return pageWith(std::move(s));
         },
         prompt});
    add({QStringLiteral("public_wrong_password"),
         [] {
             PublicReportState s;
             s.from = QDate(2026, 3, 1);
             s.to = QDate(2026, 3, 31);
             // The error carries only a message key, with no argument. The typed text is passed so
             // that the password field is not empty beside the message.
             s.error = PublicReportMessage{QStringLiteral("public.badPassword"), {}};
             return pageWith(std::move(s), QStringLiteral("wrong-password"));
         },
         prompt});
    add({QStringLiteral("public_report"), [] { return pageWith(reportState()); }, report});
    add({QStringLiteral("public_reject_form"),
         [] {
             PublicReportState s = reportState();
             // 41 is the id of the first sample task, so the reject form belongs to that task with
             // its comment already typed.
             s.rejectTaskId = 41;
             s.comment = QStringLiteral("The blue is too dark on the dark theme; please try a lighter shade.");
             return pageWith(std::move(s));
         },
         report});
    add({QStringLiteral("public_task_open"),
         [] {
             QWidget* page = pageWith(reportState());
             // The first task opened, so its entries and the button that sends it back show.
             if (auto* card = page->findChild<public_report::PublicTaskCard*>())
                 card->setExpanded(true);
             return page;
         },
         report});
    add({QStringLiteral("public_notice"),
         [] {
             PublicReportState s = reportState();
             // The notice's argument is the title of the second sample task.
             s.notice = PublicReportMessage{QStringLiteral("public.rejected"), QStringLiteral("Landing page layout")};
             return pageWith(std::move(s));
         },
         report});
    add({QStringLiteral("public_narrow"),
         [] {
             PublicReportState s = reportState();
             // The narrow capture also carries a period error message, so the message is seen at
             // that width.
             s.error = PublicReportMessage{QStringLiteral("public.badPeriod"), {}};
             return pageWith(std::move(s));
         },
         [](QWidget* w) {
             return renderSized(w, {420, 1100});
         }});
    return true;
}();

} // namespace public_report_snapshots
} // namespace wb::snapshot
