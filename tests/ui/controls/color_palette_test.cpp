/*
 * Tests recordColor's reading of stored colour text, and the ColorPalette's swatches, chosen mark,
 * tap signal and height for a given width.
 */
#include "ui/controls/color_palette.h"

#include "ui/style/theme.h"
#include "support/widget_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace wb;

namespace color_palette_test {

class ColorPaletteTest : public test::WidgetTest
{
};

TEST_F(ColorPaletteTest, RecordColorDrawsOnlySixHexDigitsAndOtherwiseSlate)
{
    struct Case
    {
        const char* text;
        QRgb expected;
    };
    // Only # followed by exactly six hex digits parses, in either case. Five digits, no #, non-hex
    // digits, empty text, eight digits or a leading space all fall back to slate.
    const QRgb slate = kFallbackSlate;
    const Case cases[] = {
        {"#3b82f6", 0xFF3B82F6}, {"#A855F7", 0xFFA855F7}, {"#12345", slate},
        {"3b82f6", slate},       {"#gggggg", slate},      {"", slate},
        {"#3b82f6ff", slate},    {" #3b82f6", slate},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordColor(QString::fromLatin1(c.text)).rgba(), c.expected) << c.text;
}

TEST_F(ColorPaletteTest, MarksTheExactTextAndReportsEveryTap)
{
    QWidget host;
    auto* palette = new ColorPalette(clientPalette(), 18, 8, &host);
    host.resize(400, 80);
    palette->resize(400, 80);
    showAndWait(host);
    ASSERT_EQ(palette->swatches().size(), 8);
    EXPECT_EQ(clientPalette().first(), u"#3b82f6"_qs);
    EXPECT_EQ(projectPalette().first(), u"#64748b"_qs);

    // The chosen mark compares exact text: #ef4444 marks one swatch, while #EF4444 marks none.
    palette->setChosen(QStringLiteral("#ef4444"));
    for (ColorSwatch* s : palette->swatches())
        EXPECT_EQ(s->isChosen(), s->color() == u"#ef4444"_qs) << s->color().toStdString();
    palette->setChosen(QStringLiteral("#EF4444"));
    for (ColorSwatch* s : palette->swatches())
        EXPECT_FALSE(s->isChosen()) << "another spelling of a colour is not the same text";

    palette->setChosen(QStringLiteral("#22c55e"));
    QSignalSpy taps(palette, &ColorPalette::colorTapped);
    ColorSwatch* chosen = palette->swatch(QStringLiteral("#22c55e"));
    // Clicks land at each swatch's centre, and the first one taps the swatch that is already
    // chosen.
    QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
    ColorSwatch* other = palette->swatch(QStringLiteral("#64748b"));
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    ASSERT_EQ(taps.size(), 2);
    EXPECT_EQ(taps[0][0].toString(), u"#22c55e"_qs) << "the chosen colour can be tapped again";
    EXPECT_EQ(taps[1][0].toString(), u"#64748b"_qs);
    // A tap only emits colorTapped; chosen changes only through setChosen.
    EXPECT_EQ(palette->chosen(), u"#22c55e"_qs) << "the owner decides what is chosen";
}

TEST_F(ColorPaletteTest, WrapsOntoMoreLinesWhenNarrow)
{
    QWidget host;
    auto* palette = new ColorPalette(clientPalette(), 18, 8, &host);
    host.resize(400, 200);
    // The height comes from heightForWidth(400), so the layout has a real height before showing.
    palette->setGeometry(0, 0, 400, palette->heightForWidth(400));
    showAndWait(host);
    const int wide = palette->heightForWidth(400);
    const int narrow = palette->heightForWidth(80);
    // Only heights are compared: at 80 px the palette must need more than twice the height it
    // needs at 400 px.
    EXPECT_GT(narrow, 2 * wide) << "eight circles in 80 px need several lines";
}

} // namespace color_palette_test
