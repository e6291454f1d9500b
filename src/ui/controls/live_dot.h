#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace wb {

class LiveDot;
class Timer;
class TimerSource;

// The clock every pulsing dot shares: one timer firing every frame (200 ms, an eighth of a period, but for the
// one where the ring is widest and has faded out, which is left out) while at least one dot is shown, so a board
// full of running cards wakes the program under five times a second in all rather than at the display's rate for
// each dot, and not at all while no dot is on screen (a hidden or minimised window hides its dots). The pulse
// starts over when the first dot is shown.
class LivePulse : public QObject
{
    Q_OBJECT

public:
    static LivePulse& instance();

    // Milliseconds of pulse since it started (held while paused).
    qint64 currentTime() const;
    // Whether the frame timer runs, and at what interval.
    bool ticking() const;
    int frameInterval() const;

    // Takes the frame timer from `timers` and the time from `now` (milliseconds), so a test moves the pulse on
    // by moving its clock; the system's own when not given.
    void useTimers(TimerSource& timers, std::function<qint64()> now);
    void useSystemTimers();

    // Holds the pulse at `ms`, or lets it run on from where it is held; dots repaint as the time moves.
    void pause();
    void resume();
    void setCurrentTime(qint64 ms);

    // The program is awake now for another reason (a clock's second): the dots draw their frame of this moment
    // and the next frames count on from it, so the two share wake-ups instead of each having their own.
    void frameNow();

    // Milliseconds from the pulse's moment `at` to the frame that follows it: one frame, or two where the
    // frame between would fall where the fading ring barely shows.
    static int frameDelay(qint64 at);

private:
    friend class LiveDot;
    LivePulse();
    void attach(LiveDot* dot);
    void detach(LiveDot* dot);
    void tick();
    void frame();
    void scheduleFrame();
    qint64 clockNow() const;
    void restartClock();

    std::unique_ptr<Timer> m_timer;
    std::function<qint64()> m_now;
    QElapsedTimer m_clock;
    // The clock's reading when the pulse last started or resumed.
    qint64 m_since = 0;
    qint64 m_offset = 0;
    bool m_paused = false;
    std::vector<LiveDot*> m_dots;
};

// The pulsing green dot of a running timer: an 8 px dot whose halo ring spreads up to 5 px while fading and
// comes back, every 1600 ms without end. The widget is 18 px square so the halo has room around the dot.
// The pulse runs only while the dot is shown, and repaints its own square at most eight times a period: the halo
// moves about a pixel a frame, which the eye takes for a slow swell at this size, for a fraction of the cost of
// the display's rate. Each frame costs the program and the display server a wake-up and a flush whatever is
// drawn, so the count of frames is what an idle board's processor share comes down to.
class LiveDot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDot = 8;
    static constexpr int kMaxSpread = 5;
    static constexpr int kPeriodMs = 1600;
    // The pulse is drawn anew this many times a period, about every kFrameMs milliseconds.
    static constexpr int kFramesPerPeriod = 8;
    static constexpr int kFrameMs = kPeriodMs / kFramesPerPeriod;

    explicit LiveDot(QWidget* parent = nullptr);
    ~LiveDot() override;

    // The pulse's value v in [0, 1) within the current period.
    qreal phase() const;
    // a = 2v for the first half of the period, 2(1 - v) for the second.
    qreal pulse() const;
    qreal haloSpread() const { return kMaxSpread * pulse(); }
    qreal haloOpacity() const { return 0.55 * (1 - pulse()); }
    // The pulse as drawn: that of the frame nearest the pulse's time, so each of the few frames of a period
    // always looks the same and a dot on a solid backdrop draws it from a picture made once.
    qreal shownPulse() const;

    // Whether the dot follows the shared pulse (it does while shown).
    bool pulsing() const { return m_pulsing; }

    // The solid colour the dot's square sits on, asked again whenever the theme changes. While it is opaque the
    // dot paints it itself and is drawn alone for each frame of the pulse, nothing beneath it.
    void setBackdrop(std::function<QColor()> backdrop);

    QSize sizeHint() const override { return {kDot + 2 * kMaxSpread, kDot + 2 * kMaxSpread}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class LivePulse;
    // Repaints when the pulse has moved on to another frame.
    void advance(qint64 frame);

    void followBackdrop();

    std::function<QColor()> m_backdrop;
    bool m_pulsing = false;
    // The frame of the pulse last asked to be painted, -1 before the first.
    qint64 m_paintedFrame = -1;
};

} // namespace wb
