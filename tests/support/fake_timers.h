#pragma once

#include "platform/timer_source.h"

#include <coroutine>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace wb::test {

// Timers that fire only when the test advances time. advance() fires every due timer in time order and lets
// the event loop run between them, so network replies and database results still arrive.
class FakeTimerSource final : public TimerSource
{
public:
    FakeTimerSource();
    ~FakeTimerSource() override;

    std::unique_ptr<Timer> makeTimer() override;
    QCoro::Task<> delay(int ms) override;

    std::int64_t nowMs() const { return m_now; }
    // Moves time forward by ms, firing what falls due on the way.
    void advance(std::int64_t ms);
    // Number of active timers and pending delays.
    int activeCount() const;
    // Whether an active timer or pending delay falls due at the moment ms, so a test can wait until code that
    // runs on the event loop has (re)started its timer before it moves time on.
    bool hasDueAt(std::int64_t ms) const;

    struct Entry;

private:
    friend class FakeTimer;
    std::int64_t m_now = 0;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, Entry*> m_entries;
};

// Runs the event loop briefly so queued results (database, network) are delivered.
void spin(int ms = 5);
// Runs the event loop until cond() holds or timeoutMs (real time) passes; returns cond(). The bound is generous
// because it costs nothing while things work, and a loaded machine can be slow.
bool waitUntil(const std::function<bool()>& cond, int timeoutMs = 30000);
// Delivers what has been posted so far (layouts, deferred placements, queued calls, deletions) and what that posts
// in turn, without waiting for anything that has not happened yet.
void deliverPosted();

} // namespace wb::test
