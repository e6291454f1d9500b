#pragma once

#include <QWidget>

class QVariantAnimation;

namespace wb {

// The pulsing green dot of a running timer: an 8 px dot whose halo ring spreads up to 5 px while fading and
// comes back, every 1600 ms without end. The widget is 18 px square so the halo has room around the dot.
// The pulse runs only while the dot is shown, and repaints at 20 frames a second.
class LiveDot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDot = 8;
    static constexpr int kMaxSpread = 5;
    static constexpr int kPeriodMs = 1600;
    // The pulse is drawn anew at most every this many milliseconds (20 frames a second).
    static constexpr int kFrameMs = 50;

    explicit LiveDot(QWidget* parent = nullptr);

    // The animation's value v in [0, 1) within the current period.
    qreal phase() const;
    // a = 2v for the first half of the period, 2(1 - v) for the second.
    qreal pulse() const;
    qreal haloSpread() const { return kMaxSpread * pulse(); }
    qreal haloOpacity() const { return 0.55 * (1 - pulse()); }

    QVariantAnimation* animation() const { return m_animation; }

    QSize sizeHint() const override { return {kDot + 2 * kMaxSpread, kDot + 2 * kMaxSpread}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_animation;
    // The frame of the pulse last asked to be painted, -1 before the first.
    int m_paintedFrame = -1;
};

} // namespace wb
