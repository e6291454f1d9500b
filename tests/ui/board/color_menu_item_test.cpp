/*
 * Checks the colour rows that colorMenuItem adds to a QMenu. Each row keeps the value, colour and
 * label it was built with. Clicking a shown row triggers the menu once, carries that row's value
 * as the action's data and closes the menu. A long label is cut to the row's maximum width.
 */
#include "ui/board/color_menu_item.h"
#include "support/widget_fixture.h"

#include <QMenu>
#include <QSignalSpy>

using namespace wb;

namespace color_menu_item_test {

// Empty fixture, so these tests run on the shared widget test setup.
class ColorMenuItemTest : public test::WidgetTest
{
};

TEST_F(ColorMenuItemTest, ChoosingAnEntryDeliversItsValueAndClosesTheMenu)
{
    QMenu menu;
    ColorMenuItem* a = colorMenuItem(&menu, QStringLiteral("uuid-a"), QColor(0xFF13A1C9), QStringLiteral("Acme"));
    ColorMenuItem* b = colorMenuItem(&menu, QStringLiteral("uuid-b"), QColor(0xFFC62F2F), QStringLiteral("Bolt"));
    EXPECT_EQ(a->value(), QStringLiteral("uuid-a"));
    EXPECT_EQ(b->color(), QColor(0xFFC62F2F));
    EXPECT_EQ(b->label(), QStringLiteral("Bolt"));

    QSignalSpy chosen(&menu, &QMenu::triggered);
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Index 1 picks the second row, built for uuid-b, so the value checked below must come from
    // the clicked row and not from the first one.
    QWidget* row = menu.findChildren<QWidget*>(QStringLiteral("colorMenuRow")).value(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->height(), 38);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(chosen.count(), 1);
    // The triggered signal's only argument is the QAction, and its data holds the value the row
    // was built with.
    EXPECT_EQ(chosen.at(0).at(0).value<QAction*>()->data().toString(), QStringLiteral("uuid-b"));
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(ColorMenuItemTest, ALongLabelIsCutNotTheMenuWidened)
{
    QMenu menu;
    // Two hundred wide letters are far wider than any row may be, so the label has to be cut.
    colorMenuItem(&menu, QStringLiteral("u"), QColor(Qt::red), QString(200, QLatin1Char('W')));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QWidget* row = menu.findChild<QWidget*>(QStringLiteral("colorMenuRow"));
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->width(), ColorMenuItem::kMaxWidth);
    menu.hide();
}

} // namespace color_menu_item_test
