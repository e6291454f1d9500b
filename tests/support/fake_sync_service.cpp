/*
 * Keeps an in-memory server store of tasks, employers and projects keyed by uuid and serves the
 * health, push, pull and event-stream routes that the constructor registers on the FakeService. A
 * push runs each op through applyOp with m_mutex held; applyOp skips (client id, seq) pairs it has
 * seen, creates or changes the record, bumps its version and update time through touch, and closes
 * running time segments into m_entries. The queued faults and the push status decide whether ops
 * are applied and how the answer is spoiled. After the lock is released, announce writes a sync
 * event to every stream in m_streams that is still alive. Test helpers read copies of the store or
 * write into it under the same mutex.
 */
#include "support/fake_sync_service.h"

#include "models/clock.h"
#include "models/instant.h"

#include <algorithm>

namespace wb::test {

namespace {

// Goes through wb::Clock, so FakeClock in a test sets every time this store writes.
std::string nowText()
{
    return Clock::now().toText().toStdString();
}

Instant timeOf(const Json& v)
{
    return Instant::parseServer(QString::fromStdString(v.get<std::string>()));
}

// Closes a running segment up to `at`, as the server's timer bookkeeping does, and keeps it as a time entry.
void closeSegment(Json& task, const Json& at, std::vector<FakeSyncService::TimeEntry>& entries)
{
    // A task with no open segment has nothing to close, and its total stays as it is.
    if (task["active_since"].is_null())
        return;
    const Instant start = timeOf(task["active_since"]);
    const Instant end = timeOf(at);
    const std::int64_t secs = wholeSecondsBetween(start, end);
    // A segment under one whole second, as wholeSecondsBetween counts it, adds neither seconds nor
    // an entry, but it is still closed below.
    if (secs > 0) {
        task["total_seconds"] = task["total_seconds"].get<double>() + static_cast<double>(secs);
        entries.push_back({start, end});
    }
    // Cleared even when nothing was added, so a later stop or restart cannot count the same span
    // twice.
    task["active_since"] = nullptr;
}

} // namespace

FakeSyncService::FakeSyncService(FakeService& http, std::string token) : m_http(http), m_token(std::move(token))
{
    m_http.on("GET", "/health", [this](const FakeRequest&) {
        // Read under the lock because setHealthy may change the flag from the test thread while
        // the service answers on its own.
        std::lock_guard lock(m_mutex);
        return m_healthy ? FakeAnswer::json(Json::object({{"status", "ok"}})) : FakeAnswer::text(503, "down");
    });
    m_http.on("POST", "/sync", [this](const FakeRequest& r) { return onSync(r); });
    m_http.on("GET", "/sync/pull", [this](const FakeRequest& r) { return onPull(r); });
    m_http.on("GET", "/sync/events", [this](const FakeRequest& r) { return onEvents(r); });
}

void FakeSyncService::setTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

// Copies the check under the lock and calls bearerAccepted outside it, so the check never runs
// with m_mutex held.
bool FakeSyncService::authorised(const FakeRequest& r) const
{
    std::function<bool(const std::string&)> check;
    {
        std::lock_guard lock(m_mutex);
        check = m_tokenCheck;
    }
    return bearerAccepted(r, m_token, check);
}

void FakeSyncService::failPushes(PushFault fault, int count)
{
    std::lock_guard lock(m_mutex);
    // Appends `count` copies; onSync takes one per push from the front, so faults from several
    // calls run in the order they were queued. A count of zero or less queues nothing.
    for (int i = 0; i < count; ++i)
        m_faults.push_back(fault);
}

void FakeSyncService::setPushStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_pushStatus = status;
}

void FakeSyncService::setHealthy(bool healthy)
{
    std::lock_guard lock(m_mutex);
    m_healthy = healthy;
}

void FakeSyncService::setPullStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_pullStatus = status;
}

Json& FakeSyncService::touch(Json& record)
{
    // A record without "v" starts from 0, so a record created in applyOp (v 0) leaves touch with v
    // 1. The new "updated_at" is what the "since" filter in onPull compares.
    record["v"] = record.value("v", 0) + 1;
    record["updated_at"] = nowText();
    return record;
}

// Runs with m_mutex held. `type` is "<entity>.<action>": "task.update" gives entity "task" and
// action "update", and "timer.start" works on the tasks table. Any entity other than task or
// employer lands in projects. Returns the server copy, or null; `entity` and `status` are filled
// for the result.
Json FakeSyncService::applyOp(const std::string& clientId, const Json& op, std::string& entity, std::string& status)
{
    const std::string type = op.at("type").get<std::string>();
    const Json& p = op.at("payload");
    const std::string uuid = p.at("uuid").get<std::string>();
    const Json ts = op.at("client_ts");
    entity = type.substr(0, type.find('.'));
    if (entity == "timer")
        entity = "task";
    auto& table = entity == "task" ? m_tasks : entity == "employer" ? m_employers : m_projects;
    status = "ok";

    const auto key = std::make_pair(clientId, op.at("seq").get<std::int64_t>());
    // A (client id, seq) already seen is not applied again and answers "ok" with the current copy,
    // or null if no such record exists, so a push retried after a lost answer gets the stored
    // state back.
    const bool repeat = m_applied.count(key) > 0;
    auto it = table.find(uuid);
    if (repeat)
        return it != table.end() ? it->second : Json(nullptr);
    // Marked before the action runs, so even an op that fails below counts as applied; a retry
    // with the same seq then answers "ok" with null.
    ++m_applied[key];

    const std::string action = type.substr(type.find('.') + 1);
    if (action == "create") {
        // A create for a uuid that already exists changes nothing and returns the stored copy
        // without a new version.
        if (it == table.end()) {
            Json rec = Json::object();
            rec["uuid"] = uuid;
            // m_nextId is shared by all three tables, while m_nextNumber numbers tasks only.
            rec["id"] = m_nextId++;
            rec["v"] = 0;
            const std::string now = nowText();
            rec["created_at"] = now;
            rec["updated_at"] = now;
            rec["deleted_at"] = nullptr;
            if (entity == "task") {
                rec["number"] = m_nextNumber++;
                // Required fields are read with at(); optional ones get the defaults given to
                // value().
                rec["title"] = p.at("title");
                rec["description"] = p.value("description", "");
                rec["status"] = "todo";
                rec["employer_id"] = p.value("employer_id", Json(nullptr));
                rec["employer_uuid"] = p.value("employer_uuid", Json(nullptr));
                rec["project_id"] = p.value("project_id", Json(nullptr));
                rec["project_uuid"] = p.value("project_uuid", Json(nullptr));
                rec["archived_at"] = nullptr;
                rec["total_seconds"] = 0.0;
                rec["active_since"] = nullptr;
                rec["urgency"] = p.value("urgency", 1.0);
                rec["earned"] = nullptr;
            } else if (entity == "employer") {
                rec["name"] = p.at("name");
                rec["hourly_rate"] = p.at("hourly_rate");
                rec["color"] = p.at("color");
            } else {
                rec["name"] = p.at("name");
                rec["color"] = p.at("color");
                rec["employer_uuid"] = p.value("employer_uuid", Json(nullptr));
                rec["code"] = p.value("code", "");
            }
            it = table.emplace(uuid, touch(rec)).first;
        }
        return it->second;
    }
    // Every action except create needs an existing record; otherwise the result has status "error"
    // and a null copy.
    if (it == table.end()) {
        status = "error";
        return nullptr;
    }
    Json& rec = it->second;
    if (action == "delete") {
        // Deletion only stamps "deleted_at"; the record stays in the table and pull still sends
        // it.
        rec["deleted_at"] = nowText();
    } else if (action == "update") {
        for (const auto& [k, v] : p.at("changes").items()) {
            // A change to any string status other than "in_progress" closes the running segment at
            // the op's client time before the new status is stored. Every other key is copied as
            // sent.
            if (k == "status" && v.is_string() && v != "in_progress")
                closeSegment(rec, ts, m_entries[uuid]);
            rec[k] = v;
        }
    } else if (action == "start") {
        // Starting a running task first closes the old segment at `ts`, so a restart leaves one
        // entry, then opens a new segment from `ts`.
        closeSegment(rec, ts, m_entries[uuid]);
        rec["status"] = "in_progress";
        rec["active_since"] = ts;
    } else if (action == "stop") {
        closeSegment(rec, ts, m_entries[uuid]);
        rec["status"] = "todo";
    }
    // An action not handled above changes no field but still gets a new version and update time.
    return touch(rec);
}

FakeAnswer FakeSyncService::onSync(const FakeRequest& r)
{
    // The token is checked before the body is parsed.
    if (!authorised(r))
        return FakeAnswer::json(Json::object({{"detail", "unauthorised"}}), 401);
    const Json body = Json::parse(r.body);
    const std::string clientId = body.at("client_id").get<std::string>();
    PushFault fault = PushFault::none;
    Json results = Json::array();
    {
        std::lock_guard lock(m_mutex);
        // Counted before the push status is checked, so refused and faulted pushes count too.
        ++m_pushes;
        if (m_pushStatus != 200)
            return FakeAnswer::text(m_pushStatus, "sync unavailable");
        if (!m_faults.empty()) {
            fault = m_faults.front();
            m_faults.erase(m_faults.begin());
        }
        // Only these three faults apply the ops; error500, garbage and stall use up their fault
        // but change nothing in the store.
        if (fault == PushFault::none || fault == PushFault::dropAfterApplying || fault == PushFault::unreadableCopy) {
            for (const Json& op : body.at("ops")) {
                std::string entity, status;
                Json value = applyOp(clientId, op, entity, status);
                Json res = Json::object();
                res["seq"] = op.at("seq");
                res["status"] = status;
                // An error, or a repeat whose record does not exist, gives a null entity beside
                // its null copy.
                res["entity"] = value.is_null() ? Json(nullptr) : Json(entity);
                res["server_value"] = value;
                results.push_back(res);
            }
        }
    }
    switch (fault) {
    case PushFault::error500:
        return FakeAnswer::text(500, "<html>Internal Server Error</html>", "text/html");
    case PushFault::garbage:
        return FakeAnswer::text(200, "{\"results\": [", "application/json");
    case PushFault::stall: {
        FakeAnswer a;
        a.stall = true;
        return a;
    }
    case PushFault::dropAfterApplying: {
        FakeAnswer a = FakeAnswer::json(Json::object({{"results", results}}));
        // The answer is cut at half its encoded length, e.g. 150 of 300 bytes; the ops were
        // applied, so streams are still told.
        a.dropAfter = a.body.size() / 2;
        announce(clientId);
        return a;
    }
    case PushFault::unreadableCopy:
        if (!results.empty() && results[0]["server_value"].is_object())
            results[0]["server_value"]["updated_at"] = "2026-03-01T00:00:00+00:00";
        break;
    case PushFault::none:
        break;
    }
    // The error500, garbage and stall cases returned earlier, so only pushes that applied their
    // ops are announced here.
    announce(clientId);
    return FakeAnswer::json(Json::object({{"results", results}}));
}

FakeAnswer FakeSyncService::onPull(const FakeRequest& r)
{
    if (!authorised(r))
        return FakeAnswer::json(Json::object({{"detail", "unauthorised"}}), 401);
    std::lock_guard lock(m_mutex);
    if (m_pullStatus != 200)
        return FakeAnswer::text(m_pullStatus, "pull unavailable");
    const auto params = queryParams(r.query);
    // A missing or empty "since" returns every record, deleted ones included.
    const std::string since = params.count("since") ? params.at("since") : std::string();
    std::optional<Instant> from;
    if (!since.empty())
        from = Instant::parseServer(QString::fromStdString(since));
    auto select = [&](const std::map<std::string, Json>& table) {
        Json out = Json::array();
        for (const auto& [uuid, rec] : table)
            if (!from || timeOf(rec.at("updated_at")) >= *from)
                out.push_back(rec);
        return out;
    };
    Json answer = Json::object();
    answer["tasks"] = select(m_tasks);
    answer["employers"] = select(m_employers);
    answer["projects"] = select(m_projects);
    answer["server_time"] = nowText();
    return FakeAnswer::json(answer);
}

FakeAnswer FakeSyncService::onEvents(const FakeRequest& r)
{
    if (!authorised(r))
        return FakeAnswer::text(401, "unauthorised");
    // m_streams holds the stream weakly: it counts as open only while another owner keeps it
    // alive, and announce and openStreams skip expired entries.
    auto stream = std::make_shared<FakeStream>();
    {
        std::lock_guard lock(m_mutex);
        m_streams.push_back(stream);
    }
    // Nothing is sent before the first change: a client must count the connection as made from the headers.
    FakeAnswer a;
    a.contentType = "text/event-stream";
    a.stream = stream;
    return a;
}

void FakeSyncService::announce(const std::string& source)
{
    // Live streams are collected under the lock and pushed to outside it, so FakeStream::push
    // never runs with m_mutex held.
    std::vector<std::shared_ptr<FakeStream>> open;
    {
        std::lock_guard lock(m_mutex);
        for (auto& w : m_streams)
            if (auto s = w.lock())
                open.push_back(s);
    }
    for (auto& s : open)
        s->push("event: sync\ndata: {\"source\": \"" + source + "\"}\n\n");
}

void FakeSyncService::cutStreams()
{
    std::vector<std::shared_ptr<FakeStream>> open;
    {
        std::lock_guard lock(m_mutex);
        for (auto& w : m_streams)
            if (auto s = w.lock())
                open.push_back(s);
        // Cleared here, so later announcements reach only streams opened after the cut.
        m_streams.clear();
    }
    for (auto& s : open) {
        // An unfinished event goes out before the cut, so the client is left holding a partial
        // event.
        s->push("event: sync\ndata: {\"sou");
        s->cut();
    }
}

int FakeSyncService::openStreams() const
{
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& w : m_streams)
        n += w.expired() ? 0 : 1;
    return n;
}

std::map<std::string, Json> FakeSyncService::tasks() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks;
}

std::map<std::string, Json> FakeSyncService::employers() const
{
    std::lock_guard lock(m_mutex);
    return m_employers;
}

std::map<std::string, Json> FakeSyncService::projects() const
{
    std::lock_guard lock(m_mutex);
    return m_projects;
}

std::map<std::pair<std::string, std::int64_t>, int> FakeSyncService::applications() const
{
    std::lock_guard lock(m_mutex);
    return m_applied;
}

int FakeSyncService::pushCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pushes;
}

std::map<std::string, std::vector<FakeSyncService::TimeEntry>> FakeSyncService::timeEntries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

void FakeSyncService::putTask(Json task)
{
    std::lock_guard lock(m_mutex);
    const std::string uuid = task.at("uuid").get<std::string>();
    // Replaces any record with this uuid as given, without touch, so its "v" and "updated_at" are
    // whatever the caller put in.
    m_tasks[uuid] = std::move(task);
}

void FakeSyncService::addTimeEntry(const std::string& uuid, Instant start, Instant end)
{
    std::lock_guard lock(m_mutex);
    m_entries[uuid].push_back({start, end});
}

// Worked example for i = 4: created at base + 240 s, uuid prefix + "4", no notes (4 % 3 is 1),
// status "done", five entries starting at +0, +10 … +40 s of 5 s each, total 25. Ids start at
// 100000 and numbers at 1.
void FakeSyncService::putBoardTasks(int count, Instant base, const std::string& prefix)
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < count; ++i) {
        const Instant created = base.plusSeconds(60LL * i);
        const std::string at = created.toText().toStdString();
        const std::string uuid = prefix + std::to_string(i);
        std::vector<TimeEntry>& entries = m_entries[uuid];
        double total = 0;
        for (int e = 0; e < 5; ++e) {
            const Instant start = created.plusSeconds(10LL * e);
            entries.push_back({start, start.plusSeconds(5)});
            total += 5;
        }
        Json task = {{"uuid", uuid},
                     {"id", 100000 + i},
                     {"number", 1 + i},
                     {"v", 1},
                     {"title", "Task " + std::to_string(i) + " with a title of ordinary length"},
                     {"description", i % 3 ? "" : "Some notes about the work to be done."},
                     {"status", i % 3 == 1 ? "done" : "todo"},
                     {"project_name", "Project " + std::to_string(i % 20)},
                     {"project_code", "P" + std::to_string(i % 20)},
                     {"project_color", "#aa6633"},
                     {"total_seconds", total},
                     {"urgency", 1.0},
                     {"archived_at", nullptr},
                     {"deleted_at", nullptr},
                     {"active_since", nullptr},
                     {"paid_at", nullptr},
                     {"created_at", at},
                     {"updated_at", at}};
        m_tasks[uuid] = std::move(task);
    }
}

int FakeSyncService::setPaid(const std::vector<std::int64_t>& ids, bool paid)
{
    // Built before locking; duplicate ids collapse in the set.
    const std::set<std::int64_t> wanted(ids.begin(), ids.end());
    std::lock_guard lock(m_mutex);
    int changed = 0;
    for (auto& [uuid, rec] : m_tasks) {
        const Json id = rec.value("id", Json(nullptr));
        // Tasks without an integer id, deleted tasks and tasks already in the asked state are
        // skipped and not counted.
        if (!id.is_number_integer() || !wanted.count(id.get<std::int64_t>()) ||
            !rec.value("deleted_at", Json()).is_null())
            continue;
        const bool isPaid = !rec.value("paid_at", Json()).is_null();
        if (isPaid == paid)
            continue;
        rec["paid_at"] = paid ? Json(nowText()) : Json(nullptr);
        touch(rec);
        ++changed;
    }
    return changed;
}

FakeSyncService::RejectOutcome FakeSyncService::reject(std::int64_t id, const std::string& comment)
{
    std::lock_guard lock(m_mutex);
    // Only the first live task with this id is considered; a paid or already rejected one returns
    // conflict without any change.
    for (auto& [uuid, rec] : m_tasks) {
        if (rec.value("id", Json(nullptr)) != Json(id) || !rec.value("deleted_at", Json()).is_null())
            continue;
        if (!rec.value("paid_at", Json()).is_null() || !rec.value("rejected_at", Json()).is_null())
            return RejectOutcome::conflict;
        rec["rejected_at"] = nowText();
        rec["reject_comment"] = comment;
        touch(rec);
        return RejectOutcome::rejected;
    }
    return RejectOutcome::missing;
}

} // namespace wb::test
