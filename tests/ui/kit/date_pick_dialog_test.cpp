/*
 * Checks the date picker opened through a fake shell. open starts a coroutine that awaits
 * DatePickDialog::pick, keeps the task alive, and fetches the dialog from the top of the shell.
 * The tests then drive the dialog directly and read picked and done once the coroutine ends.
 */
#include "ui/kit/date_pick_dialog.h"

#include "support/coro.h"
#include "support/fake_shell.h"
#include "support/fake_timers.h"
#include "support/widget_fixture.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>

#include <optional>

using namespace wb;
using wb::test::waitUntil;

namespace date_pick_dialog_test {

class DatePickDialogTest : public test::WidgetTest
{
protected:
    // Opens the picker through the fake shell and records what it answers.
    void open(QDate current)
    {
        // The coroutine takes self and the day as parameters, not captures, because parameters are
        // copied into its frame, while captures would dangle once the temporary lambda is gone.
        task.emplace([](DatePickDialogTest* self, QDate day) -> QCoro::Task<> {
            // ISO formatting makes the title easy to compare; the range runs from 2020-01-01 to
            // 2026-12-31.
            self->picked = co_await DatePickDialog::pick([](QDate d) { return d.toString(Qt::ISODate); }, day,
                                                         QDate(2020, 1, 1), QDate(2026, 12, 31));
            self->done = true;
        }(this, current));
        // The dialog must already be on the shell when emplace returns, since the coroutine runs
        // up to its first suspension at once.
        dialog = shell.topDialogAs<DatePickDialog>();
        ASSERT_NE(dialog, nullptr);
    }

    test::FakeShell shell;
    DatePickDialog* dialog = nullptr;
    // Holds the coroutine for the test's life; a second open replaces the first, finished task.
    std::optional<QCoro::Task<>> task;
    std::optional<QDate> picked;
    bool done = false;
};

TEST_F(DatePickDialogTest, ADayInRangeIsTakenAndOneOutsideIsNot)
{
    open(QDate(2025, 3, 1));
    EXPECT_EQ(dialog->titleLabel()->text(), u"2025-03-01"_qs);
    dialog->calendar()->setSelectedDate(QDate(2025, 3, 9));
    EXPECT_EQ(dialog->titleLabel()->text(), u"2025-03-09"_qs) << "the title follows the selected day";
    // One day lies just before the range and one just after it.
    dialog->choose(QDate(2019, 12, 31));
    dialog->choose(QDate(2027, 1, 1));
    EXPECT_FALSE(done) << "days outside the range are not taken";
    dialog->choose(QDate(2025, 3, 9));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(picked, QDate(2025, 3, 9));
}

TEST_F(DatePickDialogTest, CancelAndDismissalPickNothing)
{
    for (const char* how : {"cancel", "dismiss"}) {
        SCOPED_TRACE(how);
        done = false;
        // A non-empty value is set first, so a later nullopt shows the picker really answered with
        // nothing.
        picked = QDate(2000, 1, 1);
        open(QDate(2030, 1, 1));
        // 2030 is beyond the maximum, so the calendar opens clamped to 2026-12-31.
        EXPECT_EQ(dialog->calendar()->selectedDate(), QDate(2026, 12, 31)) << "a day beyond the range opens at its end";
        if (std::string(how) == "cancel")
            dialog->cancelButton()->click();
        else
            shell.dismissTop();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(picked, std::nullopt);
    }
}

} // namespace date_pick_dialog_test
