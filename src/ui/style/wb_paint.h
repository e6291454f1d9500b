#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QObject>
#include <QRectF>
#include <QStringView>

#include <functional>
#include <vector>

class QPainter;
class QPainterPath;
class QPixmap;
class QVariantAnimation;
class QWidget;

namespace wb {

// A bundled monochrome icon (":/icons/<name>.svg"): play, pause, copy, archive, unarchive, trash, close, chevron-down,
// monitor, sun, moon. Controls tint it to the colour of their state with paintIcon.
QIcon wbIcon(QStringView name);

// Paints a monochrome icon in one colour, whatever colour its source uses. The tinted drawing is kept per icon,
// colour, size and pixel ratio (a bounded number of them), so repainting costs a copy of pixels.
void paintIcon(QPainter& painter, const QIcon& icon, const QRectF& rect, const QColor& color);
// A bundled icon tinted into a square icon of `size` logical pixels (at 1× and 2×) for the stock buttons and
// labels. Tinted icons are kept (a bounded number of them), so a list may ask for one per row.
QIcon tintedIcon(QStringView name, const QColor& color, int size = 16);

// The interface font (Manrope with its fallbacks) at a pixel size and weight.
QFont wbFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// A rounded card in the surface colour with a 1 px hairline in the border colour. The line runs through the middle
// of the outermost pixels of `box` (a widget's rect, say), so it stays sharp at 1x. Switches antialiasing on.
void paintHairlineCard(QPainter& painter, const QRectF& box, qreal radius);
// The same card over a shape from hairlineCardShape, for cards that then paint clipped to their outline (a stripe
// along the edge). Qt draws the two forms' curves a little differently, so each screen keeps the form it has.
QPainterPath hairlineCardShape(const QRectF& box, qreal radius);
void paintHairlineCard(QPainter& painter, const QPainterPath& shape);

// Readies the painter for a picture in a frame with rounded corners: smooth edges and scaling, and everything
// after it clipped to the frame, whose outline it returns.
QPainterPath clipToPictureFrame(QPainter& painter, const QRectF& box, qreal radius);
// Draws a picture over the whole of `box`, centred and with its aspect kept, cut to the box where it sticks out
// (a cover crop). Measured in logical pixels, so a picture of pixel ratio 2 covers the box as one of ratio 1 does.
void paintCovering(QPainter& painter, const QRectF& box, const QPixmap& picture);

QColor withOpacity(QColor color, qreal opacity);
QColor blend(const QColor& from, const QColor& to, qreal t);

// Moves a set of colours to a new target over a fixed time; the owner paints current(). A theme change jumps
// straight to the target, since palette colours never blend.
class ColorTransition : public QObject
{
public:
    ColorTransition(QWidget* owner, int durationMs, size_t count);

    void setTarget(std::vector<QColor> target, bool animate);
    const std::vector<QColor>& target() const { return m_to; }
    std::vector<QColor> current() const;
    QVariantAnimation* animation() const { return m_animation; }

private:
    QVariantAnimation* m_animation;
    std::vector<QColor> m_from;
    std::vector<QColor> m_to;
};

// Whether to draw a focus ring: only once the user moves focus with the keyboard, not for the focus a window
// hands its first control when it opens.
bool showsFocusRing(const QWidget* widget);

// Calls `refresh` on the widget whenever the theme or the interface language changes.
void followThemeAndLanguage(QWidget* widget, std::function<void()> refresh);

} // namespace wb
