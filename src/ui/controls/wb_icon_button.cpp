/*
 * Paints a 34 px round icon button whose fill, icon and ring colours come from lookFor. Those
 * colours depend on the primary, danger and hovered flags and animate through a ColorTransition,
 * which paintEvent reads back in that order. Hover is tracked by mouse position against the
 * circle, not the square widget. As a result, the hand cursor and the hover colours appear only
 * where hitButton would accept a click.
 */
#include "ui/controls/wb_icon_button.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace wb {

WbIconButton::WbIconButton(const QIcon& icon, WbText tooltip, QWidget* parent)
    : QAbstractButton(parent), m_tooltip(std::move(tooltip)), m_look(new ColorTransition(this, kLookMs, 3))
{
    setIcon(icon);
    setIconSize(QSize(16, 16));
    setFixedSize(kDiameter, kDiameter);
    // Mouse tracking delivers moves with no button pressed, so hover follows the pointer into and
    // out of the circle's corners.
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    followThemeAndLanguage(this, [this] { refresh(); });
    refresh();
}

void WbIconButton::setPrimary(bool primary)
{
    if (primary == m_primary)
        return;
    m_primary = primary;
    // A change of kind jumps to the new colours; only hover animates.
    restyle(false);
}

void WbIconButton::setDanger(bool danger)
{
    if (danger == m_danger)
        return;
    m_danger = danger;
    restyle(false);
}

void WbIconButton::setIconPixelSize(int px)
{
    setIconSize(QSize(px, px));
    update();
}

void WbIconButton::setTooltipText(WbText tooltip)
{
    m_tooltip = std::move(tooltip);
    showTooltip();
}

void WbIconButton::showTooltip()
{
    // The icon says nothing to a screen reader: the tooltip is the button's name, in the language in force.
    const QString text = m_tooltip.resolve();
    setToolTip(text);
    setAccessibleName(text);
}

void WbIconButton::refresh()
{
    showTooltip();
    restyle(false);
}

WbIconButton::Look WbIconButton::lookFor(bool hovered) const
{
    const WbColors& c = wb();
    if (m_primary) {
        const QColor fill = hovered ? c.primaryHover : c.primary;
        // A primary button ignores danger, and its ring matches its fill, so no border shows.
        return {fill, c.white, fill};
    }
    if (!hovered)
        return {c.surface, c.textMuted, c.border};
    if (m_danger)
        return {c.dangerBg, c.danger, c.border};
    return {c.accentBg, c.accentText, c.border};
}

void WbIconButton::restyle(bool animate)
{
    const Look look = lookFor(m_hovered);
    m_look->setTarget({look.fill, look.icon, look.ring}, animate);
}

QColor WbIconButton::fillColor() const
{
    return lookFor(m_hovered).fill;
}

QColor WbIconButton::iconColor() const
{
    return lookFor(m_hovered).icon;
}

QColor WbIconButton::ringColor() const
{
    return lookFor(m_hovered).ring;
}

QVariantAnimation* WbIconButton::lookAnimation() const
{
    return m_look->animation();
}

bool WbIconButton::hitButton(const QPoint& pos) const
{
    // Measures from the pixel's centre. With 34 px, pos (0,0) gives d = (−16.5, −16.5) and 544.5 >
    // 289, which is outside; pos (17,0) gives 272.5, which is inside.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const qreal r = kDiameter / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void WbIconButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // The cursor changes with the hover state, so the corners outside the circle keep the arrow.
    setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    restyle(true);
}

void WbIconButton::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void WbIconButton::enterEvent(QEnterEvent* event)
{
    setHovered(hitButton(event->position().toPoint()));
    QAbstractButton::enterEvent(event);
}

void WbIconButton::leaveEvent(QEvent* event)
{
    // Leaving the widget always clears hover, because no move event arrives once the pointer is
    // outside.
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void WbIconButton::paintEvent(QPaintEvent*)
{
    const std::vector<QColor> look = m_look->current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(look[2], 1));
    p.setBrush(look[0]);
    p.drawEllipse(circle);
    if (showsFocusRing(this)) {
        p.setPen(QPen(wb().accent, 2));
        p.setBrush(Qt::NoBrush);
        // The focus ring is drawn one pixel in, over the 1 px border.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    const qreal side = iconPixelSize();
    // The icon is centred, with its side taken from iconSize's width.
    const QRectF iconRect(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    paintIcon(p, icon(), iconRect, look[1]);
}

} // namespace wb
