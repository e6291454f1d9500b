/*
 * Builds menu entries that show a coloured dot beside a label. ColorMenuItem is a QWidgetAction
 * holding the value in data() and the label in text(). For each menu that shows it, createWidget()
 * makes a ColorMenuRow, which sizes itself to the label, paints the dot and cut text, highlights
 * under the mouse or as the menu's active action, and on a left-button release hides the menu and
 * then triggers the action.
 */
#include "ui/board/color_menu_item.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace wb {

namespace {

// Holds the action through a QPointer, so once the action is deleted the row paints only its
// highlight and ignores clicks.
class ColorMenuRow : public QWidget
{
public:
    ColorMenuRow(ColorMenuItem* item, QWidget* parent) : QWidget(parent), m_item(item)
    {
        setObjectName(QStringLiteral("colorMenuRow"));
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        setFixedHeight(ColorMenuItem::kHeight);
        setMaximumWidth(ColorMenuItem::kMaxWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QString());
        // Colours are read at paint time, so a theme change only needs a repaint.
        connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { update(); });
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF fm(wbFont(14));
        // Example: a label 100 px wide gives 24 + 10 + 10 + 100 = 144, so a hint of 145 px, never
        // more than 280.
        const qreal w = 2 * ColorMenuItem::kPaddingX + ColorMenuItem::kDot + ColorMenuItem::kGap +
                        fm.horizontalAdvance(m_item ? m_item->label() : QString());
        return {std::min(ColorMenuItem::kMaxWidth, qCeil(w) + 1), ColorMenuItem::kHeight};
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the row, after dragging off it, chooses nothing.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !m_item)
            return;
        // Tells whether this row survived hiding the menu before the action is triggered.
        QPointer<ColorMenuRow> self(this);
        // Close first: the handler of the choice may rebuild or delete the menu.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* menu = qobject_cast<QMenu*>(w)) {
                menu->hide();
                break;
            }
        }
        if (self && m_item)
            m_item->trigger();
    }

    void paintEvent(QPaintEvent*) override
    {
        const WbColors& c = wb();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QMenu* menu = nullptr;
        for (QWidget* w = parentWidget(); w && !menu; w = w->parentWidget())
            menu = qobject_cast<QMenu*>(w);
        // The highlight also follows keyboard movement, which sets the menu's active action
        // without any hover.
        const bool active = underMouse() || (menu && m_item && menu->activeAction() == m_item);
        if (active) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.hover);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        if (!m_item)
            return;
        const qreal cy = height() / 2.0;
        qreal x = ColorMenuItem::kPaddingX;
        p.setPen(Qt::NoPen);
        p.setBrush(m_item->color());
        p.drawEllipse(QRectF(x, cy - ColorMenuItem::kDot / 2.0, ColorMenuItem::kDot, ColorMenuItem::kDot));
        x += ColorMenuItem::kDot + ColorMenuItem::kGap;
        const QFont font = wbFont(14);
        p.setFont(font);
        p.setPen(c.text);
        // Space left for text: the width less 32 px for padding, dot and gap and 12 px right
        // padding; a 280 px row leaves 236.
        const qreal available = width() - x - ColorMenuItem::kPaddingX;
        const QString shown = QFontMetricsF(font).elidedText(m_item->label(), Qt::ElideRight, available);
        p.drawText(QRectF(x, 0, available, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

private:
    QPointer<ColorMenuItem> m_item;
};

} // namespace

ColorMenuItem::ColorMenuItem(QString value, QColor color, QString label, QObject* parent)
    : QWidgetAction(parent), m_color(std::move(color))
{
    // The value lives in the action's data, where value() and the menu's triggered() receivers
    // read it.
    setData(value);
    setText(label);
}

QWidget* ColorMenuItem::createWidget(QWidget* parent)
{
    return new ColorMenuRow(this, parent);
}

ColorMenuItem* colorMenuItem(QMenu* menu, const QString& value, const QColor& color, const QString& label)
{
    // Parented to the menu, which deletes it with itself.
    auto* item = new ColorMenuItem(value, color, label, menu);
    menu->addAction(item);
    return item;
}

} // namespace wb
