#pragma once

#include "ui/controls/wb_text.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace wb {

class ColorTransition;

// The round icon button of task cards and the header: a 34 px circle with an icon, a tooltip (also its name for a
// screen reader) and a hand cursor. Primary buttons are violet; the others are plain until hovered, when they take the
// accent (or, for a danger button, the danger) colours. A tap (clicked) counts only inside the circle.
class WbIconButton : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kDiameter = 34;
    static constexpr int kLookMs = 120;

    WbIconButton(const QIcon& icon, WbText tooltip, QWidget* parent = nullptr);

    void setPrimary(bool primary);
    void setDanger(bool danger);
    // The icon's side in logical pixels (15, 16 or 17 in the product).
    void setIconPixelSize(int px);
    int iconPixelSize() const { return iconSize().width(); }
    void setTooltipText(WbText tooltip);

    bool isHovered() const { return m_hovered; }

    // The look the button settles at in its current state (the painting gets there over kLookMs).
    QColor fillColor() const;
    QColor iconColor() const;
    QColor ringColor() const;
    QVariantAnimation* lookAnimation() const;

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Look
    {
        QColor fill;
        QColor icon;
        QColor ring;
    };
    Look lookFor(bool hovered) const;
    void setHovered(bool hovered);
    void restyle(bool animate);
    void refresh();
    void showTooltip();

    WbText m_tooltip;
    bool m_primary = false;
    bool m_danger = false;
    bool m_hovered = false;
    ColorTransition* m_look;
};

} // namespace wb
