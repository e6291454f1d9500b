#pragma once

#include "models/instant.h"
#include "models/records.h"
#include "platform/host_calls.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace wb {

class Store;
class Timer;
class TimerSource;
class WindowController;

// What the idle warning shows.
struct IdleState
{
    bool visible = false;
    // The moment idling began (shown in local time), or none.
    std::optional<Instant> idleSince;
    // Whole seconds until the automatic stop.
    int secondsLeft = 0;

    static const IdleState& hidden();

    bool operator==(const IdleState&) const = default;
};

// Watches how long the machine has gone without input while a task runs. After five idle minutes it raises a
// warning with a one-minute countdown and pins the window on top; fresh input or dismiss() close the warning,
// the end of the countdown or stopNow() stop the task at the moment idling began, so the idle minutes are not
// counted, and then run the change callback (the shell pushes to the server there). A timer started after the
// idling began (on another installation, say) is neither warned about nor stopped: its start shows the user was
// active, and a stop at the idle start would come before the timer's own start.
class IdleDetector : public QObject
{
    Q_OBJECT

public:
    using ChangeCallback = std::function<QCoro::Task<>()>;

    static constexpr int kPollIntervalMs = 1000;
    static constexpr int kIdleThresholdSeconds = 300;
    static constexpr int kCountdownSeconds = 60;
    // Input this recent means the user is back.
    static constexpr double kActivitySeconds = 5;

    // The window may be null (nothing to pin). The store, window and timer source must outlive the detector.
    IdleDetector(Store& store, ChangeCallback onChange, HostCalls channel = HostCalls(kIdleChannelName),
                 WindowController* window = nullptr, TimerSource* timers = nullptr, QObject* parent = nullptr);
    ~IdleDetector() override;

    // (Re)starts polling once a second.
    void start();
    // The running task, or none.
    void setActiveTask(std::optional<Task> task);
    // Hides the warning; the task keeps running.
    QCoro::Task<> dismiss();
    // Stops the task at the moment idling began, now.
    QCoro::Task<> stopNow();
    // Stops polling and unpins the window; the detector does nothing more afterwards.
    void disposeDetector();

    const IdleState& state() const { return m_state; }
    const std::optional<Task>& activeTask() const { return m_activeTask; }
    bool isPinned() const { return m_pinned; }

    QCoro::Task<> tick();

Q_SIGNALS:
    void stateChanged(const wb::IdleState& old, const wb::IdleState& now);

private:
    QCoro::Task<double> getIdleSeconds();
    QCoro::Task<> startWarning(double idle);
    QCoro::Task<> pinWindow();
    QCoro::Task<> unpinWindow();
    QCoro::Task<> clearWarning();
    QCoro::Task<> autoStop();
    void publish(const IdleState& next);
    // The moment idling began, for `idle` seconds without input as of `now` (whole seconds, halves away from 0).
    static Instant idleStartFor(double idle, std::optional<Instant> now = std::nullopt);

    Store& m_store;
    ChangeCallback m_onChange;
    HostCalls m_channel;
    WindowController* m_window;
    TimerSource& m_timers;

    IdleState m_state;
    std::optional<Task> m_activeTask;
    std::unique_ptr<Timer> m_pollTimer;
    bool m_pinned = false;
    bool m_warning = false;
    bool m_disposed = false;
    std::optional<Instant> m_idleStart;
    std::optional<Instant> m_deadline;
};

} // namespace wb
