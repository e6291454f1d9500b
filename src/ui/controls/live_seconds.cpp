#include "ui/controls/live_seconds.h"

#include "platform/timer_source.h"

#include "ui/controls/live_dot.h"

#include <algorithm>
#include <map>

namespace wb {
namespace {

// One per timer source while it has followers: a source (a test's fake one) may go once its clocks are gone.
std::map<TimerSource*, std::unique_ptr<LiveSeconds>>& registry()
{
    static std::map<TimerSource*, std::unique_ptr<LiveSeconds>> all;
    return all;
}

} // namespace

LiveSeconds::LiveSeconds(TimerSource& timers) : m_timers(timers), m_timer(timers.makeTimer())
{
    m_timer->setPrecise(true);
    m_timer->onTimeout = [this] { wake(); };
}

LiveSeconds::~LiveSeconds() = default;

LiveSeconds& LiveSeconds::of(TimerSource& timers)
{
    auto& slot = registry()[&timers];
    if (!slot)
        slot.reset(new LiveSeconds(timers));
    return *slot;
}

void LiveSeconds::follow(TimerSource& timers, const QObject* owner, std::function<qint64()> nextChangeMicros,
                         std::function<void()> refresh)
{
    LiveSeconds& live = of(timers);
    auto it = std::find_if(live.m_followers.begin(), live.m_followers.end(),
                           [owner](const Follower& f) { return f.owner == owner; });
    if (it == live.m_followers.end())
        live.m_followers.push_back({owner, std::move(nextChangeMicros), std::move(refresh)});
    else
        *it = {owner, std::move(nextChangeMicros), std::move(refresh)};
    live.schedule();
}

void LiveSeconds::unfollow(TimerSource& timers, const QObject* owner)
{
    auto found = registry().find(&timers);
    if (found == registry().end())
        return;
    LiveSeconds& live = *found->second;
    live.m_followers.erase(std::remove_if(live.m_followers.begin(), live.m_followers.end(),
                                          [owner](const Follower& f) { return f.owner == owner; }),
                           live.m_followers.end());
    if (live.m_followers.empty() && !live.m_waking)
        registry().erase(found);
    else
        live.schedule();
}

bool LiveSeconds::following(TimerSource& timers, const QObject* owner)
{
    auto found = registry().find(&timers);
    if (found == registry().end())
        return false;
    const auto& followers = found->second->m_followers;
    return std::any_of(followers.begin(), followers.end(), [owner](const Follower& f) { return f.owner == owner; });
}

void LiveSeconds::wake()
{
    // A refresh may make or end a follower; the list is read as it was when the second turned.
    const std::vector<Follower> followers = m_followers;
    m_waking = true;
    for (const Follower& f : followers)
        if (f.refresh)
            f.refresh();
    m_waking = false;
    LivePulse::instance().frameNow();
    schedule();
}

void LiveSeconds::schedule()
{
    qint64 soonest = -1;
    for (const Follower& f : m_followers) {
        const qint64 next = f.nextChangeMicros ? f.nextChangeMicros() : -1;
        if (next >= 0 && (soonest < 0 || next < soonest))
            soonest = next;
    }
    if (soonest < 0) {
        m_timer->stop();
        return;
    }
    // Rounded up to the millisecond, so the wake-up never comes before the figures have changed.
    m_timer->start(static_cast<int>(std::clamp<qint64>((soonest + 999) / 1000, 1, 1000)), false);
}

} // namespace wb
