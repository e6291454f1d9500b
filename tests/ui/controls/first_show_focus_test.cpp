/*
 * Tests focusOnFirstShow. On a show where its callback returns a widget, that widget takes the
 * focus. A null result leaves the focus alone and the callback is asked again at the next show.
 * Once focus has been given, later shows keep whatever the user focused.
 */
#include "ui/controls/first_show_focus.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace wb;

namespace first_show_focus_test {

struct Page
{
    QWidget window;
    // These initialisers run before the constructor body and need window, so window must stay
    // declared first.
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    Page()
    {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(first);
        column->addWidget(second);
    }
};

TEST(FirstShowFocus, TheFieldGetsTheKeysOnTheFirstShowAndTheUsersChoiceStaysAfterwards)
{
    Page page;
    focusOnFirstShow(&page.window, [&page] { return page.second; });
    page.window.show();
    EXPECT_EQ(page.window.focusWidget(), page.second);

    page.first->setFocus(Qt::TabFocusReason);
    page.window.hide();
    page.window.show();
    EXPECT_EQ(page.window.focusWidget(), page.first);
}

// While there is nothing to type in at a show (a form already sent), the page waits for a show where there is.
TEST(FirstShowFocus, AShowWithoutATargetLeavesTheFocusAndWaitsForTheNextShow)
{
    Page page;
    bool ready = false;
    // The callback reads ready by reference at each show, so flipping ready between shows changes
    // its answer.
    focusOnFirstShow(&page.window, [&]() -> QWidget* { return ready ? page.second : nullptr; });
    page.first->setFocus(Qt::OtherFocusReason);
    page.window.show();
    EXPECT_EQ(page.window.focusWidget(), page.first);

    page.window.hide();
    ready = true;
    page.window.show();
    EXPECT_EQ(page.window.focusWidget(), page.second);

    // Focus has already been given once, so the user's choice of first survives a hide and a show.
    page.first->setFocus(Qt::TabFocusReason);
    page.window.hide();
    page.window.show();
    EXPECT_EQ(page.window.focusWidget(), page.first);
}

} // namespace first_show_focus_test
