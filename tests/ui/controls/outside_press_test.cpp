/*
 * Tests OutsidePressWatcher on a line edit. A callback counts commits, and the tests check three
 * things: a mouse press outside the field commits while the field holds the focus, it commits once
 * per press even when the press is passed on to parent widgets, and it commits nothing for presses
 * inside the field or after the focus left by Tab. SetUp builds a window holding the watched
 * field, a second field and a label inside a plain box. It then shows the window and waits until
 * the watched field has the focus, so every test starts from that state.
 */
#include "ui/controls/outside_press.h"

#include "support/coro.h"
#include "support/fake_timers.h"
#include "support/widget_fixture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace wb;
using wb::test::waitUntil;

namespace outside_press_test {

class OutsidePressTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        auto* row = new QHBoxLayout(&window);
        field = new QLineEdit(&window);
        other = new QLineEdit(&window);
        auto* box = new QWidget(&window);
        label = new QLabel(QStringLiteral("plain text"), box);
        row->addWidget(field);
        row->addWidget(other);
        row->addWidget(box);
        // The watcher gets the field as its first argument and the fixture keeps no pointer to it.
        // The lambda only increments commits, which is the one value the tests read.
        new OutsidePressWatcher(field, [this] { ++commits; });
        window.resize(500, 80);
        showAndWait(window);
        window.activateWindow();
        field->setFocus();
        // Every test depends on the field starting with the focus, because the watcher ignores
        // presses once the field has lost it.
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QLineEdit* other = nullptr;
    QLabel* label = nullptr;
    int commits = 0;
};

TEST_F(OutsidePressTest, APressOnTextOutsideCommitsOnceThoughItTravelsToTheParents)
{
    // A label leaves the press to its parents, so the same press reaches the filter more than once.
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    // The release adds nothing, so the single press and release give exactly one commit.
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(commits, 1);
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    // A second press on the same label, with no release in between, must count again.
    EXPECT_EQ(commits, 2) << "every press counts while the field keeps the focus";
}

TEST_F(OutsidePressTest, APressInsideTheFieldOrWithoutFocusCommitsNothing)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    EXPECT_EQ(commits, 0);
    // A focus change with TabFocusReason stands for leaving by keyboard, which must not be taken
    // as an outside press.
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_EQ(commits, 0) << "leaving by Tab is no press";
    // With the focus already on the other field, even a real press outside the watched field
    // commits nothing.
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(commits, 0) << "the field no longer has the focus";
}

TEST_F(OutsidePressTest, APressThatMovesTheFocusElsewhereCommitsOnce)
{
    // The window system gives the focus to the pressed control before the press itself is delivered.
    other->setFocus(Qt::MouseFocusReason);
    // Moving the focus with MouseFocusReason commits by itself, before any press arrives.
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_EQ(commits, 1);
    // The click that follows adds nothing, since the field no longer holds the focus and this
    // press was already counted through the focus change.
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    EXPECT_EQ(commits, 1);
}

TEST_F(OutsidePressTest, APressThatTakesTheFocusAfterItArrivedCommitsOnce)
{
    // Some controls take the focus only once the press has reached them.
    QTest::mousePress(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(commits, 1);
    // The press was already counted, so a mouse-reason focus change arriving after it must not
    // count it a second time.
    other->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    QTest::mouseRelease(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(commits, 1);
    // Giving the focus back by Tab re-arms the watcher without committing.
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    EXPECT_EQ(commits, 2) << "the next press counts again";
}

} // namespace outside_press_test
