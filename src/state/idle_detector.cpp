#include "state/idle_detector.h"

#include "data/store.h"
#include "models/clock.h"
#include "models/errors.h"
#include "platform/async.h"
#include "platform/timer_source.h"
#include "platform/window_setup.h"

#include <QDebug>
#include <QPointer>

#include <cmath>
#include <exception>

namespace wb {

namespace {

void log(const QString& line)
{
    qInfo().noquote() << line;
}

QString localDateTime(const std::optional<Instant>& moment)
{
    if (!moment)
        return QStringLiteral("null");
    return moment->toDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Whether the task's timer was started after the given moment of the idling's start. Such a start came from
// somewhere the user was active (another installation, or this one before its idle time was read), so the
// idling on this machine says nothing about that timer.
bool startedAfter(const Task& task, const Instant& idleStart)
{
    return task.activeSince && idleStart < *task.activeSince;
}

} // namespace

const IdleState& IdleState::hidden()
{
    static const IdleState state;
    return state;
}

IdleDetector::IdleDetector(Store& store, ChangeCallback onChange, HostCalls channel, WindowController* window,
                           TimerSource* timers, QObject* parent)
    : QObject(parent), m_store(store), m_onChange(std::move(onChange)), m_channel(std::move(channel)), m_window(window),
      m_timers(timers ? *timers : TimerSource::system())
{
}

IdleDetector::~IdleDetector() = default;

void IdleDetector::start()
{
    if (m_pollTimer)
        m_pollTimer->stop();
    m_pollTimer = m_timers.makeTimer();
    // Ticks are not awaited: a slow answer from the host lets the next one start meanwhile.
    m_pollTimer->onTimeout = [this] { detach(tick()); };
    m_pollTimer->start(kPollIntervalMs, true);
    log(QStringLiteral("[IDLE] timeout=%1s grace=%2s").arg(kIdleThresholdSeconds).arg(kCountdownSeconds));
}

void IdleDetector::setActiveTask(std::optional<Task> task)
{
    m_activeTask = std::move(task);
    if (!m_activeTask || (m_warning && m_idleStart && startedAfter(*m_activeTask, *m_idleStart)))
        detach(clearWarning());
}

QCoro::Task<> IdleDetector::dismiss()
{
    auto clearing = clearWarning();
    co_await clearing;
}

QCoro::Task<> IdleDetector::stopNow()
{
    auto stopping = autoStop();
    co_await stopping;
}

void IdleDetector::disposeDetector()
{
    m_disposed = true;
    if (m_pollTimer) {
        m_pollTimer->stop();
        m_pollTimer.reset();
    }
    detach(unpinWindow());
}

void IdleDetector::publish(const IdleState& next)
{
    if (next == m_state)
        return;
    const IdleState old = m_state;
    m_state = next;
    Q_EMIT stateChanged(old, m_state);
}

QCoro::Task<double> IdleDetector::getIdleSeconds()
{
    try {
        auto asking = m_channel.ask(kGetIdleSecondsMethod);
        const QVariant answer = co_await asking;
        if (!answer.isValid() || answer.isNull())
            co_return 0.0;
        bool ok = false;
        const double seconds = answer.toDouble(&ok);
        co_return ok ? seconds : 0.0;
    } catch (const HostCallUnanswered&) {
        // No host answers here (a run without the native side): the machine always looks active.
        co_return 0.0;
    } catch (...) {
        log(QStringLiteral("[IDLE] channel error: ") + exceptionText(std::current_exception()));
        co_return 0.0;
    }
}

QCoro::Task<> IdleDetector::tick()
{
    QPointer<IdleDetector> self(this);
    auto asking = getIdleSeconds();
    const double idle = co_await asking;
    // A tick that was waiting for the host when the detector was disposed or dropped ends here, so nothing
    // is pinned or stopped after sign-out.
    if (!self || m_disposed)
        co_return;

    if (!m_activeTask) {
        if (m_warning)
            detach(clearWarning());
        co_return;
    }
    if (!m_warning) {
        if (idle >= kIdleThresholdSeconds && !startedAfter(*m_activeTask, idleStartFor(idle))) {
            auto starting = startWarning(idle);
            co_await starting;
        }
        co_return;
    }
    if (!m_deadline)
        co_return;
    if (idle < kActivitySeconds || (m_idleStart && startedAfter(*m_activeTask, *m_idleStart))) {
        auto dismissing = dismiss();
        co_await dismissing;
        co_return;
    }
    const std::int64_t left = wholeSecondsBetween(Clock::now(), *m_deadline);
    if (left > 0) {
        if (left != m_state.secondsLeft)
            publish(IdleState{true, m_idleStart, static_cast<int>(left)});
        co_return;
    }
    auto stopping = autoStop();
    co_await stopping;
}

QCoro::Task<> IdleDetector::startWarning(double idle)
{
    m_warning = true;
    const Instant now = Clock::now();
    const std::int64_t idleWhole = std::llround(idle);
    m_idleStart = idleStartFor(idle, now);
    m_deadline = now.plusSeconds(kCountdownSeconds);
    publish(IdleState{true, m_idleStart, kCountdownSeconds});
    detach(pinWindow());
    log(QStringLiteral("[IDLE] warning started, idle=%1s").arg(idleWhole));
    co_return;
}

Instant IdleDetector::idleStartFor(double idle, std::optional<Instant> now)
{
    return now.value_or(Clock::now()).plusSeconds(-std::llround(idle));
}

QCoro::Task<> IdleDetector::pinWindow()
{
    if (m_pinned)
        co_return;
    m_pinned = true;
    if (!m_window)
        co_return;
    try {
        auto pinning = bringToFront(*m_window, true);
        co_await pinning;
    } catch (...) {
        // The window stays marked pinned, so the unpin that follows still tries to undo what did happen.
        log(QStringLiteral("[IDLE] pin window failed: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> IdleDetector::unpinWindow()
{
    if (!m_pinned)
        co_return;
    m_pinned = false;
    if (!m_window)
        co_return;
    try {
        auto unpinning = bringToFront(*m_window, false);
        co_await unpinning;
    } catch (...) {
        log(QStringLiteral("[IDLE] unpin window failed: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> IdleDetector::clearWarning()
{
    m_warning = false;
    publish(IdleState::hidden());
    auto unpinning = unpinWindow();
    co_await unpinning;
}

QCoro::Task<> IdleDetector::autoStop()
{
    // Everything this needs is taken now: the detector may be dropped while the stop is being written.
    const std::optional<Task> task = m_activeTask;
    const std::optional<Instant> idleStart = m_idleStart;
    Store& store = m_store;
    const ChangeCallback onChange = m_onChange;
    auto clearing = clearWarning();
    co_await clearing;
    if (task && idleStart && startedAfter(*task, *idleStart)) {
        // Stopping at the idle start would end the timer before it began and drop what was tracked since.
        log(QStringLiteral("[IDLE] no stop: the timer started after idling began at ") + localDateTime(idleStart));
        co_return;
    }
    if (task && idleStart) {
        auto stopping = store.stopTimerAt(*task, *idleStart);
        co_await stopping;
        if (onChange) {
            auto notifying = onChange();
            co_await notifying;
        }
    }
    log(QStringLiteral("[IDLE] auto-stop at ") + localDateTime(idleStart));
}

} // namespace wb
