/*
 * Drives the running-timer dot from a looping QVariantAnimation over kPeriodMs. The animation
 * starts when the widget is shown and stops when it is hidden. paintEvent reads the animation's
 * loop time through phase and pulse, which become the halo's spread and opacity. Repaints are
 * throttled to one per kFrameMs frame, and theme changes repaint too.
 */
#include "ui/widgets/live_dot.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QPainter>
#include <QVariantAnimation>

namespace wb {

LiveDot::LiveDot(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kPeriodMs);
    m_animation->setLoopCount(-1);
    // A slow pulse looks the same at a twentieth of a second a frame, so the dot repaints only when the pulse has
    // moved on by a frame, not at the display's rate.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this] {
        // The frame is the loop time divided by kFrameMs. With kFrameMs at 50, loop times from 100
        // to 149 ms all give frame 2, so those ticks lead to only one update.
        const int frame = m_animation->currentLoopTime() / kFrameMs;
        if (frame == m_paintedFrame)
            return;
        m_paintedFrame = frame;
        update();
    });
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { update(); });
}

qreal LiveDot::phase() const
{
    // A loop time of 400 ms gives phase 0.25 and pulse 0.5, so the halo spreads 2.5 px at opacity
    // 0.275.
    return static_cast<qreal>(m_animation->currentLoopTime()) / kPeriodMs;
}

qreal LiveDot::pulse() const
{
    const qreal v = phase();
    return v < 0.5 ? 2 * v : 2 * (1 - v);
}

void LiveDot::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_animation->state() == QAbstractAnimation::Stopped) {
        // The counter is reset before the restart, so the first frame after being shown repaints
        // even if it matches the index last painted before hiding.
        m_paintedFrame = -1;
        m_animation->start();
    }
}

void LiveDot::hideEvent(QHideEvent* event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}

void LiveDot::paintEvent(QPaintEvent*)
{
    const QColor live = wb().live;
    const QPointF centre = QRectF(rect()).center();
    const qreal r = kDot / 2.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal spread = haloSpread();
    // The spread is 0 at the very start of each period, and then only the solid dot is drawn.
    if (spread > 0) {
        p.setBrush(withOpacity(live, haloOpacity()));
        p.drawEllipse(centre, r + spread, r + spread);
    }
    p.setBrush(live);
    p.drawEllipse(centre, r, r);
}

} // namespace wb
