#include "ui/controls/elided_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace wb {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // Server and user text: a title that looks like markup is shown as it was written.
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::drawnText() const
{
    const int room = contentsRect().width();
    if (m_drawnFor != room || m_drawnFrom != text()) {
        m_drawnFrom = text();
        m_drawnFor = room;
        m_drawn = fontMetrics().elidedText(m_drawnFrom, Qt::ElideRight, room);
    }
    return m_drawn;
}

QSize ElidedLabel::sizeHint() const
{
    if (m_hintText != text() || !m_hint.isValid()) {
        const QFontMetrics fm(font());
        const QMargins m = contentsMargins();
        m_hintText = text();
        m_hint = {fm.horizontalAdvance(m_hintText) + 1 + m.left() + m.right(), fm.height() + m.top() + m.bottom()};
    }
    return m_hint;
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_hint = QSize();
        m_drawnFor = -1;
    }
    QLabel::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    // Drawn as a plain label draws its text, so a style sheet's colour and frame still apply.
    QPainter p(this);
    drawFrame(&p);
    style()->drawItemText(&p, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), drawnText(), foregroundRole());
}

} // namespace wb
