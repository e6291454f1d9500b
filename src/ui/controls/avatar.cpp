/*
 * Paints a round avatar in layers: the accent ground, then the mark (an icon if one is set, else
 * the letter), then the picture clipped to the circle. Each setter stores its value and schedules
 * a repaint, and all drawing happens in paintEvent.
 */
#include "ui/controls/avatar.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace wb {

Avatar::Avatar(int diameter, QWidget* parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void Avatar::setLetter(const QString& letter)
{
    if (letter == m_letter)
        return;
    m_letter = letter;
    update();
}

void Avatar::setLetterFont(int pixelSize, QFont::Weight weight)
{
    m_letterSize = pixelSize;
    m_letterWeight = weight;
    update();
}

void Avatar::setIcon(const QIcon& icon, const QRectF& where)
{
    m_icon = icon;
    m_iconRect = where;
    update();
}

void Avatar::setMarkUnderPicture(bool under)
{
    m_markUnderPicture = under;
    update();
}

void Avatar::setPicture(QPixmap picture)
{
    m_picture = std::move(picture);
    update();
}

void Avatar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.fillPath(circle, wb().accentBg);
    // The mark is painted only when there is no picture, or when it has been asked to show beneath
    // one.
    if (m_picture.isNull() || m_markUnderPicture)
        paintMark(p);
    if (!m_picture.isNull()) {
        // Clipping to the circle keeps the picture's corners off the square widget.
        p.setClipPath(circle);
        // Filled edge to edge: a picture that is not square is cut rather than leaving bands of ground.
        p.drawPixmap(rect(), m_picture.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding,
                                              Qt::SmoothTransformation));
    }
}

void Avatar::paintMark(QPainter& p) const
{
    // An icon takes the place of the letter; the letter is drawn only while no icon is set.
    if (!m_icon.isNull()) {
        paintIcon(p, m_icon, m_iconRect, wb().accentText);
        return;
    }
    p.setPen(wb().accentText);
    p.setFont(wbFont(m_letterSize, m_letterWeight));
    p.drawText(rect(), Qt::AlignCenter, m_letter);
}

} // namespace wb
