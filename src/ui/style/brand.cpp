/*
 * Paints the product's logo as three widgets: a mark drawn from vector paths laid out in a 64-unit
 * design square and scaled to the widget, a two-run wordmark, and a row that holds both. Colours
 * are read from wb() on every paint rather than stored, and each widget repaints when
 * ThemeNotifier reports a change, so a theme switch needs no other call. The size setters do
 * nothing for an unchanged size; otherwise they update geometry before repainting so layouts pick
 * up the new hint.
 */
#include "ui/style/brand.h"

#include "ui/style/theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace wb {

namespace {

const QString kName = QStringLiteral("Workbloom");
constexpr int kFirstRunLength = 4; // "Work" | "bloom"
constexpr qreal kDesignSize = 64;
constexpr qreal kRingSweep = 5.32; // radians, clockwise on screen from three o'clock

// A four-pointed star: move to the first pair, then one quadratic curve per (control, end) group, closed.
QPainterPath star(std::initializer_list<qreal> points)
{
    // The groups after the first pair are read four at a time; the loop's i + 3 < size test drops
    // any trailing values that do not complete a group.
    const std::vector<qreal> p(points);
    QPainterPath path;
    path.moveTo(p[0], p[1]);
    for (size_t i = 2; i + 3 < p.size(); i += 4)
        path.quadTo(p[i], p[i + 1], p[i + 2], p[i + 3]);
    // Both shapes end their last curve on the starting point, so closing adds no visible segment.
    path.closeSubpath();
    return path;
}

const QPainterPath& spark()
{
    // Eighteen values: the start point and four curves, all in design units.
    static const QPainterPath path =
        star({32, 16, 34.6, 29.4, 46, 32, 34.6, 34.6, 32, 48, 29.4, 34.6, 18, 32, 29.4, 29.4, 32, 16});
    return path;
}

const QPainterPath& miniStar()
{
    // Built once on first use, like spark().
    static const QPainterPath path =
        star({54.2, 14, 54.9, 19.8, 60.7, 20.5, 54.9, 21.2, 54.2, 27, 53.5, 21.2, 47.7, 20.5, 53.5, 19.8, 54.2, 14});
    return path;
}

void repaintOnThemeChange(QWidget* widget)
{
    // The widget is the connection's context, so the connection ends when the widget is destroyed.
    QObject::connect(ThemeNotifier::instance(), &ThemeNotifier::changed, widget, [widget] { widget->update(); });
}

} // namespace

// ---- BrandMark

BrandMark::BrandMark(qreal markSize, QWidget* parent) : QWidget(parent), m_size(markSize)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(kName);
    repaintOnThemeChange(this);
}

void BrandMark::setMarkSize(qreal markSize)
{
    // Exact comparison: any different value, however close, relayouts and repaints.
    if (markSize == m_size)
        return;
    m_size = markSize;
    updateGeometry();
    update();
}

QSize BrandMark::sizeHint() const
{
    // Rounded up so a fractional size is never clipped: 31.5 gives a 32 by 32 hint.
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void BrandMark::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is in design units; a markSize of 32 scales by 0.5, pen width included.
    p.scale(m_size / kDesignSize, m_size / kDesignSize);

    QPen ring(c.markRing, 5);
    ring.setCapStyle(Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    // A circle of radius 25 centred on the design square's middle, at (32, 32).
    const QRectF circle(32 - 25, 32 - 25, 50, 50);
    arc.arcMoveTo(circle, 0);
    // Qt counts angles counter-clockwise, so a clockwise sweep is negative.
    arc.arcTo(circle, 0, -kRingSweep * 180 / std::numbers::pi);
    // The sweep of about 304.8 degrees leaves the rest of the circle open.
    p.drawPath(arc);

    p.setPen(Qt::NoPen);
    p.fillPath(spark(), c.markAccent);
    // The small star is the same amber in both themes, so it comes from the constant rather than
    // the palette.
    p.fillPath(miniStar(), QColor::fromRgba(kAmber));
}

// ---- BrandWordmark

BrandWordmark::BrandWordmark(qreal fontSize, QWidget* parent) : QWidget(parent), m_size(fontSize)
{
    // Runs before any runFont call so the brand family can resolve; repeated calls do no more
    // work.
    registerFonts();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(kName);
    repaintOnThemeChange(this);
}

void BrandWordmark::setFontSize(qreal fontSize)
{
    if (fontSize == m_size)
        return;
    m_size = fontSize;
    updateGeometry();
    update();
}

QFont BrandWordmark::runFont(bool italic) const
{
    QFont f(kBrandFontFamily);
    // Never below one pixel, since a zero or negative pixel size is not valid for QFont.
    f.setPixelSize(std::max(1, qRound(m_size)));
    f.setWeight(QFont::Medium);
    f.setItalic(italic);
    // Tightens letters by 2% of the size: a size of 24 gives −0.48 pixels.
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.02 * m_size);
    return f;
}

QSize BrandWordmark::sizeHint() const
{
    const QFontMetricsF first(runFont(false));
    const QFontMetricsF second(runFont(true));
    const QString tail = kName.mid(kFirstRunLength);
    // The italic run leans past its advance; keep its last letter inside the widget.
    const qreal tailWidth = std::max(second.horizontalAdvance(tail), second.boundingRect(tail).right());
    const qreal width = first.horizontalAdvance(kName.left(kFirstRunLength)) + tailWidth;
    // The extra pixel absorbs rounding in the summed advances; the height is the font size itself,
    // rounded up.
    return {static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(m_size))};
}

void BrandWordmark::paintEvent(QPaintEvent*)
{
    const WbColors& c = wb();
    const QFont headFont = runFont(false);
    const QFont tailFont = runFont(true);
    const QFontMetricsF head(headFont);
    // A line exactly one font size tall: the baseline divides it as the font's ascent and descent do.
    const qreal baseline = m_size * head.ascent() / (head.ascent() + head.descent());

    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(headFont);
    p.setPen(c.text);
    const QString first = kName.left(kFirstRunLength);
    p.drawText(QPointF(0, baseline), first);
    p.setFont(tailFont);
    p.setPen(c.markAccent);
    // The tail starts exactly where the head's advance ends, the same width sizeHint adds up.
    p.drawText(QPointF(head.horizontalAdvance(first), baseline), kName.mid(kFirstRunLength));
}

// ---- BrandLogo

BrandLogo::BrandLogo(qreal markSize, qreal wordSize, QWidget* parent)
    : QWidget(parent), m_mark(new BrandMark(markSize, this)), m_wordmark(new BrandWordmark(wordSize, this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(kName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The gap grows with the mark: 32 gives round(9.6) = 10 pixels.
    row->setSpacing(qRound(0.3 * markSize));
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    row->addWidget(m_wordmark, 0, Qt::AlignVCenter);
}

} // namespace wb
