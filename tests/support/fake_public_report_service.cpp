/*
 * Serves a client's public report link: each request first takes any scripted failure, then linkOf
 * resolves the token, password and live client, then report or reject works out the answer, and
 * delivered adds the delay and passes it through the AnswerGate so holds can keep it back. report
 * asks FakeReportsService::reportOf for the owner's report of just that client, with paid tasks
 * included. It then drops rejected tasks and regroups the rest by project. reject checks the
 * comment and the task's visibility before FakeSyncService marks the task. m_mutex guards the
 * failure lists and the delay.
 */
#include "support/fake_public_report_service.h"

#include "support/fake_replies.h"

#include "support/fake_reports_service.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <utility>

namespace wb::test {

namespace {

using namespace replies;

// Measured with QString::size(), so this counts UTF-16 code units; a character outside the Basic
// Multilingual Plane uses two of the 2000.
constexpr int kMaxCommentLength = 2000;

// A path segment as the link holds it: percent-decoded, a "+" staying a "+".
std::string segmentText(const std::string& raw)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(raw)).toStdString();
}

// Exactly "yyyy-MM-dd" naming a real day.
std::optional<QDate> isoDay(const QString& text)
{
    // The length test keeps only the padded ten-character form such as "2024-03-09"; a day that
    // does not exist, such as "2024-02-30", fails isValid.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (text.size() != 10 || !date.isValid())
        return std::nullopt;
    return date;
}

std::string textOf(const Json& rec, const char* key)
{
    const Json value = field(rec, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

std::string encoded(const QString& text)
{
    return QUrl::toPercentEncoding(text).toStdString();
}

// Whether a task record is the work of this client (by uuid, else by server id).
bool ofClient(const Json& task, const Json& client)
{
    // A non-empty uuid decides alone: a task whose uuid differs from the client's is not the
    // client's, even when its "employer_id" matches.
    const Json uuid = field(task, "employer_uuid");
    if (uuid.is_string() && !uuid.get<std::string>().empty())
        return uuid == field(client, "uuid");
    const Json id = field(task, "employer_id");
    return id.is_number_integer() && id == field(client, "id");
}

} // namespace

FakePublicReportService::FakePublicReportService(FakeService& http, FakeSyncService& sync, FakeClientsService& clients)
    : m_sync(sync), m_clients(clients)
{
    // The <token> and <id> placeholders come back through FakeRequest::param in linkOf and reject.
    http.onPattern("GET", "/public/report/<token>", [this](const FakeRequest& r) { return onLoad(r); });
    http.onPattern("POST", "/public/report/<token>/tasks/<id>/reject",
                   [this](const FakeRequest& r) { return onReject(r); });
}

void FakePublicReportService::failLoads(int count, int status)
{
    std::lock_guard lock(m_mutex);
    // Appends `count` copies of `status`; scripted takes them from the front, one per request.
    m_failLoads.insert(m_failLoads.end(), count, status);
}

void FakePublicReportService::failRejects(int count, int status)
{
    std::lock_guard lock(m_mutex);
    m_failRejects.insert(m_failRejects.end(), count, status);
}

void FakePublicReportService::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void FakePublicReportService::holdNext(int count)
{
    m_answers.holdNext(count);
}

int FakePublicReportService::held() const
{
    return m_answers.held();
}

bool FakePublicReportService::release()
{
    return m_answers.release();
}

std::optional<FakeAnswer> FakePublicReportService::scripted(std::vector<int>& failures)
{
    std::lock_guard lock(m_mutex);
    if (failures.empty())
        return std::nullopt;
    // The oldest scripted status is used and removed. 429 reads "Too many attempts" and any other
    // status "Internal Server Error", so failLoads(1, 503) answers 503 with that text.
    const int status = failures.front();
    failures.erase(failures.begin());
    return detail(status, status == 429 ? "Too many attempts" : "Internal Server Error");
}

FakeAnswer FakePublicReportService::delivered(FakeAnswer answer)
{
    std::lock_guard lock(m_mutex);
    // Every answer gets the delay current at delivery, including scripted failures and refusals.
    answer.delay = m_delay;
    return m_answers.pass(std::move(answer));
}

std::variant<FakePublicReportService::Link, FakeAnswer> FakePublicReportService::linkOf(const FakeRequest& r) const
{
    // The link tokens are compared against the decoded segment, so "%41" in the path finds a token
    // holding "A".
    const std::string token = segmentText(r.param("token"));
    const auto links = m_clients.links();
    const auto it = std::find_if(links.begin(), links.end(),
                                 [&](const FakeClientsService::ReportLink& l) { return l.token == token; });
    if (it == links.end())
        return detail(404, "Not found");
    // Checked only after the token is found, so an unknown token answers 404 whatever password it
    // carries.
    if (!r.hasHeader("X-Report-Password") || !m_clients.passwordMatches(token, r.header("X-Report-Password")))
        return detail(401, "Wrong password");
    // The link needs a synced client with the link's server id and no "deleted_at"; a client that
    // was deleted or never synced gives 410.
    for (const auto& [uuid, employer] : m_sync.employers()) {
        if (field(employer, "id") == Json(it->employerId) && !present(employer, "deleted_at"))
            return Link{it->employerId, employer};
    }
    return detail(410, "This link has expired");
}

FakeAnswer FakePublicReportService::onLoad(const FakeRequest& r)
{
    // A scripted failure comes before linkOf, so even an unknown token gets the scripted status.
    // It still goes through delivered, so the delay and holds apply.
    if (auto failure = scripted(m_failLoads))
        return delivered(std::move(*failure));
    auto link = linkOf(r);
    if (auto* refused = std::get_if<FakeAnswer>(&link))
        return delivered(std::move(*refused));
    return delivered(report(std::get<Link>(link), r));
}

FakeAnswer FakePublicReportService::onReject(const FakeRequest& r)
{
    if (auto failure = scripted(m_failRejects))
        return delivered(std::move(*failure));
    auto link = linkOf(r);
    if (auto* refused = std::get_if<FakeAnswer>(&link))
        return delivered(std::move(*refused));
    return delivered(reject(std::get<Link>(link), r));
}

FakeAnswer FakePublicReportService::report(const Link& link, const FakeRequest& r) const
{
    const QUrlQuery query(QString::fromStdString(r.query));
    auto value = [&](const char* key) { return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); };
    const auto from = isoDay(value("from"));
    const auto to = isoDay(value("to"));
    if (!from || !to)
        return detail(400, "from and to must be dates as yyyy-MM-dd");
    if (*from > *to)
        return detail(400, "the period ends before it starts");
    // Example: from 2024-01-01 allows to up to 2025-12-31, because 2026-01-01 is not later than
    // from + 2 years = 2026-01-01. With to = 2026-01-01, the day after is 2026-01-02, which is
    // later, so the answer is 400.
    if (to->addDays(1) > from->addYears(2))
        return detail(400, "the period is longer than two years");

    // The decoded values are percent-encoded again for the owner's query. "employer_ids" narrows
    // it to the link's client, and "include_paid=true" keeps paid work.
    std::string owners = "from=" + encoded(value("from")) + "&to=" + encoded(value("to")) +
                         "&employer_ids=" + std::to_string(link.employerId) + "&include_paid=true";
    // "tz" is forwarded only when present. Any non-200 from reportOf, for example an unusable
    // zone, is returned unchanged by the check below.
    if (query.hasQueryItem(QStringLiteral("tz")))
        owners += "&tz=" + encoded(value("tz"));
    const FakeAnswer reported = FakeReportsService::reportOf(m_sync, owners);
    if (reported.status != 200)
        return reported;
    const Json ownersReport = parseJson(reported.body);

    const auto records = m_sync.tasks();
    const auto projects = m_sync.projects();
    struct ProjectTotal
    {
        std::int64_t seconds = 0;
        double earnings = 0;
    };
    std::map<std::string, ProjectTotal> byProject;
    std::optional<ProjectTotal> withoutProject;
    Json tasks = Json::array();
    std::int64_t totalSeconds = 0;
    double totalEarnings = 0;
    for (const Json& group : ownersReport.at("reports")) {
        for (const Json& reportedTask : group.at("tasks")) {
            // Tasks are matched to sync records by uuid. A task with no record, or one with
            // "rejected_at", is skipped and counts in no total.
            const auto rec = records.find(reportedTask.at("uuid").get<std::string>());
            if (rec == records.end() || present(rec->second, "rejected_at"))
                continue;
            const Json& task = rec->second;
            const std::int64_t seconds = reportedTask.at("total_seconds").get<std::int64_t>();
            const double earnings = reportedTask.at("earnings").get<double>();
            const Json projectUuid = field(task, "project_uuid");
            const bool hasProject = projectUuid.is_string() && !projectUuid.get<std::string>().empty();
            // The no-project bucket is created on first use, so its entry appears only when some
            // work has no project. A task whose project is unknown or deleted still adds to the
            // overall totals and is listed, but adds to no project.
            if (!hasProject) {
                if (!withoutProject)
                    withoutProject.emplace();
                withoutProject->seconds += seconds;
                withoutProject->earnings += earnings;
            } else if (const auto p = projects.find(projectUuid.get<std::string>());
                       p != projects.end() && !present(p->second, "deleted_at")) {
                byProject[p->first].seconds += seconds;
                byProject[p->first].earnings += earnings;
            }
            // Tasks keep the order of the groups and tasks in the owner's report.
            Json out = Json::object();
            out["id"] = field(task, "id");
            out["title"] = field(task, "title");
            out["number"] = field(task, "number");
            out["project_code"] = reportedTask.at("project_code");
            out["project_uuid"] = hasProject ? projectUuid : Json(nullptr);
            out["description"] = field(task, "description");
            out["urgency"] = field(task, "urgency");
            out["total_seconds"] = seconds;
            out["earnings"] = earnings;
            out["paid_at"] = field(task, "paid_at");
            // Always null here, because rejected tasks were skipped above.
            out["rejected_at"] = nullptr;
            out["entries"] = reportedTask.at("entries");
            tasks.push_back(std::move(out));
            totalSeconds += seconds;
            totalEarnings += earnings;
        }
    }

    // byProject iterates in uuid order. stable_sort by name keeps that uuid order for equal names,
    // and a project whose "name" is not text sorts as "" ahead of the rest.
    std::vector<std::pair<std::string, ProjectTotal>> shown(byProject.begin(), byProject.end());
    std::stable_sort(shown.begin(), shown.end(), [&](const auto& a, const auto& b) {
        return textOf(projects.at(a.first), "name") < textOf(projects.at(b.first), "name");
    });
    Json projectList = Json::array();
    for (const auto& [uuid, total] : shown) {
        const Json& p = projects.at(uuid);
        projectList.push_back(Json::object({{"project_uuid", uuid},
                                            {"code", field(p, "code")},
                                            {"name", field(p, "name")},
                                            {"color", field(p, "color")},
                                            {"total_seconds", total.seconds},
                                            {"total_earnings", cents(total.earnings)}}));
    }
    // The no-project entry always comes last, after the name-sorted projects.
    if (withoutProject) {
        projectList.push_back(Json::object({{"project_uuid", nullptr},
                                            {"code", nullptr},
                                            {"name", ""},
                                            {"color", nullptr},
                                            {"total_seconds", withoutProject->seconds},
                                            {"total_earnings", cents(withoutProject->earnings)}}));
    }

    Json answer = Json::object();
    answer["employer"] = Json::object({{"name", field(link.employer, "name")},
                                       {"color", field(link.employer, "color")},
                                       {"hourly_rate", field(link.employer, "hourly_rate")}});
    // "from" and "to" are echoed as the decoded query text, which isoDay has already limited to
    // the ten-character form.
    answer["from"] = value("from").toStdString();
    answer["to"] = value("to").toStdString();
    answer["total_seconds"] = totalSeconds;
    answer["total_earnings"] = cents(totalEarnings);
    answer["projects"] = std::move(projectList);
    answer["tasks"] = std::move(tasks);
    return FakeAnswer::json(answer);
}

FakeAnswer FakePublicReportService::reject(const Link& link, const FakeRequest& r)
{
    // Parsing without exceptions: invalid JSON yields a non-object, so the comment is null and the
    // answer is 422.
    const Json body = Json::parse(r.body, nullptr, false);
    const Json comment = body.is_object() ? field(body, "comment") : Json(nullptr);
    if (!comment.is_string())
        return detail(422, "comment must be text");
    const QString text = QString::fromStdString(comment.get<std::string>());
    // The comment is checked before the task, so a bad comment answers 422 even for an id that is
    // not visible.
    if (text.trimmed().isEmpty() || text.size() > kMaxCommentLength)
        return detail(422, "the comment must hold 1 to 2000 characters");

    const auto id = idOf(r.param("id"));
    const auto records = m_sync.tasks();
    // The task must have this server id, no "deleted_at", and belong to the link's client, so a
    // link cannot reach another client's tasks. If idOf gives no id, this stays false and the
    // answer is 404.
    const bool visible =
        id && std::any_of(records.begin(), records.end(), [&](const auto& entry) {
            const Json& task = entry.second;
            return field(task, "id") == Json(*id) && !present(task, "deleted_at") && ofClient(task, link.employer);
        });
    if (!visible)
        return detail(404, "Not found");
    // A paid or already rejected task answers 409, and FakeSyncService leaves it unchanged.
    switch (m_sync.reject(*id, comment.get<std::string>())) {
    case FakeSyncService::RejectOutcome::missing:
        return detail(404, "Not found");
    case FakeSyncService::RejectOutcome::conflict:
        return detail(409, "The task is paid or already returned");
    case FakeSyncService::RejectOutcome::rejected:
        break;
    }
    // The tasks are read again after the rejection to return the "rejected_at" the sync service
    // just set. If the record is no longer there, the answer is 404.
    for (const auto& [uuid, task] : m_sync.tasks()) {
        if (field(task, "id") == Json(*id))
            return FakeAnswer::json(Json::object({{"id", *id}, {"rejected_at", field(task, "rejected_at")}}));
    }
    return detail(404, "Not found");
}

} // namespace wb::test
