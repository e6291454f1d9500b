#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace wb {

// A timer whose clock can be replaced: the sync engine, idle detection and the live cards take their timers
// from a TimerSource, so tests move time forward instead of waiting for it.
class Timer
{
public:
    virtual ~Timer() = default;
    // Starts or restarts the timer; a repeating timer fires every `ms` until stopped.
    virtual void start(int ms, bool repeat) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Fires at the moment asked rather than where the system may gather wake-ups nearby (which can be early).
    virtual void setPrecise(bool) {}

    std::function<void()> onTimeout;
};

class TimerSource
{
public:
    virtual ~TimerSource() = default;
    virtual std::unique_ptr<Timer> makeTimer() = 0;
    // Completes after `ms` milliseconds.
    virtual QCoro::Task<> delay(int ms) = 0;

    // Qt's own timers on the calling thread's event loop.
    static TimerSource& system();
};

} // namespace wb
