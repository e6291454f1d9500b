/*
 * Tests installButtonKeys, which is installed on the application in SetUp. Return and keypad Enter
 * each click a focused push, text-link, tool or icon button exactly once, as Space does. An
 * auto-repeat, Ctrl+Return, Return typed in a line edit, or a disabled button gives no click.
 * Return leaves a check box and a radio button unchecked, and installing a second time still
 * yields one click per key.
 */
#include "ui/controls/button_keys.h"

#include "ui/controls/wb_icon_button.h"
#include "ui/style/wb_paint.h"
#include "support/widget_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace wb;

namespace button_keys_test {

class ButtonKeysTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Installed on the application instance before each test builds its widgets.
        installButtonKeys(*QCoreApplication::instance());
    }
};

TEST_F(ButtonKeysTest, EnterAndReturnPressTheFocusedButtonOnceAsSpaceDoes)
{
    struct Case
    {
        const char* name;
        // The button is built under the given parent, so it is destroyed with that iteration's
        // host.
        std::function<QAbstractButton*(QWidget*)> make;
    };
    const Case cases[] = {
        {"push button", [](QWidget* p) { return new QPushButton(QStringLiteral("Save"), p); }},
        {"text-link button",
         [](QWidget* p) {
             auto* b = new QPushButton(QStringLiteral("Forgot password?"), p);
             // This is the same class as the plain push button; only the kind property set to text
             // distinguishes it.
             b->setProperty("kind", QStringLiteral("text"));
             return b;
         }},
        {"tool button", [](QWidget* p) { return new QToolButton(p); }},
        {"icon button", [](QWidget* p) { return new WbIconButton(wbIcon(u"play"), WbText(QStringLiteral("Go")), p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        auto* col = new QVBoxLayout(&host);
        auto* field = new QLineEdit(&host);
        col->addWidget(field);
        QAbstractButton* button = c.make(&host);
        col->addWidget(button);
        showAndWait(host);
        // The spy starts after showing, so only key clicks count: 1 after Return, 2 after keypad
        // Enter, 3 after Space.
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(clicks.size(), 1);
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks.size(), 2);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(clicks.size(), 3);
        // A held key presses once.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(button, &repeat);
        EXPECT_EQ(clicks.size(), 3);
        // Enter with Ctrl is somebody else's shortcut; Enter in a field is the field's.
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(clicks.size(), 3);
        // Return is then sent to the field itself, and the button's count must stay at 3.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(clicks.size(), 3);
        // A disabled button stays quiet.
        button->setFocus(Qt::TabFocusReason);
        // The key is sent to the button directly, so the only thing that keeps the count at 3 is
        // the disabled state.
        button->setEnabled(false);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(clicks.size(), 3);
    }
}

TEST_F(ButtonKeysTest, EnterDoesNotToggleATickOrARadio)
{
    QWidget host;
    auto* col = new QVBoxLayout(&host);
    auto* tick = new QCheckBox(QStringLiteral("Remember me"), &host);
    auto* radio = new QRadioButton(QStringLiteral("One"), &host);
    col->addWidget(tick);
    col->addWidget(radio);
    showAndWait(host);
    // Both start unchecked; Return must not toggle them as Space would.
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(tick), static_cast<QAbstractButton*>(radio)}) {
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    }
}

TEST_F(ButtonKeysTest, InstallingTwiceStillPressesOnce)
{
    // This is a second install on top of SetUp's, so a handler that doubled up would show 2
    // clicks.
    installButtonKeys(*QCoreApplication::instance());
    QPushButton button(QStringLiteral("Save"));
    showAndWait(button);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    button.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button, Qt::Key_Return);
    EXPECT_EQ(clicks.size(), 1);
}

} // namespace button_keys_test
