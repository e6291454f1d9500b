#include "ui/style/wb_paint.h"

#include "ui/style/theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <gtest/gtest.h>

#include <set>

using namespace wb;

namespace wb_paint_test {

// The colours an image holds in its visible pixels, ignoring how opaque they are.
std::set<QRgb> visibleColours(const QImage& source)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = img.pixel(x, y);
            if (qAlpha(px) == 255)
                colours.insert(px | 0xFF000000u);
        }
    return colours;
}

TEST(TintedIcon, IsDrawnInItsColourAtBothPixelRatiosAndSizes)
{
    struct Case
    {
        const char* name;
        QRgb colour;
        int size;
    };
    const Case cases[] = {{"trash", 0xFFC62F2F, 16}, {"copy", 0xFF4F32C9, 16}, {"check", 0xFF13865A, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QIcon icon = tintedIcon(QString::fromLatin1(c.name), QColor::fromRgba(c.colour), c.size);
        for (qreal dpr : {1.0, 2.0}) {
            const QPixmap pixmap = icon.pixmap(QSize(c.size, c.size), dpr);
            EXPECT_EQ(pixmap.size(), QSize(c.size, c.size) * dpr);
            const auto colours = visibleColours(pixmap.toImage());
            ASSERT_FALSE(colours.empty()) << "the icon draws something";
            EXPECT_EQ(colours, std::set<QRgb>{c.colour});
        }
    }
}

TEST(TintedIcon, TheSameAskTwiceIsTheSameIconAndAnotherColourIsNot)
{
    const QIcon red = tintedIcon(u"trash", QColor(0xC6, 0x2F, 0x2F));
    EXPECT_EQ(tintedIcon(u"trash", QColor(0xC6, 0x2F, 0x2F)).cacheKey(), red.cacheKey());
    EXPECT_NE(tintedIcon(u"trash", QColor(0x13, 0x86, 0x5A)).cacheKey(), red.cacheKey());
    EXPECT_NE(tintedIcon(u"copy", QColor(0xC6, 0x2F, 0x2F)).cacheKey(), red.cacheKey());
    EXPECT_NE(tintedIcon(u"trash", QColor(0xC6, 0x2F, 0x2F), 18).cacheKey(), red.cacheKey());
}

TEST(TintedIcon, ManyColoursStayCorrectPastWhatTheCacheKeeps)
{
    // More colours than the caches hold: every answer is still drawn in the colour asked for.
    for (int i = 0; i < 1200; ++i) {
        const QColor colour = QColor::fromRgb(i % 256, (i * 7) % 256, (i / 256) * 40);
        const QIcon icon = tintedIcon(u"copy", colour);
        if (i % 97 == 0) {
            SCOPED_TRACE(i);
            EXPECT_EQ(visibleColours(icon.pixmap(QSize(16, 16), 1.0).toImage()), std::set<QRgb>{colour.rgba()});
        }
    }
}

TEST(PaintIcon, PaintsTheColourOfEachCallOnAnyDevice)
{
    const QIcon icon = wbIcon(u"trash");
    for (qreal dpr : {1.0, 2.0}) {
        for (QRgb colour : {0xFFC62F2Fu, 0xFF4F32C9u, 0xFFC62F2Fu}) {
            SCOPED_TRACE(dpr);
            QImage target(QSize(24, 24) * dpr, QImage::Format_ARGB32_Premultiplied);
            target.setDevicePixelRatio(dpr);
            target.fill(Qt::transparent);
            QPainter p(&target);
            paintIcon(p, icon, QRectF(4, 4, 16, 16), QColor::fromRgba(colour));
            p.end();
            EXPECT_EQ(visibleColours(target), std::set<QRgb>{colour});
        }
    }
}

// Both forms of the hairline card: the surface inside, the border colour along each straight edge's outermost
// pixels, and the corners outside the rounding left as they were.
TEST(HairlineCard, FillsTheSurfaceAndDrawsTheBorderOnTheOutermostPixels)
{
    applyTheme(*static_cast<QApplication*>(QCoreApplication::instance()), Brightness::light);
    const WbColors& c = wb::wb();
    const QRect box(0, 0, 120, 60);
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "rounded rect" : "shape");
        QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            if (form == 0)
                paintHairlineCard(p, box, 14);
            else
                paintHairlineCard(p, hairlineCardShape(box, 14));
        }
        EXPECT_EQ(image.pixelColor(60, 30), c.surface);
        for (const QPoint edge : {QPoint(60, 0), QPoint(60, 59), QPoint(0, 30), QPoint(119, 30)})
            EXPECT_EQ(image.pixelColor(edge).rgb(), c.border.rgb()) << edge.x() << "," << edge.y();
        EXPECT_EQ(image.pixelColor(60, 1), c.surface);
        for (const QPoint corner : {QPoint(0, 0), QPoint(119, 0), QPoint(0, 59), QPoint(119, 59)})
            EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
    }
    const QPainterPath shape = hairlineCardShape(box, 14);
    EXPECT_EQ(shape.boundingRect(), QRectF(0.5, 0.5, 119, 59));
}

// A picture drawn to cover a box keeps its aspect and shows its middle, cut at the box's edges, whatever the
// picture's pixel ratio, painted on a screen of pixel ratio 2. Each picture is four stripes across its long side;
// covering a box of half its aspect shows the two middle ones, each over half of the box.
TEST(PaintCovering, ShowsThePictureMiddleCutToTheBoxAtEitherPixelRatio)
{
    const QColor stripes[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    struct Case
    {
        const char* name;
        QSize logical; // the picture's size in logical pixels
        qreal ratio;
        QRect box;
    };
    const Case cases[] = {
        {"a wide picture of ratio 2", {200, 50}, 2, QRect(5, 5, 40, 20)},
        {"a wide picture of ratio 1", {200, 50}, 1, QRect(5, 5, 40, 20)},
        {"a tall picture of ratio 2", {50, 200}, 2, QRect(5, 5, 20, 40)},
        {"a wide picture of ratio 2 in a box off the origin", {120, 30}, 2, QRect(13, 9, 30, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool wide = c.logical.width() > c.logical.height();
        QImage source(c.logical * c.ratio, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter p(&source);
            const int side = (wide ? source.width() : source.height()) / 4;
            for (int i = 0; i < 4; ++i)
                p.fillRect(wide ? QRect(i * side, 0, side, source.height()) : QRect(0, i * side, source.width(), side),
                           stripes[i]);
        }
        QPixmap picture = QPixmap::fromImage(source);
        picture.setDevicePixelRatio(c.ratio);

        QImage screen(QSize(60, 60) * 2, QImage::Format_ARGB32_Premultiplied);
        screen.setDevicePixelRatio(2);
        screen.fill(Qt::transparent);
        {
            QPainter p(&screen);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            paintCovering(p, c.box, picture);
        }
        // Read in logical pixels, a little inside the edges and away from the stripes' seam.
        const auto at = [&](int x, int y) { return screen.pixelColor(x * 2, y * 2); };
        const QRect b = c.box;
        const QPoint first = wide ? QPoint(b.left() + 2, b.center().y()) : QPoint(b.center().x(), b.top() + 2);
        const QPoint firstEnd = wide ? QPoint(b.left() + b.width() / 2 - 2, b.center().y())
                                     : QPoint(b.center().x(), b.top() + b.height() / 2 - 2);
        const QPoint second = wide ? QPoint(b.left() + b.width() / 2 + 2, b.center().y())
                                   : QPoint(b.center().x(), b.top() + b.height() / 2 + 2);
        const QPoint last = wide ? QPoint(b.right() - 1, b.center().y()) : QPoint(b.center().x(), b.bottom() - 1);
        EXPECT_EQ(at(first.x(), first.y()), stripes[1]);
        EXPECT_EQ(at(firstEnd.x(), firstEnd.y()), stripes[1]);
        EXPECT_EQ(at(second.x(), second.y()), stripes[2]);
        EXPECT_EQ(at(last.x(), last.y()), stripes[2]);
        // The box is covered to its last pixel, and nothing is drawn beside it.
        for (const QPoint inside : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()})
            EXPECT_EQ(at(inside.x(), inside.y()).alpha(), 255) << inside.x() << "," << inside.y();
        for (const QPoint outside : {b.topLeft() - QPoint(1, 1), b.bottomRight() + QPoint(1, 1),
                                     QPoint(b.left() - 1, b.center().y()), QPoint(b.right() + 1, b.center().y()),
                                     QPoint(b.center().x(), b.top() - 1), QPoint(b.center().x(), b.bottom() + 1)})
            EXPECT_EQ(at(outside.x(), outside.y()).alpha(), 0) << outside.x() << "," << outside.y();
    }
}

// Where the picture sticks out by an odd number of pixels the middle still lands in the box's middle: on a screen
// of pixel ratio 2 a half pixel is a whole device pixel, and rounding it away shows the picture off centre.
TEST(PaintCovering, CentresThePictureToTheHalfPixel)
{
    QImage source(QSize(400, 100), QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::red);
    QPainter(&source).fillRect(QRect(200, 0, 200, 100), Qt::blue);
    QPixmap picture = QPixmap::fromImage(source);
    picture.setDevicePixelRatio(2);
    QImage screen(QSize(120, 60), QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(2);
    screen.fill(Qt::transparent);
    {
        QPainter p(&screen);
        // 200 × 50 over 41 × 20: drawn 80 wide, 39 sticking out.
        paintCovering(p, QRectF(5, 5, 41, 20), picture);
    }
    const int seam = 2 * 5 + 41; // the box's middle in device pixels
    EXPECT_EQ(screen.pixelColor(seam - 1, 30), QColor(Qt::red));
    EXPECT_EQ(screen.pixelColor(seam, 30), QColor(Qt::blue));
}

} // namespace wb_paint_test
