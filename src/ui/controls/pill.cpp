/*
 * Paints a one-line label on a fully rounded fill, sized to its text plus 10 px a side but never
 * wider than its maximum; text beyond that width is cut with an ellipsis, and the tooltip keeps it
 * whole.
 */
#include "ui/controls/pill.h"

#include "ui/style/wb_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace wb {

Pill::Pill(QString text, QColor fill, QColor ink, int maxWidth, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_fill(fill), m_ink(ink), m_max(maxWidth)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(m_text);
}

QSize Pill::sizeHint() const
{
    const QFontMetricsF fm(wbFont(12, QFont::Bold));
    // The 20 matches the 10 px inset on each side in paintEvent; the extra 1 absorbs rounding so a
    // text that fits is not elided.
    const int w = qCeil(fm.horizontalAdvance(m_text)) + 20 + 1;
    return {std::min(w, m_max), qCeil(fm.height()) + 4};
}

QSize Pill::minimumSizeHint() const
{
    return {24, sizeHint().height()};
}

void Pill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    const QRectF r = rect();
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(wbFont(12, QFont::Bold));
    p.setPen(m_ink);
    const QRect inner = rect().adjusted(10, 0, -10, 0);
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(p.font()).elidedText(m_text, Qt::ElideRight, inner.width()));
}

} // namespace wb
