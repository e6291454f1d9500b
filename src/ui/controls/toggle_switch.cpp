/*
 * Paints a checkable button as a rounded track with a knob. While on, the track is filled with the
 * primary colour and the knob is a larger white one at the right end. While off, the track is
 * bordered and the knob is a smaller muted one at the left. For the 44×26 hint, the track is 42×24
 * with radius 12, and the knob is 16 px wide on, 12 px off.
 */
#include "ui/controls/toggle_switch.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QPainter>

namespace wb {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A switch that cannot be changed must not look like one that can.
    if (!isEnabled())
        p.setOpacity(0.45);
    // The 1 px inset keeps the 1.5 px border, which extends 0.75 px outward, inside the widget.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(c.borderStrong, 1.5));
    p.setBrush(isChecked() ? c.primary : c.hover);
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = isChecked() ? track.height() - 8 : track.height() - 12;
    // The knob's centre sits one radius in from the track's end, so the knob stays inside the
    // rounded cap.
    const qreal cx = isChecked() ? track.right() - radius : track.left() + radius;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? c.white : c.textMuted);
    p.drawEllipse(QPointF(cx, track.center().y()), knob / 2, knob / 2);
    if (hasFocus() && showsFocusRing(this)) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c.accent, 2));
        // The focus ring lies just outside the track, so its radius grows by one to stay parallel.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }
}

} // namespace wb
