#pragma once

#include "models/json.h"
#include "support/answer_gate.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace wb::test {

// A stand-in of the service's reports on top of FakeService, computed from the records and time entries of a
// FakeSyncService: GET "/reports" (the finished work of a period) and POST "/reports/paid" (sets or clears the
// paid marks, so the next pull brings them). Its own rules, which the app does not depend on:
// - A task is reported when it is finished (status "done", or archived), not deleted, belongs to a live client
//   (by "employer_uuid", else by "employer_id"), is unpaid unless "include_paid" is "true", and passes the
//   "employer_ids" (client server ids) and "project_uuids" filters. Work without a client bills nobody and is
//   left out.
// - A time entry belongs to the period by its start: from 00:00 of "from" up to, not including, 00:00 of the
//   day after "to", both in the caller's zone ("tz", minutes east of UTC; UTC when absent). An entry that runs
//   past the end counts whole, so adjacent periods never count one entry twice. Entries outside the period are
//   left out, and so is a task with none inside it.
// - A task earns its seconds / 3600 x the client's hourly rate x the task's urgency, in cents; the client's and
//   the grand totals add those amounts. Clients come in name order, their projects in name order, their tasks
//   by number.
// Times come from wb::Clock.
class FakeReportsService
{
public:
    FakeReportsService(FakeService& http, FakeSyncService& sync, std::string token = "tok");
    // Accepts the bearer tokens this function approves instead of the one fixed token (e.g. FakeAuth's).
    void setTokenCheck(std::function<bool(const std::string&)> check);

    // The next `count` loads (GET "/reports") answer 500.
    void failLoads(int count = 1);
    // The next `count` paid-mark changes answer 500 and change nothing.
    void failPaidMarks(int count = 1);
    // Every call of both endpoints waits this long before it is answered; zero waits not at all.
    void setDelay(std::chrono::milliseconds delay);
    // The next `count` loads are computed when they arrive but answered only by releaseLoad(), oldest first, so a
    // test decides when each answer reaches the client. An answer still held when the service stops is dropped.
    void holdLoads(int count = 1);
    // How many held answers have arrived and wait to be released.
    int heldLoads() const;
    // Sends the oldest held answer; false when none waits.
    bool releaseLoad();

    // The answer of GET "/reports" with this raw query over these records, by the rules above; the other
    // stand-ins that bill finished work share them.
    static FakeAnswer reportOf(const FakeSyncService& sync, const std::string& query);

private:
    FakeAnswer onReports(const FakeRequest& r);
    FakeAnswer onPaid(const FakeRequest& r);
    bool authorised(const FakeRequest& r) const;

    FakeSyncService& m_sync;
    std::string m_token;
    mutable std::mutex m_mutex;
    std::function<bool(const std::string&)> m_tokenCheck;
    int m_failLoads = 0;
    int m_failPaid = 0;
    std::chrono::milliseconds m_delay{0};
    AnswerGate m_loads;
};

} // namespace wb::test
