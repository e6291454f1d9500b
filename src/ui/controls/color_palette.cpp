/*
 * Provides the fixed client and project colour lists, turns colour text into a QColor, and builds
 * round swatch buttons placed by a WrapLayout. The palette relays a swatch's click as colorTapped
 * with that swatch's text. It marks a swatch only through setChosen, which compares the texts
 * exactly.
 */
#include "ui/controls/color_palette.h"

#include "ui/style/theme.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/wrap_layout.h"

#include <QPainter>
#include <QRegularExpression>

namespace wb {

const QStringList& clientPalette()
{
    static const QStringList colors{
        QStringLiteral("#3b82f6"), QStringLiteral("#ef4444"), QStringLiteral("#22c55e"), QStringLiteral("#f59e0b"),
        QStringLiteral("#a855f7"), QStringLiteral("#ec4899"), QStringLiteral("#14b8a6"), QStringLiteral("#64748b"),
    };
    return colors;
}

const QStringList& projectPalette()
{
    static const QStringList colors{
        QStringLiteral("#64748b"), QStringLiteral("#0ea5e9"), QStringLiteral("#8b5cf6"),
        QStringLiteral("#10b981"), QStringLiteral("#f59e0b"), QStringLiteral("#ef4444"),
    };
    return colors;
}

QColor recordColor(const QString& text)
{
    static const QRegularExpression sixHex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    // QColor would also read colour names and short forms, so the pattern admits only #RRGGBB;
    // "#3B82F6" is used as it is, while "red" or "#fff" gives kFallbackSlate.
    return sixHex.match(text).hasMatch() ? QColor(text) : QColor::fromRgba(kFallbackSlate);
}

ColorSwatch::ColorSwatch(QString color, int diameter, QWidget* parent)
    : QAbstractButton(parent), m_color(std::move(color)), m_diameter(diameter)
{
    setObjectName(QStringLiteral("colorSwatch"));
    setAccessibleName(m_color);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click does not take the focus, so the focus ring appears only after
    // keyboard travel.
    setFocusPolicy(Qt::TabFocus);
    followThemeAndLanguage(this, [this] { update(); });
}

void ColorSwatch::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    update();
}

QSize ColorSwatch::sizeHint() const
{
    // Room is left for the ring and its gap on each side; a 24 px circle gives 24 + 2 × (2 + 2) =
    // 32 px.
    const int side = m_diameter + 2 * (kRing + kRingGap);
    return {side, side};
}

bool ColorSwatch::hitButton(const QPoint& pos) const
{
    const QPointF centre = QRectF(rect()).center();
    const QPointF d = QPointF(pos) - centre;
    // Presses count inside the circle plus its gap, a round area, so the square's corners do not
    // press the swatch.
    const double r = m_diameter / 2.0 + kRingGap;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void ColorSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double r = m_diameter / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(recordColor(m_color));
    p.drawEllipse(centre, r, r);
    if (m_chosen || hasFocus()) {
        // A pen is centred on its path, so a radius half a ring beyond the gap puts the ring's
        // inner edge exactly kRingGap from the circle.
        const double ringR = r + kRingGap + kRing / 2.0;
        p.setBrush(Qt::NoBrush);
        // A chosen swatch rings in the text colour; one that is only focused rings in the accent
        // colour.
        p.setPen(QPen(m_chosen ? wb().text : wb().accent, kRing));
        p.drawEllipse(centre, ringR, ringR);
    }
}

ColorPalette::ColorPalette(const QStringList& colors, int diameter, int spacing, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colorPalette"));
    auto* layout = new WrapLayout(spacing, spacing, Qt::AlignLeft, this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString& color : colors) {
        auto* swatch = new ColorSwatch(color, diameter, this);
        layout->addWidget(swatch);
        m_swatches.append(swatch);
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { Q_EMIT colorTapped(color); });
    }
}

void ColorPalette::setChosen(const QString& color)
{
    m_chosen = color;
    for (ColorSwatch* swatch : m_swatches)
        swatch->setChosen(swatch->color() == color);
}

ColorSwatch* ColorPalette::swatch(const QString& color) const
{
    for (ColorSwatch* swatch : m_swatches) {
        if (swatch->color() == color)
            return swatch;
    }
    return nullptr;
}

} // namespace wb
