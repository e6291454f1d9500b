#include "ui/controls/wheel_guard.h"

#include "support/fake_timers.h"
#include "support/widget_fixture.h"

#include <QComboBox>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace wb;
using wb::test::waitUntil;

namespace wheel_guard_test {

class WheelGuardTest : public test::WidgetTest
{
protected:
    // One notch of the wheel over the middle of the box; answers whether the box kept it (an event it leaves
    // unaccepted travels on to the page around it).
    static bool wheelOver(QComboBox* box)
    {
        const QPointF at = QPointF(box->rect().center());
        QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(box, &wheel);
        return wheel.isAccepted();
    }
};

TEST_F(WheelGuardTest, TheWheelScrollsThePageUnlessTheBoxHasTheFocus)
{
    QScrollArea scroll;
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* box = new QComboBox(page);
    box->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    keepWheelForFocused(box);
    // Another control holds the focus, as a field the user typed in.
    auto* other = new QComboBox(page);
    col->addWidget(other);
    col->addWidget(box);
    col->addSpacing(2000);
    scroll.setWidget(page);
    scroll.setWidgetResizable(true);
    scroll.resize(300, 200);
    showAndWait(scroll);
    scroll.activateWindow();
    other->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return other->hasFocus(); }));
    EXPECT_EQ(box->focusPolicy(), Qt::StrongFocus) << "a wheel over it must not take the focus";

    EXPECT_FALSE(wheelOver(box)) << "the wheel goes on to the page, which scrolls";
    EXPECT_EQ(box->currentIndex(), 0) << "passing over the box changes nothing";

    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return box->hasFocus(); }));
    EXPECT_TRUE(wheelOver(box));
    EXPECT_EQ(box->currentIndex(), 1) << "a focused box takes the wheel as usual";
}

} // namespace wheel_guard_test
