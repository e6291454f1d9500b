#pragma once

#include "models/json.h"
#include "support/answer_gate.h"
#include "support/fake_clients_service.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace wb::test {

// A stand-in of the service's public report on top of FakeService, for a client who opens a report link made in
// FakeClientsService: GET "/public/report/<token>" (one client's finished work of a period) and POST
// "/public/report/<token>/tasks/<id>/reject" (sends a task back, so the owner's next pull brings it rejected).
// Neither wants a sign-in; both want the link's current password in "X-Report-Password". Its own rules, which
// the app does not depend on:
// - The token is the raw path segment percent-decoded. A request is checked in this order: an unknown token 404,
//   a missing or wrong password 401, a link whose client is gone (deleted, or never synced) 410; then a load
//   wants "from" and "to" as yyyy-MM-dd with "from" not after "to" and the day after "to" not later than two
//   years after "from", and "tz" as for GET "/reports" (400 otherwise).
// - The work is what GET "/reports" reports for the link's client and that period (FakeReportsService's rules),
//   paid tasks included and rejected ones left out; only the link's own client is ever visible. The answer holds
//   "employer" (name, color, hourly_rate), "from", "to", the totals of the tasks shown, "projects" (the live
//   projects of the shown tasks in name order, then one entry with "project_uuid" none for work without a project
//   when there is some) and "tasks" (by number, with "project_uuid", "description", "urgency", "paid_at" and
//   "rejected_at" besides what the owner's report holds). A task of a deleted project keeps its "project_uuid"
//   but has no project entry.
// - A rejection wants {"comment"} as text; the task must be a live task of the link's client (404 otherwise), and
//   one that is paid or already rejected answers 409 and stays as it is; a blank comment, or one longer than 2000
//   characters, answers 422. Otherwise "rejected_at" (now) and "reject_comment" are set on the sync record with
//   a new version, and the answer is 200 with the task's "id" and "rejected_at".
// Times come from wb::Clock. Thread-safe: the service answers on its own thread.
class FakePublicReportService
{
public:
    FakePublicReportService(FakeService& http, FakeSyncService& sync, FakeClientsService& clients);

    // The next `count` loads (or rejections) answer `status` (429 "too many attempts", 500, ...) before any
    // check, and change nothing.
    void failLoads(int count, int status = 500);
    void failRejects(int count, int status = 500);
    // Every call of both endpoints waits this long before it is answered; zero waits not at all.
    void setDelay(std::chrono::milliseconds delay);
    // The next `count` calls of either endpoint are worked out (a rejection applied) when they arrive but
    // answered only by release(), oldest first. An answer still held when the service stops is dropped.
    void holdNext(int count = 1);
    int held() const;
    // Sends the oldest held answer; false when none waits.
    bool release();

private:
    struct Link
    {
        std::int64_t employerId = 0;
        Json employer;
    };
    // The link a request names and may open; otherwise the refusing answer.
    std::variant<Link, FakeAnswer> linkOf(const FakeRequest& r) const;
    FakeAnswer onLoad(const FakeRequest& r);
    FakeAnswer onReject(const FakeRequest& r);
    FakeAnswer report(const Link& link, const FakeRequest& r) const;
    FakeAnswer reject(const Link& link, const FakeRequest& r);
    // A scripted failure from `failures`; none to go on.
    std::optional<FakeAnswer> scripted(std::vector<int>& failures);
    // Applies the delay and the holds to a worked-out answer.
    FakeAnswer delivered(FakeAnswer answer);

    FakeSyncService& m_sync;
    FakeClientsService& m_clients;
    mutable std::mutex m_mutex;
    std::vector<int> m_failLoads;
    std::vector<int> m_failRejects;
    std::chrono::milliseconds m_delay{0};
    AnswerGate m_answers;
};

} // namespace wb::test
