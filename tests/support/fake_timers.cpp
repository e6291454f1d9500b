/*
 * Drives Timer objects and coroutine delays from a virtual millisecond clock instead of wall time.
 * Each FakeTimer and each pending delay registers an Entry by id in m_entries, and advance moves
 * the clock forward, firing the due active entries one at a time in due order and spinning Qt's
 * event loop between firings so queued work can run. spin, deliverPosted and waitUntil let real Qt
 * events be processed while a test waits.
 */
#include "support/fake_timers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <limits>

namespace wb::test {

struct FakeTimerSource::Entry
{
    std::int64_t due = 0;
    int interval = 0;
    bool repeat = false;
    bool active = false;
    std::function<void()> fire;
};

class FakeTimer final : public Timer
{
public:
    FakeTimer(FakeTimerSource& source) : m_source(source), m_id(source.m_nextId++)
    {
        // The callback reads onTimeout when it fires, so a handler set after construction is still
        // used.
        m_entry.fire = [this] {
            if (onTimeout)
                onTimeout();
        };
        // The source keeps a raw pointer to this member, so the destructor must remove it before
        // the timer goes away.
        m_source.m_entries[m_id] = &m_entry;
    }
    ~FakeTimer() override { m_source.m_entries.erase(m_id); }
    void start(int ms, bool repeat) override
    {
        m_entry.interval = ms;
        m_entry.repeat = repeat;
        // Due time counts from the virtual now; calling start again reschedules.
        m_entry.due = m_source.m_now + ms;
        m_entry.active = true;
    }
    void stop() override { m_entry.active = false; }
    bool isActive() const override { return m_entry.active; }

private:
    FakeTimerSource& m_source;
    std::uint64_t m_id;
    FakeTimerSource::Entry m_entry;
};

FakeTimerSource::FakeTimerSource() = default;
FakeTimerSource::~FakeTimerSource() = default;

std::unique_ptr<Timer> FakeTimerSource::makeTimer()
{
    return std::make_unique<FakeTimer>(*this);
}

namespace {
struct DelayAwaiter
{
    FakeTimerSource::Entry* entry;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        // advance resumes the coroutine by calling this fire.
        entry->fire = [h] { h.resume(); };
    }
    void await_resume() const noexcept {}
};
} // namespace

QCoro::Task<> FakeTimerSource::delay(int ms)
{
    // The entry lives in the coroutine frame, so it stays valid while the coroutine is suspended
    // and is unregistered after it resumes.
    auto entry = std::make_shared<Entry>();
    entry->due = m_now + ms;
    entry->active = true;
    const std::uint64_t id = m_nextId++;
    m_entries[id] = entry.get();
    DelayAwaiter awaiter{entry.get()};
    co_await awaiter;
    m_entries.erase(id);
}

int FakeTimerSource::activeCount() const
{
    int n = 0;
    for (const auto& [id, e] : m_entries)
        n += e->active ? 1 : 0;
    return n;
}

bool FakeTimerSource::hasDueAt(std::int64_t ms) const
{
    for (const auto& [id, e] : m_entries) {
        if (e->active && e->due == ms)
            return true;
    }
    return false;
}

// Example: now 0, a repeating 100 ms timer, advance(250) fires it at 100 and 200, finds nothing
// due by 250, then sets now to 250. On equal due times the first entry met wins.
void FakeTimerSource::advance(std::int64_t ms)
{
    const std::int64_t end = m_now + ms;
    for (;;) {
        spin(1);
        std::uint64_t nextId = 0;
        std::int64_t nextDue = std::numeric_limits<std::int64_t>::max();
        for (const auto& [id, e] : m_entries)
            if (e->active && e->due <= end && e->due < nextDue) {
                nextDue = e->due;
                nextId = id;
            }
        if (!nextId)
            break;
        Entry* e = m_entries[nextId];
        m_now = nextDue;
        if (e->repeat)
            e->due += e->interval > 0 ? e->interval : 1;
        else
            e->active = false;
        // Copied before the call, because firing may destroy the timer or resume a delay that
        // erases its entry.
        auto fire = e->fire;
        if (fire)
            fire();
    }
    m_now = end;
    spin(1);
}

void spin(int ms)
{
    QEventLoop loop;
    // Runs a real event loop for `ms` wall-clock milliseconds.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void deliverPosted()
{
    QCoreApplication::sendPostedEvents();
    // Deferred deletes are only delivered when asked for by type, so they get their own call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    // Uses a wall-clock deadline; returns true at once if `cond` already holds, and otherwise
    // processes events for up to 10 ms and spins 2 ms before each new check.
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        spin(2);
    }
    return true;
}

} // namespace wb::test
