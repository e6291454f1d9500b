#pragma once

#include "ui/controls/wb_text.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace wb {

class ColorTransition;

// A chip of the board's filter rows: a pill with a label, optionally a leading colour dot (when selected), a
// close mark (removable form) or a chevron (drop-down form). It only shows; what a tap does is the caller's,
// and without a tap action it takes no clicks and shows no feedback.
class WbFilterChip : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kMinHeight = 32;
    static constexpr int kPaddingX = 12;
    static constexpr int kLookMs = 150;

    explicit WbFilterChip(WbText label, QWidget* parent = nullptr);

    QString label() const { return text(); }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // An empty action makes the chip inert.
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return static_cast<bool>(m_onTap); }
    void setDotColor(std::optional<QColor> color);
    void setRemovable(bool removable);
    void setDropDown(bool dropDown);
    void setTooltipText(WbText tooltip);

    // The look the chip settles at (the painting gets there over kLookMs).
    QColor fillColor() const;
    QColor ringColor() const;
    QColor labelColor() const;
    // Whether the white dot precedes the label: only on a selected chip with a dot colour.
    bool showsDot() const { return m_selected && m_dotColor.has_value(); }
    QVariantAnimation* lookAnimation() const;

    // The label as the chip draws it at its present width: whole while it fits, else cut with an ellipsis, so a
    // chip narrowed to its row (a long client name) still ends in its close mark or chevron.
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refresh();
    void restyle(bool animate);
    // The width of everything but the label: the padding, the dot, the close mark and the chevron.
    qreal besidesLabel() const;

    WbText m_label;
    WbText m_tooltip;
    bool m_selected = false;
    bool m_removable = false;
    bool m_dropDown = false;
    std::optional<QColor> m_dotColor;
    std::function<void()> m_onTap;
    ColorTransition* m_look;
};

} // namespace wb
