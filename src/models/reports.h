#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The server's reports as the screens read them: the report of a period with its clients, their projects, tasks
// and entries; the public report links; the public report a link opens. Every record is read once from the
// answer by the lenient rules of models/json_read: a field of another kind, or a number out of range, reads as
// missing and nothing throws for a field.
namespace wb {

// One time entry of a reported task. Its times are the texts as they came (ISO-8601 from the server).
struct ReportEntry
{
    QString start;
    QString end;
    std::optional<double> seconds;

    static ReportEntry fromJson(const Json& entry);
};

// A task of a client's report.
struct ReportTask
{
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> number;
    QString projectCode;
    QString title;
    // "paid_at" is given (any value but null).
    bool paid = false;
    std::optional<double> totalSeconds;
    std::optional<double> earnings;
    // The entries that are objects, in the answer's order.
    std::vector<ReportEntry> entries;

    static ReportTask fromJson(const Json& task);
};

// A project's figures in a client's report.
struct ReportProject
{
    QString code;
    QString name;
    QString color;
    std::optional<double> totalSeconds;
    std::optional<double> totalEarnings;

    static ReportProject fromJson(const Json& project);
};

// The client a report is of.
struct ReportEmployer
{
    QString name;
    QString color;
    std::optional<double> hourlyRate;

    static ReportEmployer fromJson(const Json& employer);
};

// One client's part of the report of a period.
struct ClientReport
{
    // All fields missing when the answer gave no object.
    ReportEmployer employer;
    std::optional<double> totalSeconds;
    std::optional<double> totalEarnings;
    // The projects and tasks that are objects, in the answer's order.
    std::vector<ReportProject> projects;
    std::vector<ReportTask> tasks;
    // The answer's list of projects had any element, an object or not.
    bool listsProjects = false;

    static ClientReport fromJson(const Json& report);
};

// The report of a period (GET "/reports"): the totals and the clients that are objects, in the answer's order.
struct Report
{
    std::optional<double> totalSeconds;
    std::optional<double> totalEarnings;
    std::vector<ClientReport> clients;

    static Report fromJson(const Json& answer);
};

// A public report link of a client, as the list of links gives it (never with its password).
struct ReportLink
{
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> employerId;
    QString token;
    QString createdAt;

    static ReportLink fromJson(const Json& link);
};

// A link just made: the path of its public page and its password, both texts; none when either is missing.
struct NewReportLink
{
    QString urlPath;
    QString password;

    static std::optional<NewReportLink> fromJson(const Json& answer);
};

// A task of the public report.
struct PublicReportTask
{
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> number;
    QString projectCode;
    QString title;
    // The whole text; a screen cuts what it shows.
    QString description;
    std::optional<double> urgency;
    std::optional<double> totalSeconds;
    std::optional<double> earnings;
    // "project_uuid" as JSON writes it ("null" when missing): the task goes under the project with the same one.
    QString projectKey;
    // Every element of the list of entries, in the answer's order (one that is no object has every field missing).
    std::vector<ReportEntry> entries;

    static PublicReportTask fromJson(const Json& task);
};

// A project heading of the public report.
struct PublicReportProject
{
    QString code;
    QString name;
    QString color;
    // "project_uuid" is given and not null: the heading of a project rather than of the tasks without one.
    bool hasProject = false;
    QString projectKey;
    std::optional<double> totalSeconds;
    std::optional<double> totalEarnings;

    static PublicReportProject fromJson(const Json& project);
};

// The public report a link opens (GET "/public/report/<code>").
struct PublicReport
{
    // None when the answer gave no object.
    std::optional<ReportEmployer> employer;
    std::optional<double> totalSeconds;
    std::optional<double> totalEarnings;
    // Every element of the answer's lists, in its order (an element that is no object has every field missing).
    std::vector<PublicReportTask> tasks;
    std::vector<PublicReportProject> projects;

    static PublicReport fromJson(const Json& answer);
};

} // namespace wb
