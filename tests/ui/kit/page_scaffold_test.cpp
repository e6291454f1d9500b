/*
 * Tests for AccountScaffold, built from a title and one AccountSection, against a FakeShell. The
 * back button is visible only when the shell records a page beneath, and it is labelled with that
 * page's translated title. A press pops the shell once, and showSnack reaches the shell. The
 * fixture uses English for the duration and sets "ru" back afterwards.
 */
#include "ui/kit/page_scaffold.h"

#include "l10n/l10n_context.h"
#include "support/fake_shell.h"
#include "ui/kit/back_button.h"
#include "ui/kit/shell.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace wb;

namespace page_scaffold_test {

class PageScaffoldTest : public ::testing::Test
{
protected:
    PageScaffoldTest() { L10nContext::instance().setLanguage(QStringLiteral("en")); }
    ~PageScaffoldTest() override { L10nContext::instance().setLanguage(QStringLiteral("ru")); }
};

TEST_F(PageScaffoldTest, ScaffoldOffersTheKitsWayBackOnlyAboveAnotherPageAndSnacksGoToTheShell)
{
    test::FakeShell shell;
    QWidget board;
    // The key translates to "Board" in English, which is the label checked below.
    board.setProperty(kScreenTitleKeyProperty, QStringLiteral("nav.board"));
    for (bool above : {false, true}) {
        SCOPED_TRACE(above ? "above the board" : "alone");
        QWidget page;
        shell.top = &page;
        // Cleared on every pass so that the "alone" pass has nothing beneath it.
        shell.beneath.clear();
        if (above)
            shell.beneath.insert(&page, &board);
        auto* scaffold = new AccountScaffold(
            WbText(QStringLiteral("Profile")),
            {new AccountSection(WbText(QStringLiteral("S")), std::nullopt, nullptr, {new QLabel(QStringLiteral("x"))})},
            &page);
        page.resize(800, 600);
        page.show();
        EXPECT_EQ(scaffold->titleLabel()->text(), QStringLiteral("Profile"));
        BackButton* back = scaffold->backButton();
        EXPECT_EQ(back->isVisible(), above);
        if (!above)
            continue;
        // Where it leads, in words: never a bare arrow.
        EXPECT_EQ(back->text(), QStringLiteral("Board"));
        QTest::mouseClick(back, Qt::LeftButton);
    }
    // Only the "above" pass clicks, so a single pop is expected over both passes.
    EXPECT_EQ(shell.pops, 1);
    showSnack(QStringLiteral("saved"));
    EXPECT_EQ(shell.snacks, QStringList{QStringLiteral("saved")});
}

} // namespace page_scaffold_test
