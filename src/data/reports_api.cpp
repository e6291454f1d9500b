/*
 * Wraps the report endpoints: totals per client, marking tasks paid, share links and the public
 * report opened with a link's code and password. Most calls go through Api::call and check the
 * answer's shape before reading it. The report itself is the exception: fetchReports takes the raw
 * bytes through Api::fetch, and readReports parses them member by member, so getReports is those
 * two in order. Public calls send the password in a header and refuse codes made only of dots
 * before the path is built.
 */
#include "data/reports_api.h"

#include "models/errors.h"
#include "models/json_read.h"

#include <QUtf8StringView>

#include <string>
#include <string_view>

namespace wb {
namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kDelete = QStringLiteral("DELETE");

// The password travels in this header, never in the path or the query.
ApiHeaders reportPassword(const QString& password)
{
    return {{QStringLiteral("X-Report-Password"), password}};
}

// The network layer reads "." and ".." (escaped or not) as the path's own dot segments and would send the call
// to another endpoint, so such a code cannot be one path segment. No report link has one: it is not found.
void requireOneSegment(const QString& code)
{
    // A 404 here makes such a code fail the same way as a link the server does not know.
    if (code == QLatin1String(".") || code == QLatin1String(".."))
        throw ApiException(404, QStringLiteral("A report code of dots cannot be sent"));
}

} // namespace

QCoro::Task<Report> ReportsApi::getReports(ReportFilter filter)
{
    auto fetching = fetchReports(std::move(filter));
    const QByteArray raw = co_await fetching;
    co_return readReports(raw);
}

Report ReportsApi::readReports(const QByteArray& raw)
{
    // Each client's part is read into its record as soon as it is parsed and then let go, so the answer is never
    // held whole as JSON: building and freeing a tree of megabytes would cost more than reading the records.
    Report out;
    // As in the answer read whole, the last of two equal keys wins.
    const auto readValue = [&out](const std::string& key, const Json& value) {
        // A second "reports" member clears the clients read from the first, so only the last list
        // counts.
        if (key == "reports")
            out.clients.clear();
        else if (key == "total_seconds")
            out.totalSeconds = numberValue(value);
        else if (key == "total_earnings")
            out.totalEarnings = numberValue(value);
    };
    const JsonMembers members{
        .onList =
            [&](const std::string& key, std::size_t count) {
                // onList fires when a list starts, so a repeated "reports" is cleared before its
                // items arrive. A list under another key passes an empty array as that key's
                // latest value.
                readValue(key, Json::array());
                // The list's length is known at its start: three items reserve room for three
                // clients, so the vector grows once.
                if (key == "reports")
                    out.clients.reserve(count);
            },
        .onItem =
            [&](const std::string& key, Json&& item) {
                // Items that are not objects, and items of other lists, are skipped.
                if (key == "reports" && item.is_object())
                    out.clients.push_back(ClientReport::fromJson(item));
            },
        .onValue = [&](const std::string& key, Json&& value) { readValue(key, value); },
    };
    apiwire::streamAnswerMembers(raw, members, "reports");
    return out;
}

QCoro::Task<QByteArray> ReportsApi::fetchReports(ReportFilter filter)
{
    ApiQuery query;
    // include_paid is sent only when it is set.
    if (filter.includePaid)
        query.append({QStringLiteral("include_paid"), QStringLiteral("true")});
    if (!filter.employerIds.empty()) {
        QStringList ids;
        for (const std::int64_t id : filter.employerIds)
            ids.append(QString::number(id));
        // Ids are joined with commas: ids 4 and 17 give "4,17".
        query.append({QStringLiteral("employer_ids"), ids.join(QLatin1Char(','))});
    }
    if (!filter.projectUuids.isEmpty())
        query.append({QStringLiteral("project_uuids"), filter.projectUuids.join(QLatin1Char(','))});
    query.append({QStringLiteral("from"), apiwire::isoDate(filter.from)});
    query.append({QStringLiteral("to"), apiwire::isoDate(filter.to)});
    query.append({QStringLiteral("tz"), QString::number(apiwire::localUtcOffsetMinutes())});
    // fetch returns the body as bytes rather than parsed JSON, so readReports can read it member
    // by member.
    auto pending = m_api.fetch(kGet, QStringLiteral("/reports"), {.query = std::move(query)});
    co_return co_await std::move(pending);
}

QCoro::Task<std::int64_t> ReportsApi::markTasksPaid(std::vector<std::int64_t> ids, bool paid)
{
    // One flag applies to every listed task.
    Json body = Json::object({{"task_ids", ids}, {"paid", paid}});
    auto pending = m_api.call(kPost, QStringLiteral("/reports/paid"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    const Json result = apiwire::requireObject(std::move(answer), "reports/paid");
    // An answer without "updated" counts as 0 tasks changed.
    co_return jsonread::optTruncated(result, "updated").value_or(0);
}

QCoro::Task<std::vector<ReportLink>> ReportsApi::getReportLinks()
{
    auto pending = m_api.call(kGet, QStringLiteral("/report-links"));
    auto answer = co_await std::move(pending);
    const Json list = apiwire::requireObjectList(std::move(answer), "report-links");
    std::vector<ReportLink> links;
    links.reserve(list.size());
    for (const Json& link : list)
        links.push_back(ReportLink::fromJson(link));
    co_return links;
}

QCoro::Task<NewReportLink> ReportsApi::createReportLink(std::int64_t employerId)
{
    auto pending = m_api.call(kPost, QStringLiteral("/report-links"),
                              {.body = Json::object({{"employer_id", employerId}, {"label", std::string()}})});
    auto answer = co_await std::move(pending);
    std::optional<NewReportLink> made =
        NewReportLink::fromJson(apiwire::requireObject(std::move(answer), "report-links"));
    // fromJson gives nothing when "url_path" or "password" is missing.
    if (!made)
        throw TypeError("report-links: the answer lacks \"url_path\" or \"password\"");
    co_return std::move(*made);
}

QCoro::Task<> ReportsApi::deleteReportLink(std::int64_t id)
{
    auto pending = m_api.call(kDelete, QStringLiteral("/report-links/") + QString::number(id));
    co_await std::move(pending);
}

QCoro::Task<QString> ReportsApi::regenerateReportLinkPassword(std::int64_t id)
{
    auto pending = m_api.call(kPost, QStringLiteral("/report-links/") + QString::number(id) +
                                         QStringLiteral("/regenerate-password"));
    auto answer = co_await std::move(pending);
    const Json result = apiwire::requireObject(std::move(answer), "report-links/regenerate-password");
    const Json* password = jsonread::field(result, "password");
    // A password that is missing or is not a string fails as a type error, not as an empty
    // password.
    if (!password || !password->is_string())
        throw TypeError("report-links/regenerate-password: the answer lacks \"password\"");
    co_return textValue(*password);
}

QCoro::Task<PublicReport> ReportsApi::publicReport(QString code, QString password, QDate from, QDate to)
{
    // The dot check comes before pathComponent escapes the code into the path.
    requireOneSegment(code);
    ApiQuery query{{QStringLiteral("from"), apiwire::isoDate(from)},
                   {QStringLiteral("to"), apiwire::isoDate(to)},
                   {QStringLiteral("tz"), QString::number(apiwire::localUtcOffsetMinutes())}};
    auto pending = m_api.call(kGet, QStringLiteral("/public/report/") + apiwire::pathComponent(code),
                              {.query = std::move(query), .headers = reportPassword(password)});
    auto answer = co_await std::move(pending);
    co_return PublicReport::fromJson(apiwire::requireObject(std::move(answer), "public/report"));
}

QCoro::Task<> ReportsApi::rejectPublicTask(QString code, QString password, std::int64_t id, QString comment)
{
    requireOneSegment(code);
    Json body = Json::object({{"comment", toStd(comment)}});
    // Code "ab" and id 5 give "/public/report/ab/tasks/5/reject".
    const QString path = QStringLiteral("/public/report/") + apiwire::pathComponent(code) + QStringLiteral("/tasks/") +
                         QString::number(id) + QStringLiteral("/reject");
    auto pending = m_api.call(kPost, path, {.body = std::move(body), .headers = reportPassword(password)});
    co_await std::move(pending);
}

} // namespace wb
