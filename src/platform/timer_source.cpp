/*
 * Adapts QTimer to the Timer and TimerSource interfaces. Each timer it makes wraps one QTimer
 * whose timeout calls onTimeout when one is set. delay awaits a local single-shot QTimer through
 * QCoro. system() hands out one source for the whole run.
 */
#include "platform/timer_source.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

namespace wb {
namespace {

class QtTimer final : public Timer
{
public:
    QtTimer()
    {
        // The wrapped timer is the connection's context, so the connection ends with this object;
        // an empty onTimeout is skipped rather than called.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start(int ms, bool repeat) override
    {
        m_timer.setSingleShot(!repeat);
        m_timer.start(ms);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setPrecise(bool precise) override { m_timer.setTimerType(precise ? Qt::PreciseTimer : Qt::CoarseTimer); }

private:
    QTimer m_timer;
};

class QtTimerSource final : public TimerSource
{
public:
    std::unique_ptr<Timer> makeTimer() override { return std::make_unique<QtTimer>(); }
    QCoro::Task<> delay(int ms) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(ms);
        co_await timer;
    }
};

} // namespace

TimerSource& TimerSource::system()
{
    static QtTimerSource source;
    return source;
}

} // namespace wb
