/*
 * Tests WbFilterChip. Its fill, ring and label colours depend on whether it is selected and on an
 * optional dot colour. Its size hint grows for a close mark, a chevron, and a dot shown only when
 * selected. The tests also check that a narrowed chip elides its label, that a tap runs only a set
 * action, that selection starts a 150 ms look animation, and that the label and tooltip follow the
 * language and the colours follow the theme.
 */
#include "ui/controls/wb_filter_chip.h"
#include "support/widget_fixture.h"

#include <QSignalSpy>
#include <QVariantAnimation>

#include <optional>

using namespace wb;

namespace wb_filter_chip_test {

class WbFilterChipTest : public test::WidgetTest
{
};

WbText allLabel()
{
    // The translated text follows the current language, which the language test depends on.
    return translated("filter.all");
}

TEST_F(WbFilterChipTest, LookBySelectionAndDot)
{
    const WbColors& c = wb::wb();
    const QColor clientColour(0xFF13A1C9);
    struct Case
    {
        const char* name;
        bool selected;
        std::optional<QColor> dot;
        QColor fill, ring, label;
        bool showsDot;
    };
    // An unselected chip ignores its dot colour. A selected chip with a dot colour uses that
    // colour for both fill and ring and shows the dot.
    const Case cases[] = {
        {"plain", false, std::nullopt, c.surface, c.borderStrong, c.text, false},
        {"plain with a dot colour", false, clientColour, c.surface, c.borderStrong, c.text, false},
        // Selected without a dot colour: the primary violet and no dot.
        {"selected", true, std::nullopt, QColor(0xFF6A48F0), QColor(0xFF6A48F0), c.white, false},
        {"selected with a dot colour", true, clientColour, clientColour, clientColour, c.white, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WbFilterChip chip(QStringLiteral("Acme"));
        // setSelected comes before setDotColor, and the expected values are the state after both
        // calls.
        chip.setSelected(k.selected);
        chip.setDotColor(k.dot);
        EXPECT_EQ(chip.fillColor(), k.fill);
        EXPECT_EQ(chip.ringColor(), k.ring);
        EXPECT_EQ(chip.labelColor(), k.label);
        EXPECT_EQ(chip.showsDot(), k.showsDot);
    }
}

TEST_F(WbFilterChipTest, SizeGrowsByDotCloseMarkAndChevron)
{
    WbFilterChip chip(QStringLiteral("Acme"));
    const QSize plain = chip.sizeHint();
    EXPECT_GE(plain.height(), 32);

    chip.setRemovable(true);
    // Removable adds 6 + 14 = 20 px to the plain width.
    EXPECT_EQ(chip.sizeHint().width(), plain.width() + 6 + 14);
    chip.setRemovable(false);
    chip.setDropDown(true);
    // The drop-down chevron adds 4 + 16 = 20 px.
    EXPECT_EQ(chip.sizeHint().width(), plain.width() + 4 + 16);
    chip.setDropDown(false);
    chip.setDotColor(QColor(Qt::red));
    EXPECT_EQ(chip.sizeHint().width(), plain.width()) << "the dot shows only on a selected chip";
    chip.setSelected(true);
    // A selected chip with a dot colour adds 8 + 6 = 14 px.
    EXPECT_EQ(chip.sizeHint().width(), plain.width() + 8 + 6);
}

TEST_F(WbFilterChipTest, ANarrowedChipCutsItsLabelAndKeepsItsMarksInView)
{
    // "Acme " followed by 300 W characters is far wider than the 240 px the chip gets later.
    const QString name = QStringLiteral("Acme ") + QString(300, QLatin1Char('W'));
    WbFilterChip chip(name);
    chip.setRemovable(true);
    chip.resize(chip.sizeHint());
    chip.show();
    EXPECT_EQ(chip.shownLabel(), name) << "a chip as wide as it asks shows the whole label";
    const QSize whole = chip.sizeHint();
    // Narrowed while shown, as a row narrower than the name gives it less.
    chip.resize(240, whole.height());
    // At 240 px, the shown label keeps its start and ends with the ellipsis character U+2026.
    const QString shown = chip.shownLabel();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Acme "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Cutting the label changes only what is painted, so the size hint still asks for the whole
    // name.
    EXPECT_EQ(chip.sizeHint(), whole) << "the chip still asks for the whole label";
    chip.setRemovable(false);
    WbFilterChip plain(shown);
    // A plain chip showing just the cut text fits within 241 px. That means the cut left room for
    // the close mark inside the 240.
    EXPECT_LE(plain.sizeHint().width(), 240 + 1) << "the cut label leaves room for the close mark";
    // Giving back the full width restores the whole label.
    chip.resize(whole);
    EXPECT_EQ(chip.shownLabel(), name);
}

TEST_F(WbFilterChipTest, ATapRunsTheActionOnlyWhenThereIsOne)
{
    WbFilterChip chip(allLabel());
    showAndWait(chip);
    int taps = 0;
    // With no action set, a click does nothing, the chip reports itself as not tappable, and the
    // cursor stays an arrow.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(chip.isTappable());
    EXPECT_EQ(chip.cursor().shape(), Qt::ArrowCursor);

    // Setting an action switches the chip to tappable and to the pointing-hand cursor.
    chip.setOnTap([&] { ++taps; });
    EXPECT_TRUE(chip.isTappable());
    EXPECT_EQ(chip.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(taps, 1);

    // An empty function clears the action, so later clicks no longer count.
    chip.setOnTap({});
    QTest::mouseClick(&chip, Qt::LeftButton, {}, chip.rect().center());
    EXPECT_EQ(taps, 1);
}

TEST_F(WbFilterChipTest, SelectionAnimatesOver150ms)
{
    WbFilterChip chip(QStringLiteral("Acme"));
    chip.setSelected(true);
    // The selection change starts the look animation, which is still running right after
    // setSelected returns.
    EXPECT_EQ(chip.lookAnimation()->duration(), 150);
    EXPECT_EQ(chip.lookAnimation()->state(), QAbstractAnimation::Running);
}

TEST_F(WbFilterChipTest, LabelAndTooltipFollowTheLanguage)
{
    WbFilterChip chip(allLabel());
    chip.setTooltipText(translated("filter.addTitle"));
    EXPECT_EQ(chip.label(), QStringLiteral("Все"));
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Добавить фильтр"));
    const int ruWidth = chip.sizeHint().width();
    setLanguage("en");
    EXPECT_EQ(chip.label(), QStringLiteral("All"));
    EXPECT_EQ(chip.toolTip(), QStringLiteral("Add a filter"));
    // The size hint is measured again for the new label text.
    EXPECT_NE(chip.sizeHint().width(), ruWidth);
}

TEST_F(WbFilterChipTest, RestylesOnThemeChange)
{
    WbFilterChip chip(QStringLiteral("Acme"));
    chip.resize(chip.sizeHint());
    setTheme(Brightness::dark);
    EXPECT_EQ(chip.fillColor(), WbColors::dark().surface);
    EXPECT_EQ(chip.ringColor(), WbColors::dark().borderStrong);
    EXPECT_EQ(chip.labelColor(), WbColors::dark().text);
    // A theme change applies the new colours at once, with no running animation.
    EXPECT_EQ(chip.lookAnimation()->state(), QAbstractAnimation::Stopped);
    const QImage img = chip.grab().toImage();
    // Checking the painted pixel as well as the getters confirms the surface was drawn in the new
    // colour. The point at mid-width, 3 px from the top, is scaled by the device pixel ratio to
    // match the grabbed image.
    const qreal dpr = img.devicePixelRatio();
    EXPECT_EQ(img.pixelColor(QPoint(chip.width() / 2, 3) * dpr).rgb(), WbColors::dark().surface.rgb());
}

} // namespace wb_filter_chip_test
