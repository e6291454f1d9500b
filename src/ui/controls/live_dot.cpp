/*
 * Drives every pulsing dot from one shared LivePulse. Dots attach when shown and detach when
 * hidden or destroyed, and the frame timer runs only while some dot is attached. Each frame, tick
 * turns the pulse time into a frame index from 0 to 7, and a dot repaints only when its index
 * changes. Pulse time is an offset plus the clock's time since m_since, and pausing folds the
 * elapsed time into the offset.
 */
#include "ui/controls/live_dot.h"

#include "platform/timer_source.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QCoreApplication>
#include <QPainter>
#include <QImage>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace wb {

LivePulse& LivePulse::instance()
{
    // Belongs to the application object, so its timer goes before the event loop does.
    static QPointer<LivePulse> pulse;
    // The QPointer is null again once the application deletes the pulse, so a later call makes a
    // new one.
    if (!pulse) {
        pulse = new LivePulse;
        pulse->setParent(QCoreApplication::instance());
    }
    return *pulse;
}

LivePulse::LivePulse()
{
    useSystemTimers();
}

void LivePulse::useTimers(TimerSource& timers, std::function<qint64()> now)
{
    // Running state and pulse time are read from the old timer and clock before either is
    // replaced, so a switch keeps the pulse where it was.
    const bool running = ticking();
    const qint64 held = currentTime();
    m_timer = timers.makeTimer();
    m_timer->onTimeout = [this] { frame(); };
    m_now = std::move(now);
    m_offset = held;
    restartClock();
    if (running)
        scheduleFrame();
}

void LivePulse::useSystemTimers()
{
    useTimers(TimerSource::system(), {});
}

qint64 LivePulse::clockNow() const
{
    if (m_now)
        return m_now();
    // Without a test clock, a QElapsedTimer that was never started reads as 0.
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

void LivePulse::restartClock()
{
    if (!m_now)
        m_clock.start();
    m_since = clockNow();
}

bool LivePulse::ticking() const
{
    return m_timer && m_timer->isActive();
}

int LivePulse::frameInterval() const
{
    return LiveDot::kFrameMs;
}

qint64 LivePulse::currentTime() const
{
    if (m_paused)
        return m_offset;
    // For example, with offset 500, m_since 1000 and a clock reading of 1300, the time is 500 +
    // 300 = 800 ms.
    return m_offset + clockNow() - m_since;
}

void LivePulse::pause()
{
    m_offset = currentTime();
    m_paused = true;
    m_timer->stop();
}

void LivePulse::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    restartClock();
    // Without dots the timer stays stopped; attach starts it when a dot arrives.
    if (!m_dots.empty())
        scheduleFrame();
}

void LivePulse::setCurrentTime(qint64 ms)
{
    m_offset = ms;
    if (!m_paused)
        restartClock();
    // tick at once repaints any dot whose frame the new time changes, without waiting for the
    // timer.
    tick();
}

void LivePulse::frameNow()
{
    if (m_paused || m_dots.empty())
        return;
    for (LiveDot* dot : m_dots) {
        dot->update();
        // The next tick comes a whole frame later and draws whatever frame that falls in.
        dot->m_paintedFrame = -1;
    }
    scheduleFrame();
}

void LivePulse::attach(LiveDot* dot)
{
    if (std::find(m_dots.begin(), m_dots.end(), dot) != m_dots.end())
        return;
    // The first dot starts the pulse over from 0 and unpauses it.
    if (m_dots.empty()) {
        m_offset = 0;
        m_paused = false;
        restartClock();
        scheduleFrame();
    }
    m_dots.push_back(dot);
}

void LivePulse::detach(LiveDot* dot)
{
    m_dots.erase(std::remove(m_dots.begin(), m_dots.end(), dot), m_dots.end());
    if (m_dots.empty())
        m_timer->stop();
}

// At 600 the next frame, 800, is mid-period with pulse 1 > 0.75, so the wait is 400 ms and 800 is
// skipped; at 0 the next frame, 200, has pulse 0.25, so the wait is 200 ms.
int LivePulse::frameDelay(qint64 at)
{
    const auto pulseAt = [](qint64 ms) {
        const qreal v = static_cast<qreal>(ms % LiveDot::kPeriodMs) / LiveDot::kPeriodMs;
        return v < 0.5 ? 2 * v : 2 * (1 - v);
    };
    // Where the ring is widest it has all but faded out, and a frame there changes next to nothing on screen:
    // it is left out, and the one after it drawn instead.
    return pulseAt(at + LiveDot::kFrameMs) > 0.75 ? 2 * LiveDot::kFrameMs : LiveDot::kFrameMs;
}

void LivePulse::scheduleFrame()
{
    m_timer->start(frameDelay(currentTime()), false);
}

void LivePulse::frame()
{
    // A frame of the timer's is always drawn: its time has moved on by at least a frame since the last.
    for (LiveDot* dot : m_dots)
        dot->m_paintedFrame = -1;
    tick();
    if (!m_paused && !m_dots.empty())
        scheduleFrame();
}

void LivePulse::tick()
{
    // At 1000 ms: 1000 % 1600 = 1000, then 1000 × 8 / 1600 = 5 in integer division, so frame 5.
    const qint64 frame = (currentTime() % LiveDot::kPeriodMs) * LiveDot::kFramesPerPeriod / LiveDot::kPeriodMs;
    for (LiveDot* dot : m_dots)
        dot->advance(frame);
}

namespace {

qreal pulseOfFrame(qint64 frame)
{
    const qreal v = static_cast<qreal>(frame) / LiveDot::kFramesPerPeriod;
    // Frame 4 is the period's middle, with pulse 1 and the ring fully spread and fully
    // transparent; frame 0 has no ring at all.
    return v < 0.5 ? 2 * v : 2 * (1 - v);
}

void drawDot(QPainter& p, const QRectF& box, qreal pulse)
{
    const QColor live = wb().live;
    const QPointF centre = box.center();
    const qreal r = LiveDot::kDot / 2.0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal spread = LiveDot::kMaxSpread * pulse;
    if (spread > 0) {
        p.setBrush(withOpacity(live, 0.55 * (1 - pulse)));
        p.drawEllipse(centre, r + spread, r + spread);
    }
    p.setBrush(live);
    p.drawEllipse(centre, r, r);
}

// The frames of the pulse over a solid backdrop, each drawn once: a frame then costs a copy of its picture.
const QImage& framePicture(qint64 frame, QColor backdrop, QSize size, qreal dpr)
{
    using Key = std::tuple<qint64, QRgb, QRgb, int, int, int>;
    static std::map<Key, QImage> pictures;
    // The live colour is part of the key, so a theme that changes it gets fresh pictures; the
    // scale is keyed in hundredths.
    const Key key{frame, backdrop.rgba(), wb().live.rgba(), size.width(), size.height(), qRound(dpr * 100)};
    auto it = pictures.find(key);
    if (it != pictures.end())
        return it->second;
    // The theme's two backdrops and the frames of a period: a few dozen small pictures at most, unless the
    // display's scale keeps changing.
    if (pictures.size() > 256)
        pictures.clear();
    // RGB32 has no alpha, so the picture is filled with the backdrop; paintEvent uses it only
    // while that backdrop is opaque.
    QImage picture(size * dpr, QImage::Format_RGB32);
    picture.setDevicePixelRatio(dpr);
    picture.fill(backdrop);
    QPainter p(&picture);
    drawDot(p, QRectF(QPointF(), QSizeF(size)), pulseOfFrame(frame));
    p.end();
    return pictures.emplace(key, std::move(picture)).first->second;
}

qint64 shownFrame()
{
    const qint64 at = LivePulse::instance().currentTime() % LiveDot::kPeriodMs;
    // Rounds to the nearest frame and wraps the last one: 1550 ms gives round(7.75) = 8, and 8 % 8
    // is frame 0.
    return std::llround(static_cast<double>(at) * LiveDot::kFramesPerPeriod / LiveDot::kPeriodMs) %
           LiveDot::kFramesPerPeriod;
}

} // namespace

LiveDot::LiveDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        followBackdrop();
        update();
    });
}

void LiveDot::setBackdrop(std::function<QColor()> backdrop)
{
    m_backdrop = std::move(backdrop);
    followBackdrop();
    update();
}

void LiveDot::followBackdrop()
{
    // Opaque painting is claimed only for a backdrop with full alpha, and that same attribute
    // selects the cached-picture path in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent, m_backdrop && m_backdrop().alpha() == 255);
}

LiveDot::~LiveDot()
{
    // A dot destroyed while shown leaves the shared list, so the pulse keeps no pointer to it.
    if (m_pulsing)
        LivePulse::instance().detach(this);
}

qreal LiveDot::phase() const
{
    return static_cast<qreal>(LivePulse::instance().currentTime() % kPeriodMs) / kPeriodMs;
}

qreal LiveDot::pulse() const
{
    const qreal v = phase();
    return v < 0.5 ? 2 * v : 2 * (1 - v);
}

qreal LiveDot::shownPulse() const
{
    return pulseOfFrame(shownFrame());
}

void LiveDot::advance(qint64 frame)
{
    if (frame == m_paintedFrame)
        return;
    m_paintedFrame = frame;
    update();
}

void LiveDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_pulsing) {
        m_pulsing = true;
        // -1 matches no frame, so the first tick after showing always repaints the dot.
        m_paintedFrame = -1;
        LivePulse::instance().attach(this);
    }
}

void LiveDot::hideEvent(QHideEvent* event)
{
    if (m_pulsing) {
        m_pulsing = false;
        LivePulse::instance().detach(this);
    }
    QWidget::hideEvent(event);
}

void LiveDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        // This path calls m_backdrop, which followBackdrop has found set and opaque before setting
        // the attribute.
        p.drawImage(0, 0, framePicture(shownFrame(), m_backdrop(), size(), devicePixelRatioF()));
        return;
    }
    drawDot(p, rect(), shownPulse());
}

} // namespace wb
