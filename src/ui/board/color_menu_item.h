#pragma once

#include <QColor>
#include <QString>
#include <QWidgetAction>

class QMenu;

namespace wb {

// One entry of a pop-up menu: a 10 px dot in a colour, 10 px of space and a label cut with an ellipsis when
// too long, 38 px high. The action's data() is the value; choosing the entry triggers the action (so the
// menu's triggered() carries it) and closes the menu.
class ColorMenuItem : public QWidgetAction
{
    Q_OBJECT

public:
    static constexpr int kHeight = 38;
    static constexpr int kDot = 10;
    static constexpr int kGap = 10;
    static constexpr int kPaddingX = 12;
    static constexpr int kMaxWidth = 280;

    ColorMenuItem(QString value, QColor color, QString label, QObject* parent);

    QString value() const { return data().toString(); }
    QColor color() const { return m_color; }
    QString label() const { return text(); }

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    QColor m_color;
};

// Adds an entry for `value` to the menu and returns it.
ColorMenuItem* colorMenuItem(QMenu* menu, const QString& value, const QColor& color, const QString& label);

} // namespace wb
