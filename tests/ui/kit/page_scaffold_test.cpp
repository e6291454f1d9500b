#include "ui/kit/page_scaffold.h"

#include "l10n/l10n_context.h"
#include "support/fake_shell.h"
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

TEST_F(PageScaffoldTest, ScaffoldOffersBackOnlyAboveAnotherPageAndSnacksGoToTheShell)
{
    test::FakeShell shell;
    for (int depth : {1, 2}) {
        QWidget page;
        page.setProperty("wbRouteDepth", depth);
        auto* scaffold = new AccountScaffold(
            WbText(QStringLiteral("Profile")),
            {new AccountSection(WbText(QStringLiteral("S")), std::nullopt, nullptr, {new QLabel(QStringLiteral("x"))})},
            &page);
        page.resize(800, 600);
        page.show();
        EXPECT_EQ(scaffold->titleLabel()->text(), QStringLiteral("Profile"));
        EXPECT_EQ(scaffold->backButton()->isVisible(), depth > 1) << depth;
        if (depth > 1)
            QTest::mouseClick(scaffold->backButton(), Qt::LeftButton);
    }
    EXPECT_EQ(shell.pops, 1);
    showSnack(QStringLiteral("saved"));
    EXPECT_EQ(shell.snacks, QStringList{QStringLiteral("saved")});
}

} // namespace page_scaffold_test
