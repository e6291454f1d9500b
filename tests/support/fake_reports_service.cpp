/*
 * Answers the report and paid-mark routes of a FakeService from whatever a FakeSyncService holds
 * at the moment of each request. onReports and onPaid first check the bearer token. They then
 * take, under m_mutex, one pending forced failure and the current delay, so a test can change
 * these while the server thread answers. reportOf checks the query, keeps the finished, billable
 * tasks that have time entries inside the period, groups them by client and project, and prices
 * them with the app's own money function. Loads then pass through m_loads so a test can hold them,
 * while paid marks go straight to FakeSyncService::setPaid.
 */
#include "support/fake_reports_service.h"

#include "support/fake_replies.h"

#include "models/instant.h"
#include "models/records.h"
#include "models/task_values.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace wb::test {

namespace {

using namespace replies;

// Used by midnight to turn a count of days since 1970-01-01 into seconds.
constexpr std::int64_t kSecondsPerDay = 86400;
// Real zones lie within UTC-12 and UTC+14; a day either way is a generous bound for a stand-in.
std::vector<std::string> split(const std::string& text)
{
    // Splits at every comma and keeps empty pieces: "1,,2" gives "1", "", "2", and "a," gives "a"
    // and "". The loop runs once more when pos reaches the size, so an empty text gives one empty
    // piece.
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            comma = text.size();
        out.push_back(text.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return out;
}

// Exactly "yyyy-MM-dd" naming a real day.
std::optional<QDate> isoDay(const std::string& text)
{
    // The shape is checked first so std::stoi below only ever sees digits; QDate then rejects days
    // that do not exist, such as 2023-02-30.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const QDate date(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2)));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// 00:00 of a day in a zone `tz` minutes east of UTC.
Instant midnight(const QDate& day, std::int64_t tz)
{
    // Example: 1970-01-02 with tz 60 gives days 1, so (86400 - 3600) seconds, which is 23:00 UTC
    // of 1 January, midnight in a zone one hour east.
    const std::int64_t days = day.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return Instant::fromMicros((days * kSecondsPerDay - tz * 60) * 1000000);
}

// A plain-sentence 400 in the service's error shape; callers return it at once, so the first
// failing check decides the message.
FakeAnswer badRequest(const std::string& why)
{
    return FakeAnswer::json(Json::object({{"detail", why}}), 400);
}

// The money of tracked seconds, priced as the app prices them.
double earningsOf(double seconds, double hourlyRate, double urgency)
{
    // Only urgency and the hourly rate are set, so taskvalues::money sees the default values of
    // everything else; each task is rounded to cents before any sum.
    Task task;
    task.urgency = urgency;
    Employer client;
    client.hourlyRate = hourlyRate;
    return cents(taskvalues::money(task, client, seconds));
}

} // namespace

// Both handlers capture this, so the object must outlive every request the FakeService can still
// send to these routes.
FakeReportsService::FakeReportsService(FakeService& http, FakeSyncService& sync, std::string token)
    : m_sync(sync), m_token(std::move(token))
{
    http.on("GET", "/reports", [this](const FakeRequest& r) { return onReports(r); });
    http.on("POST", "/reports/paid", [this](const FakeRequest& r) { return onPaid(r); });
}

void FakeReportsService::setTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

void FakeReportsService::failLoads(int count)
{
    std::lock_guard lock(m_mutex);
    // Counts add up: two calls of failLoads(1) fail the next two loads.
    m_failLoads += count;
}

void FakeReportsService::failPaidMarks(int count)
{
    std::lock_guard lock(m_mutex);
    m_failPaid += count;
}

void FakeReportsService::setDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void FakeReportsService::holdLoads(int count)
{
    m_loads.holdNext(count);
}

int FakeReportsService::heldLoads() const
{
    return m_loads.held();
}

bool FakeReportsService::releaseLoad()
{
    return m_loads.release();
}

bool FakeReportsService::authorised(const FakeRequest& r) const
{
    // The check is copied under the lock and called outside it, so a slow check never holds
    // m_mutex.
    std::function<bool(const std::string&)> check;
    {
        std::lock_guard lock(m_mutex);
        check = m_tokenCheck;
    }
    return bearerAccepted(r, m_token, check);
}

FakeAnswer FakeReportsService::onReports(const FakeRequest& r)
{
    // A rejected token answers 401 at once: it uses up no forced failure and waits no delay.
    if (!authorised(r))
        return FakeAnswer::json(Json::object({{"detail", "unauthorised"}}), 401);
    bool fail = false;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(m_mutex);
        if (m_failLoads > 0) {
            --m_failLoads;
            fail = true;
        }
        delay = m_delay;
    }
    // A forced failure answers HTML, not JSON, and skips m_loads, so it is never held.
    if (fail) {
        FakeAnswer answer = FakeAnswer::text(500, "<html>Internal Server Error</html>", "text/html");
        answer.delay = delay;
        return answer;
    }
    // A report and a 400 from reportOf both go through m_loads, so a held load can also be a
    // rejected query.
    FakeAnswer answer = reportOf(m_sync, r.query);
    answer.delay = delay;
    return m_loads.pass(std::move(answer));
}

// The report of a valid query, or the 400 answer of one that is not.
FakeAnswer FakeReportsService::reportOf(const FakeSyncService& sync, const std::string& query)
{
    const auto params = queryParams(query);
    // Tells a missing key from an empty value; queryParams keeps the first value of a repeated
    // key.
    auto param = [&](const char* key) -> std::optional<std::string> {
        const auto it = params.find(key);
        return it == params.end() ? std::nullopt : std::optional(it->second);
    };

    const auto fromText = param("from"), toText = param("to");
    const auto from = fromText ? isoDay(*fromText) : std::nullopt;
    const auto to = toText ? isoDay(*toText) : std::nullopt;
    // A missing from or to and a malformed one get the same answer.
    if (!from || !to)
        return badRequest("from and to must be dates as yyyy-MM-dd");
    // from equal to to is allowed and covers one day.
    if (*from > *to)
        return badRequest("the period ends before it starts");
    std::int64_t tz = 0;
    if (const auto tzText = param("tz")) {
        const auto minutes = integer(*tzText);
        // Accepts -1440 to 1440; "+60" fails because std::from_chars takes no plus sign.
        if (!minutes || std::llabs(*minutes) > kMaxZoneMinutes)
            return badRequest("tz must be whole minutes east of UTC");
        tz = *minutes;
    }
    std::set<std::int64_t> clientIds;
    // An empty employer_ids means no filter, but any empty piece, as in "3,,4" or "3,", fails
    // integer and rejects the whole query.
    if (const auto ids = param("employer_ids"); ids && !ids->empty()) {
        for (const std::string& piece : split(*ids)) {
            const auto id = integer(piece);
            if (!id)
                return badRequest("employer_ids must be integers joined by commas");
            clientIds.insert(*id);
        }
    }
    std::set<std::string> projectUuids;
    // Unlike employer_ids, empty pieces are skipped here, so "," alone also means no filter.
    if (const auto uuids = param("project_uuids"); uuids && !uuids->empty()) {
        for (const std::string& piece : split(*uuids))
            if (!piece.empty())
                projectUuids.insert(piece);
    }
    // Only the exact text "true" includes paid tasks; "1" or "True" do not.
    const bool includePaid = param("include_paid") == std::optional<std::string>("true");
    const Instant start = midnight(*from, tz);
    // end is 00:00 of the day after to, so a one-day period spans 24 hours of the caller's zone.
    const Instant end = midnight(to->addDays(1), tz);

    // These are locals, and the pointers kept below point into them, so they must live until the
    // answer is built.
    const auto tasks = sync.tasks();
    const auto clients = sync.employers();
    const auto projects = sync.projects();
    const auto entries = sync.timeEntries();

    // Prefers employer_uuid. Only a task without one is matched by employer_id, and then every
    // client is compared, so the last client in uuid order with an equal id wins. A deleted client
    // counts as none.
    auto liveClient = [&](const Json& task) -> const Json* {
        const std::string uuid = text(task, "employer_uuid");
        const Json* found = nullptr;
        if (!uuid.empty()) {
            if (const auto it = clients.find(uuid); it != clients.end())
                found = &it->second;
        } else if (const Json id = field(task, "employer_id"); id.is_number_integer()) {
            for (const auto& [u, c] : clients)
                if (field(c, "id") == id)
                    found = &c;
        }
        return found && !present(*found, "deleted_at") ? found : nullptr;
    };

    struct ReportTask
    {
        // number orders the tasks within a client; json is the finished task object, moved into
        // the answer later.
        std::optional<std::int64_t> number;
        std::string uuid;
        Json json;
    };
    struct ProjectTotal
    {
        const Json* project = nullptr;
        std::int64_t seconds = 0;
        double earnings = 0;
    };
    struct ClientReport
    {
        const Json* client = nullptr;
        std::int64_t seconds = 0;
        double earnings = 0;
        std::map<std::string, ProjectTotal> projects;
        std::vector<ReportTask> tasks;
    };
    // Keyed by client uuid, so all tasks of one client gather in one group whatever order they
    // come in.
    std::map<std::string, ClientReport> byClient;

    for (const auto& [uuid, task] : tasks) {
        if (present(task, "deleted_at"))
            continue;
        // Finished means status "done", or archived whatever the status.
        if (text(task, "status") != "done" && !present(task, "archived_at"))
            continue;
        if (present(task, "paid_at") && !includePaid)
            continue;
        const Json* client = liveClient(task);
        if (!client)
            continue;
        const Json clientId = field(*client, "id");
        // With an employer_ids filter, a client without an integer id never matches.
        if (!clientIds.empty() && (!clientId.is_number_integer() || !clientIds.count(clientId.get<std::int64_t>())))
            continue;
        const std::string projectUuid = text(task, "project_uuid");
        if (!projectUuids.empty() && !projectUuids.count(projectUuid))
            continue;

        Json lines = Json::array();
        std::int64_t seconds = 0;
        if (const auto it = entries.find(uuid); it != entries.end()) {
            for (const auto& e : it->second) {
                // An entry counts by its start alone: one that starts before start is left out
                // even if it runs into the period.
                if (e.start < start || e.start >= end)
                    continue;
                const std::int64_t s = wholeSecondsBetween(e.start, e.end);
                seconds += s;
                lines.push_back(Json::object({{"start", e.start.toText().toStdString()},
                                              {"end", e.end.toText().toStdString()},
                                              {"seconds", s}}));
            }
        }
        // A task with no entry in the period adds nothing, not a zero line.
        if (lines.empty())
            continue;

        const Json* project = nullptr;
        // A deleted project gives no pill and no code, and the task's own project_code is used
        // instead.
        if (const auto it = projects.find(projectUuid); it != projects.end() && !present(it->second, "deleted_at"))
            project = &it->second;
        std::string code = project ? text(*project, "code") : std::string();
        if (code.empty())
            code = text(task, "project_code");

        // Urgency defaults to 1.0 and the rate to 0.0 when missing or not numeric, so a client
        // without a rate earns 0.
        const double earnings =
            earningsOf(static_cast<double>(seconds), number(*client, "hourly_rate", 0.0), number(task, "urgency", 1.0));
        Json out = Json::object();
        out["id"] = field(task, "id");
        out["uuid"] = uuid;
        out["title"] = field(task, "title");
        out["number"] = field(task, "number");
        out["project_code"] = code.empty() ? Json(nullptr) : Json(code);
        out["paid_at"] = field(task, "paid_at");
        out["total_seconds"] = seconds;
        out["earnings"] = earnings;
        out["entries"] = std::move(lines);

        // Group and project sums add per-task amounts that are already in cents; they are rounded
        // again only when written out.
        ClientReport& group = byClient[text(*client, "uuid")];
        group.client = client;
        group.seconds += seconds;
        group.earnings += earnings;
        // A task whose project is missing or deleted still counts in its client's totals but in no
        // pill.
        if (project) {
            ProjectTotal& total = group.projects[projectUuid];
            total.project = project;
            total.seconds += seconds;
            total.earnings += earnings;
        }
        const Json n = field(task, "number");
        group.tasks.push_back(
            {n.is_number() ? std::optional(n.get<std::int64_t>()) : std::nullopt, uuid, std::move(out)});
    }

    std::vector<ClientReport*> ordered;
    for (auto& [uuid, group] : byClient)
        ordered.push_back(&group);
    // stable_sort keeps the map's uuid order among clients with equal names, so the order repeats
    // from run to run.
    std::stable_sort(ordered.begin(), ordered.end(), [](const ClientReport* a, const ClientReport* b) {
        return text(*a->client, "name") < text(*b->client, "name");
    });

    Json reports = Json::array();
    std::int64_t totalSeconds = 0;
    double totalEarnings = 0;
    for (ClientReport* group : ordered) {
        std::vector<const ProjectTotal*> pills;
        for (const auto& [uuid, total] : group->projects)
            pills.push_back(&total);
        // Ties in project name likewise keep the uuid order of group->projects.
        std::stable_sort(pills.begin(), pills.end(), [](const ProjectTotal* a, const ProjectTotal* b) {
            return text(*a->project, "name") < text(*b->project, "name");
        });
        Json projectList = Json::array();
        for (const ProjectTotal* p : pills) {
            projectList.push_back(Json::object({{"uuid", field(*p->project, "uuid")},
                                                {"code", field(*p->project, "code")},
                                                {"name", field(*p->project, "name")},
                                                {"color", field(*p->project, "color")},
                                                {"total_seconds", p->seconds},
                                                {"total_earnings", cents(p->earnings)}}));
        }
        // Tasks without a number come last; the uuid keeps the order stable among equals.
        std::sort(group->tasks.begin(), group->tasks.end(), [](const ReportTask& a, const ReportTask& b) {
            // Example: numbers 3, none, 1 come out as 1, 3, none.
            if (a.number.has_value() != b.number.has_value())
                return a.number.has_value();
            if (a.number != b.number)
                return *a.number < *b.number;
            return a.uuid < b.uuid;
        });
        Json taskList = Json::array();
        // Moves each task's JSON out; group->tasks is not read again afterwards.
        for (ReportTask& t : group->tasks)
            taskList.push_back(std::move(t.json));

        Json entry = Json::object();
        entry["employer"] = Json::object({{"id", field(*group->client, "id")},
                                          {"name", field(*group->client, "name")},
                                          {"color", field(*group->client, "color")}});
        entry["total_seconds"] = group->seconds;
        entry["total_earnings"] = cents(group->earnings);
        entry["projects"] = std::move(projectList);
        entry["tasks"] = std::move(taskList);
        reports.push_back(std::move(entry));
        totalSeconds += group->seconds;
        totalEarnings += group->earnings;
    }

    Json answer = Json::object();
    answer["total_seconds"] = totalSeconds;
    // The grand total rounds the sum of the unrounded client sums, not the shown client totals.
    answer["total_earnings"] = cents(totalEarnings);
    answer["reports"] = std::move(reports);
    return FakeAnswer::json(answer);
}

FakeAnswer FakeReportsService::onPaid(const FakeRequest& r)
{
    if (!authorised(r))
        return FakeAnswer::json(Json::object({{"detail", "unauthorised"}}), 401);
    bool fail = false;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(m_mutex);
        if (m_failPaid > 0) {
            --m_failPaid;
            fail = true;
        }
        delay = m_delay;
    }
    FakeAnswer answer;
    // The body is parsed before the failure check, but a forced failure wins over any body and
    // changes no mark.
    const Json body = parseJson(r.body);
    // A body that is not a JSON object gives null for both fields, and so a 400.
    const Json ids = body.is_object() ? field(body, "task_ids") : Json(nullptr);
    const Json paid = body.is_object() ? field(body, "paid") : Json(nullptr);
    if (fail) {
        answer = FakeAnswer::text(500, "<html>Internal Server Error</html>", "text/html");
    } else if (!ids.is_array() || !paid.is_boolean() ||
               !std::all_of(ids.begin(), ids.end(), [](const Json& id) { return id.is_number_integer(); })) {
        // Every id must be an integer; an empty list passes the check and reaches setPaid.
        answer = badRequest("task_ids must be a list of task ids and paid a boolean");
    } else {
        std::vector<std::int64_t> taskIds;
        for (const Json& id : ids)
            taskIds.push_back(id.get<std::int64_t>());
        // "updated" carries whatever setPaid returns.
        answer = FakeAnswer::json(Json::object({{"updated", m_sync.setPaid(taskIds, paid.get<bool>())}}));
    }
    // Every answer here, 400 and 500 included, waits the delay, and none is held.
    answer.delay = delay;
    return answer;
}

} // namespace wb::test
