#pragma once

#include "models/clock.h"

#include <atomic>

namespace wb::test {

// A clock that stands still until the test moves it; restores the system clock when it goes.
class FakeClock
{
public:
    explicit FakeClock(Instant start = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"))) : m_now(start.micros())
    {
        Clock::setSource([this] { return Instant::fromMicros(m_now.load()); });
    }
    ~FakeClock() { Clock::setSource({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    Instant now() const { return Instant::fromMicros(m_now.load()); }
    void set(Instant t) { m_now = t.micros(); }
    void advanceMicros(std::int64_t us) { m_now += us; }
    void advanceSeconds(double s) { m_now += static_cast<std::int64_t>(s * 1e6); }

private:
    std::atomic<std::int64_t> m_now;
};

} // namespace wb::test
