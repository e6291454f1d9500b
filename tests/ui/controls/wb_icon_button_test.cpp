/*
 * Tests an icon button: its fixed 34 px round shape, hover and clicks counted only inside the
 * circle, fill, icon and ring colours chosen by kind and hover, and a 120 ms colour blend on hover
 * that a theme change skips. It also checks that the tooltip follows the language in force and
 * serves as the screen reader's name. Each test builds a button from an icon name and either a
 * translated text or a fixed string. It then drives the button with the fixture's hover, leave,
 * theme and language calls and reads the colours, cursor, animation or accessible name back.
 */
#include "ui/controls/wb_icon_button.h"
#include "ui/style/wb_paint.h"
#include "support/widget_fixture.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QVariantAnimation>

using namespace wb;

namespace wb_icon_button_test {

class WbIconButtonTest : public test::WidgetTest
{
};

// Returns a translated text rather than a fixed string, so the button can re-read it when the
// language changes. The tests expect it to read differently in the starting language and in
// English.
WbText startTip()
{
    return translated("task.start");
}

TEST_F(WbIconButtonTest, IsA34pxCircleWithTheGivenIconSizeAndAHandCursorOnHover)
{
    WbIconButton b(wbIcon(u"play"), startTip());
    b.setIconPixelSize(17);
    EXPECT_EQ(b.size(), QSize(34, 34));
    EXPECT_EQ(b.iconPixelSize(), 17);
    EXPECT_FALSE(b.isHovered());
    // (17, 17) is the centre of the 34 px square, so it is inside the circle whatever its exact
    // radius.
    hoverAt(&b, QPoint(17, 17));
    EXPECT_TRUE(b.isHovered());
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
    leave(&b);
    EXPECT_FALSE(b.isHovered());
}

TEST_F(WbIconButtonTest, LooksByKindAndHover)
{
    const WbColors& c = wb::wb();
    struct Case
    {
        const char* name;
        bool primary;
        bool danger;
        bool hovered;
        QColor fill, icon, ring;
    };
    // Each case names the flags to set and the three colours expected. The primary cases compare
    // against fixed colour values rather than palette entries, and their ring always equals their
    // fill.
    const Case cases[] = {
        {"plain", false, false, false, c.surface, c.textMuted, c.border},
        {"plain hovered", false, false, true, c.accentBg, c.accentText, c.border},
        // A danger button looks like a plain one until hovered.
        {"danger", false, true, false, c.surface, c.textMuted, c.border},
        {"danger hovered", false, true, true, c.dangerBg, c.danger, c.border},
        {"primary", true, false, false, QColor(0xFF6A48F0), c.white, QColor(0xFF6A48F0)},
        {"primary hovered", true, false, true, QColor(0xFF5A38DE), c.white, QColor(0xFF5A38DE)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WbIconButton b(wbIcon(u"trash"), QStringLiteral("x"));
        b.setPrimary(k.primary);
        b.setDanger(k.danger);
        // Only hovered cases move the pointer; the others check the resting look of a freshly
        // built button.
        if (k.hovered)
            hoverAt(&b, QPoint(17, 17));
        EXPECT_EQ(b.fillColor(), k.fill);
        EXPECT_EQ(b.iconColor(), k.icon);
        EXPECT_EQ(b.ringColor(), k.ring);
    }
}

TEST_F(WbIconButtonTest, HoverAndTapCountOnlyInsideTheCircle)
{
    WbIconButton b(wbIcon(u"copy"), QStringLiteral("x"));
    showAndWait(b);
    QSignalSpy clicks(&b, &QAbstractButton::clicked);
    // The corner of the square lies outside the circle.
    hoverAt(&b, QPoint(1, 1));
    EXPECT_FALSE(b.isHovered());
    // A click at the same corner point must not emit clicked either, just as it did not count as
    // hover.
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(clicks.count(), 0);
    // (30, 17) lies 13 px right of the centre, within a 17 px radius, so this point off the middle
    // still counts as inside.
    hoverAt(&b, QPoint(30, 17));
    EXPECT_TRUE(b.isHovered());
    QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(17, 17));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(WbIconButtonTest, HoverChangesAnimateOver120ms)
{
    WbIconButton b(wbIcon(u"copy"), QStringLiteral("x"));
    // The animation stays stopped until the first hover change.
    EXPECT_EQ(b.lookAnimation()->state(), QAbstractAnimation::Stopped);
    hoverAt(&b, QPoint(17, 17));
    EXPECT_EQ(b.lookAnimation()->duration(), 120);
    EXPECT_EQ(b.lookAnimation()->state(), QAbstractAnimation::Running);
}

TEST_F(WbIconButtonTest, TooltipFollowsTheLanguage)
{
    WbIconButton b(wbIcon(u"play"), startTip());
    // The fixture's starting language gives the Russian text. setLanguage then changes the same
    // button's tooltip without the text being set again.
    EXPECT_EQ(b.toolTip(), QStringLiteral("Старт"));
    setLanguage("en");
    EXPECT_EQ(b.toolTip(), QStringLiteral("Start"));
    // A plain string is shown as given, with no translation.
    WbIconButton fixed(wbIcon(u"play"), QStringLiteral("Fixed"));
    EXPECT_EQ(fixed.toolTip(), QStringLiteral("Fixed"));
}

TEST_F(WbIconButtonTest, RestylesAtOnceOnThemeChange)
{
    WbIconButton b(wbIcon(u"pause"), QStringLiteral("x"));
    b.resize(34, 34);
    setTheme(Brightness::dark);
    EXPECT_EQ(b.fillColor(), WbColors::dark().surface);
    EXPECT_EQ(b.ringColor(), WbColors::dark().border);
    // No blend: the very next painting already uses the dark fill.
    EXPECT_EQ(b.lookAnimation()->state(), QAbstractAnimation::Stopped);
    // (7, 17) lies 10 px left of the centre, inside the circle. It is scaled by the device pixel
    // ratio because grab() returns an image in physical pixels.
    const QImage img = b.grab().toImage();
    EXPECT_EQ(img.pixelColor(7 * img.devicePixelRatio(), 17 * img.devicePixelRatio()).rgb(),
              WbColors::dark().surface.rgb());
}

TEST_F(WbIconButtonTest, ItsTooltipIsItsNameForAScreenReaderInTheLanguageInForce)
{
    WbIconButton b(wbIcon(u"play"), startTip());
    // The tests keep this one interface across the language changes below, so its name must be
    // read live each time.
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&b);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::Button);
    // Compared through the localisation context instead of a literal, so the check holds whatever
    // language the fixture starts in.
    EXPECT_EQ(read->text(QAccessible::Name), L10nContext::instance().t(QStringLiteral("task.start")));
    EXPECT_FALSE(read->text(QAccessible::Name).isEmpty());
    setLanguage("en");
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Start"));
    // A third language checks that the name follows whichever language is in force, not just a
    // switch between the default and English.
    setLanguage("ja");
    EXPECT_EQ(read->text(QAccessible::Name), L10nContext::instance().t(QStringLiteral("task.start")));
    EXPECT_NE(read->text(QAccessible::Name), QStringLiteral("Start"));
    // A new tooltip is the new name.
    b.setTooltipText(translated("task.pause"));
    EXPECT_EQ(read->text(QAccessible::Name), L10nContext::instance().t(QStringLiteral("task.pause")));
}

} // namespace wb_icon_button_test
