#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace wb {

class Timer;
class TimerSource;

// The one timer of the live clocks that take their time from one timer source. It wakes when the next of
// their figures changes, on the second of each running task rather than a second after each clock was made,
// so the card and the header of the running task change together in one wake-up, and the pulsing dots draw
// their frame in that same wake-up instead of one of their own.
class LiveSeconds
{
public:
    static LiveSeconds& of(TimerSource& timers);

    // `nextChangeMicros` gives the microseconds until the owner's figures change next, or a negative number
    // while they stand still; `refresh` redraws them. Following again replaces what was given.
    static void follow(TimerSource& timers, const QObject* owner, std::function<qint64()> nextChangeMicros,
                       std::function<void()> refresh);
    static void unfollow(TimerSource& timers, const QObject* owner);
    static bool following(TimerSource& timers, const QObject* owner);

    ~LiveSeconds();

private:
    explicit LiveSeconds(TimerSource& timers);
    void wake();
    void schedule();

    struct Follower
    {
        const QObject* owner;
        std::function<qint64()> nextChangeMicros;
        std::function<void()> refresh;
    };
    TimerSource& m_timers;
    std::unique_ptr<Timer> m_timer;
    std::vector<Follower> m_followers;
    bool m_waking = false;
};

} // namespace wb
