/*
 * Draws a full-width clickable row: an accent icon on the left, a bold label elided to fit, and a
 * chevron pointing right. A rounded hover background appears on hover, on press, or on keyboard
 * focus, and focus adds an accent outline when a focus ring should show. The size hint grows with
 * the label.
 */
#include "ui/account/link_tile.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace wb {

LinkTile::LinkTile(const char* icon, const QString& objectName, QWidget* parent)
    : QAbstractButton(parent), m_icon(wbIcon(QString::fromLatin1(icon)))
{
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

QSize LinkTile::sizeHint() const
{
    // Adds 80 to the label's width: 40 before the text, 36 after it, and 4 more.
    return {QFontMetrics(wbFont(14, QFont::DemiBold)).horizontalAdvance(text()) + 80, 46};
}

void LinkTile::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || (hasFocus() && showsFocusRing(this))) {
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(bg, c.hover);
        if (hasFocus() && showsFocusRing(this)) {
            p.setPen(QPen(c.accent, 2));
            p.drawPath(bg);
        }
    }
    const qreal mid = height() / 2.0;
    paintIcon(p, m_icon, QRectF(8, mid - 10, 20, 20), c.accentText);
    p.setPen(c.text);
    p.setFont(wbFont(14, QFont::DemiBold));
    // The text runs from x 40 to 36 short of the right edge and is elided on the right. For
    // example, a 300-wide tile gives a 224-wide text area.
    const QRect textRect(40, 0, width() - 40 - 36, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
    // The chevron points to the right: the arrow-down icon turned a quarter.
    p.save();
    // The icon is drawn centred on the moved origin, 18 from the right edge and vertically
    // centred; rotating by -90 turns the downward arrow to point right.
    p.translate(width() - 18, mid);
    p.rotate(-90);
    paintIcon(p, wbIcon(u"chevron-down"), QRectF(-8, -8, 16, 16), c.textMuted);
    p.restore();
}

} // namespace wb
