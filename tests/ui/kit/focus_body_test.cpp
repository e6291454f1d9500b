/*
 * Tests how focus moves when a control is switched off. When the control that has the focus is
 * disabled through setControlEnabled, or hidden through setControlVisible, the focus goes to the
 * nearest ancestor marked with kFocusBodyProperty. Qt's own move would instead go to the next
 * control. Enabling the control again gives the focus back, but only if the user has not moved it
 * meanwhile. Card builds a marked body that holds three buttons, and the fixture shows the window
 * and puts the focus on the middle button before the checks.
 */
#include "ui/kit/focus_body.h"

#include "support/coro.h"
#include "support/fake_timers.h"
#include "support/widget_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace wb;
using wb::test::waitUntil;

namespace focus_body_test {

// A window with a card marked as its body: a busy-prone control between a harmless one and a destructive one,
// and a tall filler that makes the window scroll.
struct Card
{
    // Owns everything else: the layouts and buttons are parented to it through the layouts, so
    // they go when the card goes.
    QWidget window;
    QWidget* body = nullptr;
    QPushButton* before = nullptr;
    QPushButton* control = nullptr;
    QPushButton* destroy = nullptr;

    Card()
    {
        auto* outer = new QVBoxLayout(&window);
        body = new QWidget;
        // Marks the body, so focusBodyOf for any of the buttons stops at this widget and not at
        // the window.
        body->setProperty(kFocusBodyProperty, true);
        outer->addWidget(body);
        auto* column = new QVBoxLayout(body);
        before = new QPushButton(QStringLiteral("before"));
        control = new QPushButton(QStringLiteral("control"));
        destroy = new QPushButton(QStringLiteral("delete"));
        for (QPushButton* b : {before, control, destroy}) {
            // StrongFocus lets every button hold the focus from both Tab and a click, whatever the
            // style's default for buttons. The tests depend on a button holding the focus.
            b->setFocusPolicy(Qt::StrongFocus);
            column->addWidget(b);
        }
        window.resize(300, 200);
    }
};

} // namespace focus_body_test

namespace {

using focus_body_test::Card;

class FocusBodyTest : public test::WidgetTest
{
protected:
    // Focus only counts inside the active window, and it arrives through events, so the helper
    // activates the window and then waits. A test that went on without waiting could see no focus
    // widget at all.
    void showFocused(Card& card)
    {
        showAndWait(card.window);
        QApplication::setActiveWindow(&card.window);
        card.control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return card.control->hasFocus(); }));
    }
};

TEST_F(FocusBodyTest, ADisabledControlLendsItsFocusToTheBodyAndGetsItBack)
{
    Card card;
    showFocused(card);
    // Disabling the focused control must move the focus to the body, not to the destructive button
    // that comes next in the tab order.
    setControlEnabled(card.control, false);
    EXPECT_FALSE(card.destroy->hasFocus()) << "Qt's own move goes on to the next control";
    EXPECT_EQ(QApplication::focusWidget(), card.body);
    // A Space now presses nothing.
    int destroyed = 0;
    QObject::connect(card.destroy, &QPushButton::clicked, [&] { ++destroyed; });
    // The key goes to whatever holds the focus now. The body must not pass a Space on to the
    // delete button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(destroyed, 0);

    setControlEnabled(card.control, true);
    EXPECT_TRUE(card.control->hasFocus());
}

TEST_F(FocusBodyTest, TheFocusStaysWhereTheUserPutItWhileTheControlWasBusy)
{
    Card card;
    showFocused(card);
    setControlEnabled(card.control, false);
    // A mouse click while the control is busy is the user's own choice of focus. Enabling the
    // control again must not take the focus back from it.
    card.before->setFocus(Qt::MouseFocusReason);
    setControlEnabled(card.control, true);
    EXPECT_TRUE(card.before->hasFocus());
}

TEST_F(FocusBodyTest, AControlWithoutTheFocusChangesNothing)
{
    Card card;
    showAndWait(card.window);
    QApplication::setActiveWindow(&card.window);
    card.before->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return card.before->hasFocus(); }));
    // A control that never had the focus, whether switched off, on again or hidden, moves nothing.
    for (bool on : {false, true}) {
        setControlEnabled(card.control, on);
        EXPECT_TRUE(card.before->hasFocus());
    }
    setControlVisible(card.control, false);
    EXPECT_TRUE(card.before->hasFocus());
}

TEST_F(FocusBodyTest, AControlThatHidesItselfLeavesTheFocusOnTheBody)
{
    Card card;
    showFocused(card);
    // Hiding has the same effect as disabling: the focus lands on the body. Showing the control
    // again brings back its visibility.
    setControlVisible(card.control, false);
    EXPECT_FALSE(card.control->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), card.body);
    setControlVisible(card.control, true);
    EXPECT_TRUE(card.control->isVisible());
}

// The search starts above the given widget. So the body's own body is the window, since no marked
// widget lies above the body, and a null widget gives null. The window is never shown here, so the
// lookup needs only the parent chain.
TEST_F(FocusBodyTest, TheBodyIsTheNearestMarkedAncestorOrTheWindow)
{
    Card card;
    EXPECT_EQ(focusBodyOf(card.control), card.body);
    EXPECT_EQ(focusBodyOf(card.body), &card.window);
    EXPECT_EQ(focusBodyOf(nullptr), nullptr);
}

} // namespace
