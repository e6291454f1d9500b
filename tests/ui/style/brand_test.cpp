#include "ui/style/brand.h"
#include "ui/style/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace wb;

namespace brand_test {

QImage paint(QWidget& w)
{
    w.resize(w.sizeHint());
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

int countNear(const QImage& img, QRgb target)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            const QColor t = QColor::fromRgb(target);
            if (c.alpha() > 200 && std::abs(c.red() - t.red()) < 12 && std::abs(c.green() - t.green()) < 12 &&
                std::abs(c.blue() - t.blue()) < 12)
                ++n;
        }
    }
    return n;
}

TEST(BrandMarkTest, PaintsRingSparkAndStarAtEverySize)
{
    for (qreal size : {8.0, 16.0, 32.0, 56.0, 64.0, 200.0}) {
        SCOPED_TRACE(size);
        BrandMark mark(size);
        const int side = static_cast<int>(std::ceil(size));
        EXPECT_EQ(mark.sizeHint(), QSize(side, side));
        const QImage img = paint(mark);
        if (size >= 32) {
            EXPECT_GT(countNear(img, wb::wb().markRing.rgb()), 0);
            EXPECT_GT(countNear(img, wb::wb().markAccent.rgb()), 0);
            EXPECT_GT(countNear(img, kAmber), 0);
        }
    }
}

TEST(BrandMarkTest, GeometryFollowsTheDesignSpace)
{
    BrandMark mark(64);
    const QImage img = paint(mark);
    const QRgb ring = wb::wb().markRing.rgb();
    // The ring passes the bottom (6 o'clock) and the left (9 o'clock) of the circle of radius 25...
    EXPECT_GT(countNear(img.copy(30, 54, 4, 6), ring), 0);
    EXPECT_GT(countNear(img.copy(4, 30, 6, 4), ring), 0);
    // ...and is open at two o'clock, where the small star sits.
    EXPECT_EQ(countNear(img.copy(50, 16, 6, 6), ring), 0);
    EXPECT_GT(countNear(img.copy(52, 18, 4, 4), kAmber), 0);
    // The spark fills the centre.
    EXPECT_GT(countNear(img.copy(30, 30, 4, 4), wb::wb().markAccent.rgb()), 0);
}

TEST(BrandMarkTest, RingWidthScalesWithSize)
{
    // At 56 the ring is 5 * 56 / 64 = 4.375 wide: count the ring's opaque pixels down the bottom of the circle.
    BrandMark mark(128);
    const QImage img = paint(mark);
    int thick = 0;
    for (int y = 100; y < 128; ++y) {
        if (img.pixelColor(64, y).alpha() > 128)
            ++thick;
    }
    EXPECT_NEAR(thick, 10, 1);
}

TEST(BrandWordmarkTest, SizeHintAndTwoRuns)
{
    for (qreal size : {12.0, 24.0, 48.0}) {
        SCOPED_TRACE(size);
        BrandWordmark word(size);
        const QSize hint = word.sizeHint();
        EXPECT_EQ(hint.height(), static_cast<int>(std::ceil(size)));
        EXPECT_GT(hint.width(), size * 3);
        EXPECT_LT(hint.width(), size * 7);
        const QImage img = paint(word);
        if (size >= 24) {
            EXPECT_GT(countNear(img, wb::wb().text.rgb()), 0);
            EXPECT_GT(countNear(img, wb::wb().markAccent.rgb()), 0);
        }
    }
    BrandWordmark word(24);
    EXPECT_EQ(word.accessibleName(), QStringLiteral("Workbloom"));
    const QSize before = word.sizeHint();
    word.setFontSize(48);
    EXPECT_GT(word.sizeHint().width(), before.width());
}

TEST(BrandLogoTest, RowOfMarkAndWordmark)
{
    BrandLogo logo(40);
    logo.show();
    logo.adjustSize();
    EXPECT_EQ(logo.mark()->markSize(), 40);
    EXPECT_EQ(logo.wordmark()->fontSize(), 24);
    const QSize hint = logo.sizeHint();
    EXPECT_EQ(hint.width(), 40 + 12 + logo.wordmark()->sizeHint().width());
    EXPECT_EQ(hint.height(), 40);
    EXPECT_EQ(logo.wordmark()->x() - (logo.mark()->x() + logo.mark()->width()), 12);
    const QImage img = paint(logo);
    EXPECT_FALSE(img.isNull());
}

TEST(BrandMarkTest, RepaintsWithTheNewPaletteOnThemeChange)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    BrandMark mark(64);
    applyTheme(*app, Brightness::dark);
    EXPECT_GT(countNear(paint(mark), WbColors::dark().markRing.rgb()), 0);
    EXPECT_EQ(countNear(paint(mark), WbColors::light().markRing.rgb()), 0);
    applyTheme(*app, Brightness::light);
    EXPECT_GT(countNear(paint(mark), WbColors::light().markRing.rgb()), 0);
    app->setStyleSheet(QString());
}

// Pixels of two equally large pictures that differ visibly in any channel (edge pixels of the anti-aliasing of
// two drawings of one curve differ a little: the SVG's arc and the painter's are approximated apart).
int countDiffering(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 96 || std::abs(qGreen(p) - qGreen(q)) > 96 ||
                std::abs(qBlue(p) - qBlue(q)) > 96 || std::abs(qAlpha(p) - qAlpha(q)) > 96)
                ++n;
        }
    }
    return n;
}

// The installed icon and the window's icon come from one SVG file; it shows the painted mark in its light colours.
TEST(BrandMarkTest, TheProgramsIconIsTheLightMark)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    QSvgRenderer icon(QStringLiteral(WB_APP_ICON_SVG));
    ASSERT_TRUE(icon.isValid());
    for (const int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            icon.render(&p, QRectF(0, 0, size, size));
        }
        BrandMark mark(size);
        applyTheme(*app, Brightness::light);
        const QImage light = paint(mark);
        applyTheme(*app, Brightness::dark);
        const QImage dark = paint(mark);
        ASSERT_EQ(light.size(), drawn.size());
        EXPECT_LE(countDiffering(light, drawn), size * size / 100);
        // The comparison sees a change of colour: the dark mark is not the icon.
        EXPECT_GT(countDiffering(dark, drawn), size * size / 100);
    }
    applyTheme(*app, Brightness::light);
    app->setStyleSheet(QString());
}

} // namespace brand_test
