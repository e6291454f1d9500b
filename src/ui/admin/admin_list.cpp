#include "ui/admin/admin_list.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/accessible_role.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wb {

AdminList::AdminList(const QString& name, QWidget* parent) : QScrollArea(parent)
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from row to row; the list itself is no stop of its own (a nameless one).
    setFocusPolicy(Qt::NoFocus);
    auto* outer = new QWidget;
    outer->setObjectName(name + QStringLiteral("Outer"));
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    centre->setSpacing(0);
    m_content = new QWidget(outer);
    m_content->setObjectName(name + QStringLiteral("Column"));
    m_content->setMaximumWidth(kMaxWidth);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The column goes to the top here, at the height its rows ask for at its width; aligning the column's own
    // layout instead would give wrapping rows only their one-line height.
    centre->addWidget(m_content, 1, Qt::AlignTop);
    setWidget(outer);
    // The list sits on the window's ground, not on the scroll area's own.
    viewport()->setAutoFillBackground(false);
    outer->setAutoFillBackground(false);
}

AdminRow::AdminRow(QWidget* parent) : QWidget(parent)
{
    // Pressed like a button; each kind of row names itself by what it shows.
    setAccessibleRole(this, QAccessible::Button);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

void AdminRow::paintEvent(QPaintEvent*)
{
    const bool ring = hasFocus() && showsFocusRing(this);
    if (!m_hovered && !ring)
        return;
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(m_hovered ? QBrush(c.hover) : QBrush(Qt::NoBrush));
    p.setPen(ring ? QPen(c.accent, 2) : QPen(Qt::NoPen));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

void AdminRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT activated();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AdminRow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT activated();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void AdminRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void AdminRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

AdminBadge::AdminBadge(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setFont(wbFont(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followThemeAndLanguage(this, [this] { update(); });
}

QSize AdminBadge::sizeHint() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(text()) + 12, fm.height() + 4};
}

void AdminBadge::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, c.accentBg);
    p.setPen(c.accentText);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace wb
