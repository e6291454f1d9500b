#pragma once

#include "models/instant.h"
#include "models/json.h"
#include "support/fake_service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace wb::test {

// A stateful stand-in of the service's synchronisation endpoints on top of FakeService: "/health", "/sync"
// (applies queued changes, answers per-change results with the server's copy), "/sync/pull" (with "since" and
// "server_time") and "/sync/events" (one stream per connection; every accepted push is announced to all of
// them with the pushing installation's id). Times come from wb::Clock, so tests move them with FakeClock.
// Like the service, it remembers every stretch of tracked time that a stop, a restart or a status change
// closes; reports are computed from those entries.
class FakeSyncService
{
public:
    // One closed stretch of tracked time of a task.
    struct TimeEntry
    {
        Instant start;
        Instant end;
    };

    enum class PushFault
    {
        none,
        dropAfterApplying, // applies the changes, then cuts the connection before the answer
        error500,          // answers 500 without applying anything
        garbage,           // applies nothing, answers 200 with text that is not JSON
        stall,             // never answers
        unreadableCopy,    // applies the changes; the first result's server copy has a time that cannot be read
    };

    explicit FakeSyncService(FakeService& http, std::string token = "tok");
    // Accepts the bearer tokens this function approves instead of the one fixed token (e.g. FakeAuth's).
    void setTokenCheck(std::function<bool(const std::string&)> check);

    // Faults for the next `count` pushes.
    void failPushes(PushFault fault, int count = 1);
    void setHealthy(bool healthy);
    void setPullStatus(int status); // 200 by default
    // While not 200, every push is answered with this status and nothing applied, until set back to 200.
    void setPushStatus(int status);

    // Announces a change of `source` to every open event stream, as after a push.
    void announce(const std::string& source);
    // Cuts every open event stream mid-event.
    void cutStreams();
    int openStreams() const;

    // The server's records by uuid, as it would send them.
    std::map<std::string, Json> tasks() const;
    std::map<std::string, Json> employers() const;
    std::map<std::string, Json> projects() const;
    // How often each (client id, seq) was applied; a correct client never has one applied twice.
    std::map<std::pair<std::string, std::int64_t>, int> applications() const;
    int pushCount() const;

    // The closed time entries of each task by uuid, in the order they were closed.
    std::map<std::string, std::vector<TimeEntry>> timeEntries() const;

    // Puts a record straight into the server's store (another client's work).
    void putTask(Json task);
    // Records a stretch of tracked time straight into the server's store; the task's total is left as it is.
    void addTimeEntry(const std::string& uuid, Instant start, Instant end);
    // Puts `count` board tasks of an account that has worked a while straight into the store: titles of ordinary
    // length, every third with notes, a third of them done, created and last changed a minute apart from `base`
    // on, each with five closed time entries that make up its total. Their uuids are "<prefix><i>".
    void putBoardTasks(int count, Instant base, const std::string& prefix = "board-task-");
    // Sets "paid_at" (now) on, or clears it from, the live tasks with these server ids. Each task that changes
    // gets a new version and update time, so the next pull brings it. Returns how many changed.
    int setPaid(const std::vector<std::int64_t>& ids, bool paid);
    enum class RejectOutcome
    {
        missing,  // no live task has this server id
        conflict, // the task is paid or already rejected; nothing changed
        rejected,
    };
    // Sets "rejected_at" (now) and "reject_comment" on the live task with this server id, as a client's rejection
    // on the public report does, unless it is paid or already rejected. The task gets a new version and update
    // time, so the next pull brings it.
    RejectOutcome reject(std::int64_t id, const std::string& comment);

private:
    FakeAnswer onSync(const FakeRequest& r);
    FakeAnswer onPull(const FakeRequest& r);
    FakeAnswer onEvents(const FakeRequest& r);
    bool authorised(const FakeRequest& r) const;
    Json applyOp(const std::string& clientId, const Json& op, std::string& entity, std::string& status);
    Json& touch(Json& record);

    FakeService& m_http;
    std::string m_token;
    std::function<bool(const std::string&)> m_tokenCheck;
    mutable std::mutex m_mutex;
    std::map<std::string, Json> m_tasks, m_employers, m_projects;
    std::map<std::string, std::vector<TimeEntry>> m_entries;
    std::map<std::pair<std::string, std::int64_t>, int> m_applied;
    std::int64_t m_nextId = 1;
    std::int64_t m_nextNumber = 1;
    std::vector<PushFault> m_faults;
    bool m_healthy = true;
    int m_pullStatus = 200;
    int m_pushStatus = 200;
    int m_pushes = 0;
    std::vector<std::weak_ptr<FakeStream>> m_streams;
};

} // namespace wb::test
