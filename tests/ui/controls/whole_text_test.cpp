/*
 * Tests a helper that lets a line edit hold a text of any length and stops the cursor blink while
 * a focused field holds at least kSteadyCursorFrom characters. The blink comes back when the focus
 * moves, the text shrinks, the window hides or the field is deleted. The blink rate is the
 * application-wide cursor flash time. The fixture pins it to a known value before each test and
 * restores the real one afterwards, because the helper changes that shared setting. The helper's
 * reactions are checked after deliverPosted, except on deletion, where the restore must be
 * immediate.
 */
#include "ui/controls/whole_text.h"
#include "support/widget_fixture.h"

#include <QLineEdit>
#include <QStyleHints>
#include <QVBoxLayout>

using namespace wb;

namespace whole_text_test {

class WholeTextTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        test::WidgetTest::SetUp();
        // The flash time is process-wide state. Saving it here and restoring it in TearDown keeps
        // one test's setting from leaking into the next.
        m_saved = QGuiApplication::styleHints()->cursorFlashTime();
        QGuiApplication::styleHints()->setCursorFlashTime(kBlink);
    }
    void TearDown() override
    {
        QGuiApplication::styleHints()->setCursorFlashTime(m_saved);
        test::WidgetTest::TearDown();
    }
    static int blink() { return QGuiApplication::styleHints()->cursorFlashTime(); }
    // Any non-zero value works here; the tests compare against it to tell a restored blink from 0.
    static constexpr int kBlink = 1000;

private:
    int m_saved = 0;
};

TEST_F(WholeTextTest, AFieldHoldsAMegabyteWhole)
{
    QLineEdit field;
    holdWholeText(&field);
    // A million characters is far above QLineEdit's default maxLength of 32767, so the text comes
    // back whole only if the helper has lifted that limit.
    const QString huge(1'000'000, QLatin1Char('W'));
    field.setText(huge);
    EXPECT_EQ(field.text(), huge);
}

TEST_F(WholeTextTest, TheCursorStandsStillOnlyWhileAFieldWithAHugeTextHasTheFocus)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* huge = new QLineEdit(&window);
    auto* plain = new QLineEdit(&window);
    for (QLineEdit* f : {huge, plain}) {
        holdWholeText(f);
        column->addWidget(f);
    }
    huge->setText(QString(1'000'000, QLatin1Char('W')));
    // One character short of the bound, so inserting one character reaches it exactly and a
    // backspace drops back below it.
    plain->setText(QString(kSteadyCursorFrom - 1, QLatin1Char('W')));
    showAndWait(window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct Step
    {
        const char* name;
        std::function<void()> act;
        int expected;
    };
    // Steps run in order on shared widgets, so each step's expected value depends on the state
    // left by the steps before it.
    const Step steps[] = {
        {"the huge field takes the focus", [&] { huge->setFocus(); }, 0},
        {"the focus moves to the shorter field", [&] { plain->setFocus(); }, kBlink},
        {"the shorter field grows to the bound", [&] { plain->insert(QStringLiteral("W")); }, 0},
        {"and shrinks back", [&] { plain->backspace(); }, kBlink},
        {"back to the huge field", [&] { huge->setFocus(); }, 0},
        {"its text is replaced by a short one", [&] { huge->setText(QStringLiteral("Fix the form")); }, kBlink},
        {"and made huge again", [&] { huge->setText(QString(kSteadyCursorFrom, QLatin1Char('W'))); }, 0},
        {"the form is hidden", [&] { window.hide(); }, kBlink},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // The helper's reaction may arrive through posted events, so they are delivered before the
        // flash time is read.
        deliverPosted();
        EXPECT_EQ(blink(), s.expected);
    }
}

TEST_F(WholeTextTest, AFieldThatGoesWhileHoldingTheCursorGivesTheBlinkBack)
{
    QWidget window;
    auto* huge = new QLineEdit(&window);
    holdWholeText(huge);
    huge->setText(QString(kSteadyCursorFrom, QLatin1Char('W')));
    showAndWait(window);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    huge->setFocus();
    deliverPosted();
    ASSERT_EQ(blink(), 0);
    // Deleting the focused field while it holds the cursor still must give the blink back at once,
    // without delivering posted events first.
    delete huge;
    EXPECT_EQ(blink(), kBlink);
}

} // namespace whole_text_test
