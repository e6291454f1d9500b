/*
 * Paints a filter chip as a pill that holds, from left to right, an optional dot, the label, a
 * close mark and a chevron. The same constants size these parts in besidesLabel and place them in
 * paintEvent, so the hint and the painting agree. Fill, ring and label colours go to a
 * ColorTransition in that order, and paintEvent reads them back by the same indices. The chip
 * takes clicks only while a tap action is set: hitButton, mousePressEvent, focus and cursor all
 * depend on m_onTap.
 */
#include "ui/controls/wb_filter_chip.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace wb {

namespace {

// Pixel sizes of the dot, close mark and chevron, each with the gap before or after it.
constexpr qreal kDot = 8;
constexpr qreal kDotGap = 6;
constexpr qreal kClose = 14;
constexpr qreal kCloseGap = 6;
constexpr qreal kChevron = 16;
constexpr qreal kChevronGap = 4;

QFont labelFont()
{
    return wbFont(13, QFont::DemiBold);
}

} // namespace

WbFilterChip::WbFilterChip(WbText label, QWidget* parent)
    : QAbstractButton(parent), m_label(std::move(label)), m_look(new ColorTransition(this, kLookMs, 3))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    // clicked only fires after hitButton accepted, which already requires an action; the check
    // also covers an action cleared during the press.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    followThemeAndLanguage(this, [this] { refresh(); });
    // Sets the text before the first sizeHint, because the hint measures text().
    refresh();
}

void WbFilterChip::setSelected(bool selected)
{
    // Leaving early avoids restarting the colour animation on a repeated call.
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The dot appears only while selected, so selection changes the width.
    updateGeometry();
    restyle(true);
}

void WbFilterChip::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Only a tappable chip can be reached with Tab.
    setFocusPolicy(m_onTap ? Qt::TabFocus : Qt::NoFocus);
    update();
}

void WbFilterChip::setDotColor(std::optional<QColor> color)
{
    m_dotColor = std::move(color);
    updateGeometry();
    // There is no equality check, so setting the same colour still starts an animation.
    restyle(true);
}

void WbFilterChip::setRemovable(bool removable)
{
    m_removable = removable;
    updateGeometry();
    update();
}

void WbFilterChip::setDropDown(bool dropDown)
{
    m_dropDown = dropDown;
    updateGeometry();
    update();
}

void WbFilterChip::setTooltipText(WbText tooltip)
{
    m_tooltip = std::move(tooltip);
    setToolTip(m_tooltip.resolve());
}

void WbFilterChip::refresh()
{
    const QString text = m_label.resolve();
    setText(text);
    setAccessibleName(text);
    setToolTip(m_tooltip.resolve());
    updateGeometry();
    // A theme or language change jumps straight to the new colours rather than animating.
    restyle(false);
}

QColor WbFilterChip::fillColor() const
{
    if (!m_selected)
        return wb().surface;
    return m_dotColor.value_or(wb().primary);
}

QColor WbFilterChip::ringColor() const
{
    // While selected, the ring matches the fill, so no border shows.
    return m_selected ? fillColor() : wb().borderStrong;
}

QColor WbFilterChip::labelColor() const
{
    return m_selected ? wb().white : wb().text;
}

QVariantAnimation* WbFilterChip::lookAnimation() const
{
    return m_look->animation();
}

void WbFilterChip::restyle(bool animate)
{
    m_look->setTarget({fillColor(), ringColor(), labelColor()}, animate);
}

qreal WbFilterChip::besidesLabel() const
{
    qreal w = 2 * kPaddingX;
    if (showsDot())
        w += kDot + kDotGap;
    if (m_removable)
        w += kCloseGap + kClose;
    if (m_dropDown)
        w += kChevronGap + kChevron;
    return w;
}

QString WbFilterChip::shownLabel() const
{
    const QFontMetricsF fm(labelFont());
    // Example: 120 px wide, with a dot and a close mark, leaves 120 − (24 + 14 + 20) = 62 px for
    // the label, so an 80 px label is cut. Negative room is clamped to zero below.
    const qreal room = width() - besidesLabel();
    if (fm.horizontalAdvance(text()) <= room)
        return text();
    return fm.elidedText(text(), Qt::ElideRight, std::max<qreal>(room, 0));
}

QSize WbFilterChip::sizeHint() const
{
    const QFontMetricsF fm(labelFont());
    const qreal w = besidesLabel() + fm.horizontalAdvance(text());
    // The height is at least kMinHeight; a 17 px font line gives 29, so 32 is used.
    const qreal h = std::max<qreal>(kMinHeight, std::ceil(fm.height()) + 12);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(h)};
}

bool WbFilterChip::hitButton(const QPoint& pos) const
{
    // The whole rectangle counts, not just the rounded shape.
    return m_onTap && rect().contains(pos);
}

void WbFilterChip::mousePressEvent(QMouseEvent* event)
{
    // An inert chip leaves the press to whatever lies under it.
    if (!m_onTap) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void WbFilterChip::paintEvent(QPaintEvent*)
{
    const std::vector<QColor> look = m_look->current();
    const QColor& fill = look[0];
    const QColor& ring = look[1];
    const QColor& label = look[2];

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px ring on pixel centres, so it stays sharp and inside the
    // widget.
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = pill.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);
    p.fillPath(shape, fill);

    // Touch feedback of a tappable chip, clipped to the pill.
    if (m_onTap && (isDown() || underMouse()))
        p.fillPath(shape, withOpacity(label, isDown() ? 0.12 : 0.08));

    p.setPen(QPen(ring, showsFocusRing(this) ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    const qreal cy = rect().height() / 2.0;
    qreal x = kPaddingX;
    if (showsDot()) {
        const QRectF dot(x, cy - kDot / 2, kDot, kDot);
        p.setPen(Qt::NoPen);
        // The dot is white on a fill that is itself the dot colour: a translucent outer ring with
        // a solid core.
        p.setBrush(withOpacity(QColor(Qt::white), 0.54));
        p.drawEllipse(dot);
        p.setBrush(QColor(Qt::white));
        p.drawEllipse(dot.adjusted(1.5, 1.5, -1.5, -1.5));
        x += kDot + kDotGap;
    }
    p.setFont(font);
    p.setPen(label);
    const QString shown = shownLabel();
    const qreal textWidth = fm.horizontalAdvance(shown);
    // One extra pixel keeps rounding from clipping the last glyph.
    p.drawText(QRectF(x, 0, textWidth + 1, rect().height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    x += textWidth;
    if (m_removable) {
        x += kCloseGap;
        paintIcon(p, wbIcon(u"close"), QRectF(x, cy - kClose / 2, kClose, kClose), withOpacity(label, 0.85));
        x += kClose;
    }
    if (m_dropDown) {
        x += kChevronGap;
        // The chevron takes the muted colour directly, outside the animated look.
        paintIcon(p, wbIcon(u"chevron-down"), QRectF(x, cy - kChevron / 2, kChevron, kChevron), wb().textMuted);
    }
}

} // namespace wb
