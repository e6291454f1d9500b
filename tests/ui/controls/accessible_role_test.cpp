/*
 * Tests the accessible readings that installAccessibleReadings gives a QTabBar. It checks which
 * tab a reader is told holds the focus, and each tab's name, role, description, place, rectangle
 * and press action. It also checks the two scroll buttons listed after the tabs, and how a hidden
 * bar and a removed tab read. The fixture shows a line edit above a two-tab bar and leaves the
 * focus on the field, so every test starts with the bar unfocused.
 */
#include "ui/controls/accessible_role.h"

#include "support/fake_timers.h"
#include "support/widget_fixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

using namespace wb;
using wb::test::waitUntil;

namespace accessible_role_test {

// The tabs of `bar` a screen reader is told are focused.
std::vector<int> focusedTabs(QTabBar* bar)
{
    // This fetches the bar's interface and asks for each tab's child by index, keeping those whose
    // state is focused. The scroll buttons at count() and beyond are never examined.
    std::vector<int> out;
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(bar);
    for (int i = 0; i < bar->count(); ++i) {
        if (reading->child(i)->state().focused)
            out.push_back(i);
    }
    return out;
}

class TabReadingTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        installAccessibleReadings();
        auto* col = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        bar = new QTabBar(&window);
        // The & marks a mnemonic; the tab's name is expected to be read without it.
        bar->addTab(QStringLiteral("&Users"));
        bar->addTab(QStringLiteral("Stats"));
        // Only tab 1 has a tooltip, and it is read back as that tab's Description.
        bar->setTabToolTip(1, QStringLiteral("Numbers"));
        col->addWidget(field);
        col->addWidget(bar);
        showAndWait(window);
        // The window must be active for setFocus to give real keyboard focus, which the wait below
        // checks.
        window.activateWindow();
        field->setFocus(Qt::OtherFocusReason);
        // ASSERT here ends the test if the field never gets focus, since every test assumes the
        // bar starts unfocused.
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QTabBar* bar = nullptr;
};

TEST_F(TabReadingTest, OnlyTheCurrentTabOfTheBarHoldingTheFocusIsFocused)
{
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(focusedTabs(bar), std::vector<int>{}) << "the field holds the focus, not the current tab";
    EXPECT_EQ(reading->focusChild(), nullptr);

    bar->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return bar->hasFocus(); }));
    EXPECT_EQ(focusedTabs(bar), std::vector<int>{0});
    EXPECT_EQ(reading->focusChild(), reading->child(0));

    // The bar keeps the focus, and changing its current tab moves the focused state to tab 1 with
    // no event wait.
    bar->setCurrentIndex(1);
    EXPECT_EQ(focusedTabs(bar), std::vector<int>{1}) << "the focus goes with the current tab";
    EXPECT_EQ(reading->focusChild(), reading->child(1));

    field->setFocus(Qt::BacktabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    EXPECT_EQ(focusedTabs(bar), std::vector<int>{}) << "leaving the bar takes the focus from its tab";
}

TEST_F(TabReadingTest, ATabKeepsItsNameRoleActionAndPlace)
{
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(reading->role(), QAccessible::PageTabList);
    EXPECT_EQ(reading->text(QAccessible::Name), u"Users"_qs) << "the bar is named by its current tab";
    // Two tabs plus two scroll buttons gives 4 children: indices 0 and 1 are tabs, 2 and 3 are the
    // buttons.
    ASSERT_EQ(reading->childCount(), bar->count() + 2) << "the tabs, then the two scroll buttons";

    QAccessibleInterface* users = reading->child(0);
    QAccessibleInterface* stats = reading->child(1);
    EXPECT_EQ(users->role(), QAccessible::PageTab);
    EXPECT_EQ(users->text(QAccessible::Name), u"Users"_qs) << "read without the mark of its mnemonic";
    EXPECT_EQ(stats->text(QAccessible::Description), u"Numbers"_qs);
    EXPECT_EQ(users->parent(), reading);
    EXPECT_EQ(reading->indexOfChild(stats), 1);
    // Asking for child 1 again must return the same pointer, so tab readings persist between
    // queries.
    EXPECT_EQ(reading->child(1), stats) << "a tab is read by one reading throughout";
    // The rect is in screen coordinates: the bar's tabRect(1) with its top-left mapped to global.
    EXPECT_EQ(stats->rect(), QRect(bar->mapToGlobal(bar->tabRect(1).topLeft()), bar->tabRect(1).size()));
    EXPECT_TRUE(stats->state().focusable);
    EXPECT_FALSE(stats->state().invisible);
    for (int side = 0; side < 2; ++side) {
        // Side 0 is index count() and side 1 is count()+1.
        QAccessibleInterface* scroll = reading->child(bar->count() + side);
        ASSERT_NE(scroll, nullptr) << side;
        EXPECT_EQ(scroll->role(), QAccessible::Button) << side;
        EXPECT_EQ(reading->indexOfChild(scroll), bar->count() + side) << side;
    }

    ASSERT_NE(stats->actionInterface(), nullptr);
    EXPECT_EQ(stats->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    // Pressing makes tab 1 current, and the bar's name follows its current tab.
    stats->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(bar->currentIndex(), 1) << "pressing a tab opens it";
    EXPECT_EQ(reading->text(QAccessible::Name), u"Stats"_qs);
}

TEST_F(TabReadingTest, AHiddenBarsTabsAreInvisibleAndNotFocused)
{
    bar->hide();
    // The wait makes the bar's hidden state take effect before the tabs are queried.
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(bar);
    for (int i = 0; i < bar->count(); ++i) {
        EXPECT_TRUE(reading->child(i)->state().invisible) << i;
        EXPECT_FALSE(reading->child(i)->state().focused) << i;
    }
}

TEST_F(TabReadingTest, ATabGoneFromTheBarReadsAsGone)
{
    QAccessibleInterface* reading = QAccessible::queryAccessibleInterface(bar);
    // The reading for tab 1 is kept across its removal and must then report itself invalid.
    QAccessibleInterface* stats = reading->child(1);
    bar->removeTab(1);
    EXPECT_TRUE(stats->state().invalid);
    // One tab plus two scroll buttons leaves 3 children, so index 1 is now the first scroll
    // button.
    EXPECT_EQ(reading->childCount(), 3);
    ASSERT_NE(reading->child(1), nullptr);
    EXPECT_EQ(reading->child(1)->role(), QAccessible::Button) << "the place is the left scroll button's now";
}

} // namespace accessible_role_test
