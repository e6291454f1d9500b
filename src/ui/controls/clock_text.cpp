/*
 * Draws a time string one character at a time, giving each digit the advance of the font's widest
 * digit so the text keeps its width as figures change. While the length stays the same, setText
 * repaints only from the first changed character onward. When the length changes, it asks for new
 * geometry instead.
 */
#include "ui/controls/clock_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace wb {

ClockText::ClockText(QFont font, QColor color, QWidget* parent) : QWidget(parent), m_color(std::move(color))
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ClockText::setText(const QString& text)
{
    if (text == m_text)
        return;
    // A new length changes the widget's size, so the whole widget is laid out and painted again.
    const bool resize = text.size() != m_text.size();
    // Each second changes the last figure or two: only their cells are drawn again (a couple of pixels more on
    // the left, for a glyph that reaches past its cell).
    qsizetype same = 0;
    if (!resize)
        while (same < text.size() && text[same] == m_text[same])
            ++same;
    // x is the left edge of the first differing character, the sum of the advances before it;
    // "01:42:34" to "01:42:35" gives same = 7.
    qreal x = 0;
    for (qsizetype i = 0; i < same; ++i)
        x += advance(m_text[i]);
    m_text = text;
    setAccessibleName(text);
    if (resize) {
        updateGeometry();
        update();
        return;
    }
    const int left = std::max(0, static_cast<int>(std::floor(x)) - 2);
    update(QRect(left, 0, width() - left, height()));
}

void ClockText::setColor(QColor color)
{
    m_color = std::move(color);
    update();
}

qreal ClockText::digitWidth() const
{
    const QFontMetricsF fm(font());
    qreal w = 0;
    for (char d = '0'; d <= '9'; ++d)
        w = std::max(w, fm.horizontalAdvance(QLatin1Char(d)));
    return w;
}

qreal ClockText::advance(QChar c) const
{
    return c.isDigit() ? digitWidth() : QFontMetricsF(font()).horizontalAdvance(c);
}

QSize ClockText::sizeHint() const
{
    qreal w = 0;
    for (QChar c : m_text)
        w += advance(c);
    return {static_cast<int>(std::ceil(w)) + 1, static_cast<int>(std::ceil(QFontMetricsF(font()).height()))};
}

void ClockText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(m_color);
    qreal x = 0;
    for (QChar c : m_text) {
        const qreal w = advance(c);
        // Each character is centred in its cell, so a narrow digit such as 1 sits in the middle of
        // a full digit cell.
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignCenter, QString(c));
        x += w;
    }
}

} // namespace wb
