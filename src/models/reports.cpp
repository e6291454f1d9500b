/*
 * Turns the server's report answers into the records the screens read. Report reads its clients,
 * each ClientReport reads its employer, projects and tasks, and each task reads its entries, so
 * one call on the top answer builds the whole tree. The period report skips list elements that are
 * not objects, while the public report passes every element down, where a non-object reads with
 * all fields missing. Tasks and project headings of the public report are matched by keyOf, a text
 * form of project_uuid that both sides compute the same way.
 */
#include "models/reports.h"

#include "models/json_read.h"

namespace wb {

namespace {

// Present and not null, whatever its kind.
bool given(const Json& object, const char* key)
{
    // field gives nullptr for a missing key and for null, so any other value counts as given,
    // false or an empty text included.
    return jsonread::field(object, key) != nullptr;
}

QString keyOf(const Json& object, const char* key)
{
    const Json* v = jsonread::field(object, key);
    // Writes the value as JSON, so a text uuid keeps its quotes and differs from a number with the
    // same digits; missing and null both give "null".
    return v ? fromStd(compact(*v)) : QStringLiteral("null");
}

} // namespace

ReportEntry ReportEntry::fromJson(const Json& entry)
{
    return {textOf(entry, "start"), textOf(entry, "end"), numberOf(entry, "seconds")};
}

ReportTask ReportTask::fromJson(const Json& task)
{
    ReportTask out;
    out.id = integerOf(task, "id");
    out.number = integerOf(task, "number");
    out.projectCode = textOf(task, "project_code");
    out.title = textOf(task, "title");
    // Any non-null paid_at marks the task paid; its value is never read.
    out.paid = given(task, "paid_at");
    out.totalSeconds = numberOf(task, "total_seconds");
    out.earnings = numberOf(task, "earnings");
    const Json& entries = listOf(task, "entries");
    // Reserves room for every element, even the ones skipped below.
    out.entries.reserve(entries.size());
    for (const Json& entry : entries)
        if (entry.is_object())
            out.entries.push_back(ReportEntry::fromJson(entry));
    return out;
}

ReportProject ReportProject::fromJson(const Json& project)
{
    return {textOf(project, "code"), textOf(project, "name"), textOf(project, "color"),
            numberOf(project, "total_seconds"), numberOf(project, "total_earnings")};
}

ReportEmployer ReportEmployer::fromJson(const Json& employer)
{
    return {textOf(employer, "name"), textOf(employer, "color"), numberOf(employer, "hourly_rate")};
}

ClientReport ClientReport::fromJson(const Json& report)
{
    ClientReport out;
    out.employer = ReportEmployer::fromJson(objectOf(report, "employer"));
    out.totalSeconds = numberOf(report, "total_seconds");
    out.totalEarnings = numberOf(report, "total_earnings");
    const Json& projects = listOf(report, "projects");
    // Taken before the filter, so a list holding only non-objects sets this while projects stays
    // empty.
    out.listsProjects = !projects.empty();
    for (const Json& project : projects)
        if (project.is_object())
            out.projects.push_back(ReportProject::fromJson(project));
    const Json& tasks = listOf(report, "tasks");
    out.tasks.reserve(tasks.size());
    for (const Json& task : tasks)
        if (task.is_object())
            out.tasks.push_back(ReportTask::fromJson(task));
    return out;
}

Report Report::fromJson(const Json& answer)
{
    Report out;
    out.totalSeconds = numberOf(answer, "total_seconds");
    out.totalEarnings = numberOf(answer, "total_earnings");
    const Json& reports = listOf(answer, "reports");
    out.clients.reserve(reports.size());
    for (const Json& report : reports)
        if (report.is_object())
            out.clients.push_back(ClientReport::fromJson(report));
    return out;
}

ReportLink ReportLink::fromJson(const Json& link)
{
    return {integerOf(link, "id"), integerOf(link, "employer_id"), textOf(link, "token"), textOf(link, "created_at")};
}

std::optional<NewReportLink> NewReportLink::fromJson(const Json& answer)
{
    const Json* urlPath = jsonread::field(answer, "url_path");
    const Json* password = jsonread::field(answer, "password");
    // Both fields must be texts; a password given as a number makes the whole link none rather
    // than a text of its digits.
    if (!urlPath || !urlPath->is_string() || !password || !password->is_string())
        return std::nullopt;
    return NewReportLink{textValue(*urlPath), textValue(*password)};
}

PublicReportTask PublicReportTask::fromJson(const Json& task)
{
    PublicReportTask out;
    out.id = integerOf(task, "id");
    out.number = integerOf(task, "number");
    out.projectCode = textOf(task, "project_code");
    out.title = textOf(task, "title");
    out.description = textOf(task, "description");
    out.urgency = numberOf(task, "urgency");
    out.totalSeconds = numberOf(task, "total_seconds");
    out.earnings = numberOf(task, "earnings");
    out.projectKey = keyOf(task, "project_uuid");
    const Json& entries = listOf(task, "entries");
    out.entries.reserve(entries.size());
    for (const Json& entry : entries)
        out.entries.push_back(ReportEntry::fromJson(entry));
    return out;
}

PublicReportProject PublicReportProject::fromJson(const Json& project)
{
    PublicReportProject out;
    out.code = textOf(project, "code");
    out.name = textOf(project, "name");
    out.color = textOf(project, "color");
    // A heading with a missing or null project_uuid gets hasProject false and the key "null". That
    // is the same key keyOf gives a task without a project, so such tasks land under this heading.
    out.hasProject = given(project, "project_uuid");
    out.projectKey = keyOf(project, "project_uuid");
    out.totalSeconds = numberOf(project, "total_seconds");
    out.totalEarnings = numberOf(project, "total_earnings");
    return out;
}

PublicReport PublicReport::fromJson(const Json& answer)
{
    PublicReport out;
    // Unlike in ClientReport, the employer stays empty unless the answer holds an object there.
    if (const Json* employer = jsonread::field(answer, "employer"); employer && employer->is_object())
        out.employer = ReportEmployer::fromJson(*employer);
    out.totalSeconds = numberOf(answer, "total_seconds");
    out.totalEarnings = numberOf(answer, "total_earnings");
    const Json& tasks = listOf(answer, "tasks");
    out.tasks.reserve(tasks.size());
    for (const Json& task : tasks)
        out.tasks.push_back(PublicReportTask::fromJson(task));
    for (const Json& project : listOf(answer, "projects"))
        out.projects.push_back(PublicReportProject::fromJson(project));
    return out;
}

} // namespace wb
