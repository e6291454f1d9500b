/*
 * Tests for PageFrame, using a FakeShell that records the shell's top page, the page beneath it,
 * pops and snacks. The way back is visible only when the shell has a page beneath the frame's
 * page. Its label comes from that page's screen title key, translated, and one press pops once.
 * The column takes the frame's maxWidth, narrows with the window inside a 16-pixel margin on each
 * side and stays centred. A corner control stays pinned to the top right. The fixture switches the
 * language to English so that labels can be compared, and sets "ru" back when it is destroyed.
 */
#include "ui/kit/page_frame.h"

#include "l10n/l10n_context.h"
#include "support/fake_shell.h"
#include "ui/kit/back_button.h"
#include "ui/kit/page_section.h"
#include "ui/kit/shell.h"
#include "ui/style/brand.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wb;

namespace page_frame_test {

class PageFrameTest : public ::testing::Test
{
protected:
    // English is needed so that "nav.board" and the title read as the literal strings the tests
    // compare with.
    PageFrameTest() { L10nContext::instance().setLanguage(QStringLiteral("en")); }
    ~PageFrameTest() override { L10nContext::instance().setLanguage(QStringLiteral("ru")); }
};

// The title bar's way back and the column's way back before the logo are the same kit button: shown only above
// another page, named after it, and a press leaves the page.
TEST_F(PageFrameTest, TheWayBackIsTheKitsButtonInTheBarOrBeforeTheLogoAndOnlyAboveAnotherPage)
{
    struct Case
    {
        const char* name;
        PageFrame::Options options;
    };
    // One frame has a title bar and a title but no logo. The other has a logo but no title bar and
    // is not sideways, so the back button has to sit before the logo.
    const Case cases[] = {
        {"title bar",
         {.name = QStringLiteral("account"), .titleBar = true, .title = WbText(QStringLiteral("Profile"))}},
        {"logo", {.name = QStringLiteral("survey"), .maxWidth = 720, .logo = true, .sideways = false}},
    };
    for (const Case& c : cases) {
        test::FakeShell shell;
        QWidget board;
        // The property holds a translation key, not the label: in English it reads "Board" on the
        // button.
        board.setProperty(kScreenTitleKeyProperty, QStringLiteral("nav.board"));
        for (bool above : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (above ? ", above the board" : ", alone"));
            QWidget page;
            // Top and beneath are reset on every pass, so the "alone" pass has no page beneath and
            // the "above" pass has exactly the board.
            shell.top = &page;
            shell.beneath.clear();
            if (above)
                shell.beneath.insert(&page, &board);
            auto* frame = new PageFrame(c.options, &page);
            frame->addChild(
                new PageSection(WbText(QStringLiteral("S")), std::nullopt, nullptr, {new QLabel(QStringLiteral("x"))}));
            page.resize(800, 600);
            page.show();
            // The button exists in both passes even when hidden, so the visibility check below is
            // meaningful.
            ASSERT_NE(frame->backButton(), nullptr);
            EXPECT_EQ(frame->titleLabel() != nullptr, c.options.titleBar);
            if (frame->titleLabel()) {
                EXPECT_EQ(frame->titleLabel()->text(), QStringLiteral("Profile"));
            }
            EXPECT_EQ(frame->logo() != nullptr, c.options.logo);
            BackButton* back = frame->backButton();
            EXPECT_EQ(back->isVisible(), above);
            if (!above)
                continue;
            if (frame->logo()) {
                // Both geometries are in the same parent's coordinates, so the button's right edge
                // must lie left of the logo's left edge.
                EXPECT_LT(back->geometry().right(), frame->logo()->geometry().left());
            }
            EXPECT_EQ(back->text(), QStringLiteral("Board"));
            QTest::mouseClick(back, Qt::LeftButton);
        }
        // Only the "above" pass clicks, so each case gives exactly one pop. Each case has its own
        // FakeShell, so the count starts from zero.
        EXPECT_EQ(shell.pops, 1);
        // showSnack is a free function; the test expects it to reach the current fake shell.
        showSnack(QStringLiteral("saved"));
        EXPECT_EQ(shell.snacks, QStringList{QStringLiteral("saved")});
    }
}

TEST_F(PageFrameTest, TheColumnIsCentredAtItsWidthAndNarrowsWithTheWindow)
{
    QWidget page;
    auto* frame = new PageFrame({.name = QStringLiteral("account"), .maxWidth = 760}, &page);
    frame->addChild(new QLabel(QStringLiteral("x")));
    for (int width : {1200, 500}) {
        SCOPED_TRACE(width);
        page.resize(width, 600);
        frame->resize(page.size());
        page.show();
        QApplication::processEvents();
        QWidget* column = frame->column();
        // At 1200 wide this gives min(760, 1168) = 760 with its left edge at 220. At 500 it gives
        // 468 with its left edge at (500 - 468) / 2 = 16.
        const int expected = std::min(760, width - 32);
        // The stretches either side take no more than a pixel while the column is narrower than its limit.
        EXPECT_NEAR(column->width(), expected, 1);
        const int left = column->mapTo(frame, QPoint(0, 0)).x();
        EXPECT_NEAR(left, (width - expected) / 2, 1);
        // Scrolling must not take keyboard focus away from the page's controls.
        EXPECT_EQ(frame->scrollArea()->focusPolicy(), Qt::NoFocus);
    }
}

// A control in the corner stays at the top right, 16 in, however the window's width changes.
TEST_F(PageFrameTest, TheCornerControlFollowsTheRightEdge)
{
    QWidget page;
    auto* frame = new PageFrame(
        {.name = QStringLiteral("auth"), .maxWidth = 420, .margins = {16, 64, 16, 32}, .middle = true}, &page);
    auto* corner = new QPushButton(QStringLiteral("ru"));
    frame->setCorner(corner);
    page.show();
    for (int width : {900, 600}) {
        SCOPED_TRACE(width);
        frame->resize(width, 500);
        QApplication::processEvents();
        // setCorner reparents the control into the frame itself, whatever the frame's margins.
        EXPECT_EQ(corner->parentWidget(), frame);
        // QRect::right() is left + width - 1, so at 900 wide the control ends at 883, which is 16
        // in from the edge.
        EXPECT_EQ(corner->geometry().right(), width - 16 - 1);
        EXPECT_EQ(corner->geometry().top(), 16);
    }
}

} // namespace page_frame_test
