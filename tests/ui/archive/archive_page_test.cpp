/*
 * Tests the archive page, which lists the archived tasks of the scope's archivedTasks() list as
 * ArchiveRow widgets, newest archived first, with badges and copy, restore and delete buttons.
 * Each fixture test stores tasks through addTask or one transaction, builds the page and waits
 * until the list and the page agree on the row count. Then it drives the buttons with QTest and
 * checks the stored task, ops(), the fake service and the shell's snacks and dialogs. Other tests
 * check the loading, empty and error states of the page's stacked layout. A long archive must keep
 * row widgets only around the visible part, plus the row that holds the focus.
 */
#include "ui/archive/archive_page.h"

#include "support/screen_test.h"
#include "l10n/l10n_context.h"
#include "ui/kit/confirm_dialog.h"
#include "ui/kit/format.h"
#include "ui/task_editor/task_editor.h"
#include "ui/controls/task_state_badges.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

using namespace wb;
using wb::test::await;
using wb::test::waitUntil;

namespace archive_page_test {

// Takes wall-clock fields in the local zone, so an expected text such as "2024-05-07 09:05"
// matches on any machine's time zone.
Instant localMoment(int y, int mo, int d, int h, int mi)
{
    return Instant::fromDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime));
}

// Gives every test task the same fixed createdAt and updatedAt and the given archive moment.
// Number, project code and states stay unset until the caller adds them.
Task archived(const char* uuid, const char* title, Instant at)
{
    Task t;
    t.uuid = QString::fromLatin1(uuid);
    t.title = QString::fromUtf8(title);
    t.createdAt = Instant::fromMillis(1'600'000'000'000);
    t.updatedAt = t.createdAt;
    t.archivedAt = at;
    return t;
}

class ArchivePageTest : public test::ScreenTest
{
protected:
    // Waits for three things at once: the list has a value, the list has expectRows rows, and the
    // page has built as many rows. The list loading alone does not mean the page has caught up.
    // The wait is an EXPECT, so the page is still returned on timeout and the later assertions
    // report what is wrong.
    std::unique_ptr<ArchivePage> openPage(size_t expectRows)
    {
        auto page = std::make_unique<ArchivePage>(scope());
        page->resize(900, 700);
        EXPECT_TRUE(waitUntil([&] {
            return scope().archivedTasks()->hasValue() && scope().archivedTasks()->rows()->size() == expectRows &&
                   static_cast<size_t>(page->rows().size()) == expectRows;
        }));
        return page;
    }
    static QPushButton* button(ArchiveRow* row, const char* name)
    {
        return row->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Returns an empty string when no label of that name exists, so a missing label and an empty
    // one read the same.
    static QString text(QWidget* w, const char* name)
    {
        auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
};

// Expected rule, case by case: a code and a number give "WEB-12: …"; an empty or absent code with
// a number gives "#12: …"; no number gives the bare title whatever the code.
TEST(ArchiveDisplayTitle, FollowsThePrefixRule)
{
    struct Case
    {
        const char* code;
        std::optional<std::int64_t> number;
        const char* expected;
    };
    const Case cases[] = {
        {"WEB", 12, "WEB-12: Fix the form"},     {"", 12, "#12: Fix the form"},
        {nullptr, 7, "#7: Fix the form"},        {"WEB", std::nullopt, "Fix the form"},
        {nullptr, std::nullopt, "Fix the form"},
    };
    for (const Case& c : cases) {
        Task t;
        t.title = QStringLiteral("Fix the form");
        // A null code leaves projectCode unset, which is a different case from the empty code "".
        if (c.code)
            t.projectCode = QString::fromLatin1(c.code);
        t.number = c.number;
        EXPECT_EQ(taskTitle(t), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST_F(ArchivePageTest, FactsLineShowsTheTotalAndTheLocalArchiveTime)
{
    setLanguage("en");
    Task t = archived("a", "A", localMoment(2024, 5, 7, 9, 5));
    t.totalSeconds = 3725;
    // 3725 s is 1 h 2 min 5 s. The expected text takes the duration from the same l10n call, so
    // only the line's layout is under test, not the duration format.
    const QString total = L10nContext::instance().l10n().duration(3725);
    EXPECT_EQ(ArchiveRow::factsText(t), u"total "_qs + total + u" · archived 2024-05-07 09:05"_qs);
    // Without an archive moment the line ends after the total, with no separator.
    t.archivedAt.reset();
    EXPECT_EQ(ArchiveRow::factsText(t), u"total "_qs + total);
}

TEST_F(ArchivePageTest, ListsNewestFirstWithBadgesAndTheRightActions)
{
    setLanguage("en");
    Task older = archived("a-old", "Old one", localMoment(2024, 1, 2, 10, 0));
    older.number = 3;
    older.projectCode = u"WEB"_qs;
    older.paidAt = localMoment(2024, 1, 3, 10, 0);
    addTask(older);
    Task newer = archived("a-new", "New one", localMoment(2024, 5, 7, 9, 5));
    newer.projectCode = u"WEB"_qs; // no number: the bare title
    newer.description = u"Some notes"_qs;
    newer.rejectedAt = localMoment(2024, 5, 8, 9, 5);
    newer.rejectComment = u"Redo"_qs;
    addTask(newer);
    Task board;
    board.uuid = u"on-board"_qs;
    board.title = u"Not archived"_qs;
    // A task with no archivedAt. openPage(2) then proves it is left out of the archive.
    addTask(board);

    // The newer task comes first although it was added second: the order follows archivedAt (May
    // before January), not insertion.
    auto page = openPage(2);
    const auto rows = page->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(text(page.get(), "archiveHeading"), u"Archived tasks"_qs);

    EXPECT_EQ(text(rows[0], "archiveTitle"), u"New one"_qs);
    EXPECT_EQ(text(rows[0], "archiveDescription"), u"Some notes"_qs);
    auto* badges = rows[0]->findChild<TaskStateBadges*>();
    ASSERT_TRUE(badges);
    EXPECT_TRUE(badges->rejectedBadge());
    EXPECT_FALSE(badges->paidBadge());
    EXPECT_TRUE(button(rows[0], "archiveCopy"));
    EXPECT_TRUE(button(rows[0], "archiveRestore"));
    EXPECT_TRUE(button(rows[0], "archiveDelete"));
    EXPECT_EQ(button(rows[0], "archiveRestore")->text(), u"Restore"_qs);

    EXPECT_EQ(text(rows[1], "archiveTitle"), u"WEB-3: Old one"_qs);
    EXPECT_TRUE(text(rows[1], "archiveDescription").isEmpty());
    badges = rows[1]->findChild<TaskStateBadges*>();
    ASSERT_TRUE(badges);
    EXPECT_TRUE(badges->paidBadge());
    EXPECT_TRUE(button(rows[1], "archiveCopy"));
    // Only the paid row lacks Restore. Copy and Delete are offered on both rows.
    EXPECT_FALSE(button(rows[1], "archiveRestore")) << "a paid task stays archived";
    EXPECT_TRUE(button(rows[1], "archiveDelete"));
}

TEST_F(ArchivePageTest, ShowsLoadingThenTheEmptyText)
{
    setLanguage("en");
    ArchivePage page(scope());
    auto* stack = page.findChild<QStackedLayout*>();
    ASSERT_TRUE(stack);
    // The list may already have its value by the time the page is built, so the spinner is checked
    // only while it has none.
    if (!scope().archivedTasks()->hasValue()) {
        EXPECT_TRUE(stack->currentWidget()->findChild<QProgressBar*>());
    }
    ASSERT_TRUE(waitUntil([&] { return scope().archivedTasks()->hasValue(); }));
    // The result is left unchecked here; the EXPECT on the next line reports a timeout.
    waitUntil([&] { return stack->currentWidget()->objectName() == u"archiveEmpty"_qs; });
    EXPECT_EQ(stack->currentWidget()->objectName(), u"archiveEmpty"_qs);
    EXPECT_EQ(text(&page, "archiveEmpty"), u"The archive is empty."_qs);
}

TEST_F(ArchivePageTest, RestoreReturnsTheTaskToTheBoard)
{
    addTask(archived("a-1", "Back again", localMoment(2024, 5, 7, 9, 5)));
    auto page = openPage(1);
    QTest::mouseClick(button(page->rows()[0], "archiveRestore"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->rows().isEmpty(); }));
    // Restoring clears archivedAt, queues exactly one op and leads to at least one request to the
    // fake service.
    EXPECT_FALSE(storedTask(u"a-1"_qs)->archivedAt);
    EXPECT_EQ(ops().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return service().requestCount() > 0; })) << "restoring pushes";
}

TEST_F(ArchivePageTest, ARestoreThatFailsShowsTheErrorInTheMessageBar)
{
    setLanguage("en");
    addTask(archived("a-1", "Stays archived", localMoment(2024, 5, 7, 9, 5)));
    auto page = openPage(1);
    page->show();
    // From here task writes fail, so the restore click below must fail.
    failTaskWrites();
    QTest::mouseClick(button(page->rows()[0], "archiveRestore"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
    // The database's own words go to the log; the window says in its language that the data was not written.
    EXPECT_EQ(shell.snacks[0], L10nContext::instance().t(QStringLiteral("error.db")));
    // After the pending writes land, the failure must have left everything as it was: still
    // archived, no op queued and the row still shown.
    landWrites();
    EXPECT_TRUE(storedTask(u"a-1"_qs)->archivedAt);
    EXPECT_TRUE(ops().empty());
    EXPECT_EQ(page->rows().size(), 1);
}

TEST_F(ArchivePageTest, DeleteAsksWithThePlainTitleAndOnlyYesDeletes)
{
    setLanguage("en");
    Task t = archived("a-1", "Fix the form", localMoment(2024, 5, 7, 9, 5));
    t.number = 12;
    t.projectCode = u"WEB"_qs;
    addTask(t);
    auto page = openPage(1);

    // Every answer but yes must leave the task as it is. Only the yes answer may remove the row
    // and record a single "task.delete" op.
    for (ConfirmAnswer answer : kConfirmAnswers) {
        ASSERT_EQ(page->rows().size(), 1);
        QTest::mouseClick(button(page->rows()[0], "archiveDelete"), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(
            answerDeleteConfirm(u"Delete “Fix the form” permanently? This cannot be undone."_qs, answer));
        ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
        landWrites();
        if (answer != ConfirmAnswer::yes) {
            EXPECT_TRUE(ops().empty());
            EXPECT_FALSE(storedTask(u"a-1"_qs)->deletedAt);
        }
    }
    ASSERT_TRUE(waitUntil([&] { return page->rows().isEmpty(); }));
    EXPECT_TRUE(storedTask(u"a-1"_qs)->deletedAt);
    ASSERT_EQ(ops().size(), 1u);
    EXPECT_EQ(ops()[0].type, u"task.delete"_qs);
}

TEST_F(ArchivePageTest, CopyOpensTheEditorInCopyModeAndLeavesTheArchivedTask)
{
    setLanguage("en");
    addTask(archived("a-1", "Report", localMoment(2024, 5, 7, 9, 5)));
    auto page = openPage(1);
    QTest::mouseClick(button(page->rows()[0], "archiveCopy"), Qt::LeftButton);
    auto* editor = shell.topDialogAs<TaskEditor>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->mode(), TaskEditor::Mode::copy);
    // Copy mode fills the editor with the source title followed by " copy".
    EXPECT_EQ(editor->findChild<QLineEdit*>(u"taskEditorTitle"_qs)->text(), u"Report copy"_qs);
    QTest::mouseClick(editor->findChild<QPushButton*>(u"taskEditorSave"_qs), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shell.dialogs().empty(); }));
    waitUntil([&] { return !ops().empty(); });
    const auto all = ops();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].type, u"task.create"_qs);
    // Saving the copy creates a new task, one "task.create" op. The archived source keeps its
    // archive time, and the page still shows one row because the copy is not archived.
    EXPECT_TRUE(storedTask(u"a-1"_qs)->archivedAt);
    EXPECT_EQ(page->rows().size(), 1);
}

// Many archived tasks in one write, newest archived last; task i is "Archived i".
void addArchived(AppScope& scope, int count)
{
    // All tasks go in one transaction. Task i is archived 60 000 ms after task i−1, so the highest
    // index is the newest and comes first on the page. Odd tasks get a two-line description, and
    // tasks 0, 5, 10, … are paid, so row heights vary.
    auto writing = scope.db().transaction([count](AppDbTxn& txn) {
        for (int i = 0; i < count; ++i) {
            Task t = archived("", "", Instant::fromMillis(1'700'000'000'000 + 60'000LL * i));
            t.uuid = QStringLiteral("many-%1").arg(i);
            t.title = QStringLiteral("Archived %1").arg(i);
            t.description = i % 2 ? QStringLiteral("A description long enough to wrap onto a second line when the "
                                                   "window is narrow, as notes often are.")
                                  : QString();
            t.paidAt = i % 5 == 0 ? std::optional(t.archivedAt) : std::nullopt;
            txn.upsertTask(t);
        }
    });
    // Blocks until the transaction is done, so the page starts with the whole list stored.
    await(std::move(writing));
}

QStringList titles(const QList<ArchiveRow*>& rows)
{
    QStringList out;
    for (ArchiveRow* row : rows)
        out << row->task().title;
    return out;
}

// The rows must follow the list: consecutive tasks of the newest-first order.
bool inListOrder(const QList<ArchiveRow*>& rows, int total)
{
    for (int i = 1; i < rows.size(); ++i) {
        // mid(9) drops the nine characters of "Archived " and leaves the index. In newest-first
        // order each row's index is one below the row before, e.g. 1499 then 1498. A gap, a
        // negative index or one at or above total fails.
        const int before = rows[i - 1]->task().title.mid(9).toInt();
        const int after = rows[i]->task().title.mid(9).toInt();
        if (after != before - 1 || after < 0 || before >= total)
            return false;
    }
    return true;
}

TEST_F(ArchivePageTest, ALongArchiveMakesRowsOnlyAroundTheVisiblePart)
{
    setLanguage("en");
    constexpr int kTotal = 1500;
    addArchived(scope(), kTotal);
    auto page = std::make_unique<ArchivePage>(scope());
    page->resize(900, 700);
    showAndWait(*page);
    ASSERT_TRUE(waitUntil([&] { return !page->rows().isEmpty(); }));
    auto rows = page->rows();
    // With 1500 tasks, fewer than 40 widgets shows that rows are made only near the view.
    EXPECT_LT(rows.size(), 40) << "a screenful and a margin, not the whole archive";
    EXPECT_EQ(rows.first()->task().title, u"Archived 1499"_qs) << "newest archived first";
    EXPECT_TRUE(inListOrder(rows, kTotal)) << titles(rows).join(u", ").toStdString();
    for (ArchiveRow* row : rows) {
        EXPECT_TRUE(row->isVisible());
        // Each built row sits exactly where the page's layout puts its task.
        EXPECT_EQ(row->geometry(), page->rowRect(row->task().uuid));
    }

    // At the end of the list the oldest task has its row, placed after every row above it. A row that holds the
    // keyboard focus stays until the focus leaves it (the first row may be given the focus when the page shows,
    // sooner or later on a busy machine), so it does not count among the rows made for the end.
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] {
        // Set again on each poll, so the bar stays at whatever the maximum is at that moment.
        bar->setValue(bar->maximum());
        rows = page->rows();
        QWidget* focus = QApplication::focusWidget();
        rows.removeIf([focus](ArchiveRow* row) { return focus && row->isAncestorOf(focus); });
        return !rows.isEmpty() && rows.last()->task().title == u"Archived 0"_qs;
    }));
    EXPECT_LT(rows.size(), 40);
    EXPECT_TRUE(inListOrder(rows, kTotal)) << titles(rows).join(u", ").toStdString();
    const QRect last = page->rowRect(u"many-0"_qs);
    // The oldest row lies below the row before it and inside the scrolled content widget, not past
    // its end.
    EXPECT_GT(last.top(), page->rowRect(u"many-1"_qs).bottom());
    EXPECT_LE(last.bottom(), page->scrollArea()->widget()->height());
    EXPECT_TRUE(rows.last()->visibleRegion().boundingRect().height() > 0) << "the last row is in view";
}

TEST_F(ArchivePageTest, TheKeyboardMovesThroughTheRowsInListOrderAfterScrolling)
{
    setLanguage("en");
    addArchived(scope(), 300);
    auto page = std::make_unique<ArchivePage>(scope());
    page->resize(900, 700);
    showAndWait(*page);
    ASSERT_TRUE(waitUntil([&] { return !page->rows().isEmpty(); }));
    // Down to the end and back: the rows at the top are made again after the ones below.
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Lets the rows at the bottom be made before the bar goes back to the top. The top rows are
    // then built after them, so creation order differs from list order.
    deliverPosted();
    bar->setValue(0);
    ASSERT_TRUE(waitUntil([&] { return page->rows().first()->task().title == u"Archived 299"_qs; }));

    const auto rows = page->rows();
    std::vector<QWidget*> expected;
    // The first three rows' focus widgets, in row order, give the Tab sequence the page must
    // follow.
    for (int i = 0; i < 3; ++i)
        for (QWidget* w : rows[i]->focusOrder())
            expected.push_back(w);
    expected.front()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == expected.front(); }));
    for (size_t i = 1; i < expected.size(); ++i) {
        // Each Tab must reach the next widget of the list order, not the order in which the
        // widgets were made.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected[i]) << i;
    }
}

TEST_F(ArchivePageTest, TheRowHoldingTheFocusStaysWhileScrolledAway)
{
    setLanguage("en");
    addArchived(scope(), 300);
    auto page = std::make_unique<ArchivePage>(scope());
    page->resize(900, 700);
    showAndWait(*page);
    ASSERT_TRUE(waitUntil([&] { return !page->rows().isEmpty(); }));
    // QPointer turns null if the row widget is deleted, so the later checks can tell a kept row
    // from a destroyed one.
    QPointer<ArchiveRow> first = page->rows().first();
    auto* del = first->findChild<QPushButton*>(u"archiveDelete"_qs);
    del->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == del; }));

    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] {
        bar->setValue(bar->maximum());
        return page->rows().last()->task().title == u"Archived 0"_qs;
    }));
    deliverPosted();
    // After scrolling to the end, the row holding the focus is still alive, still listed among the
    // page's rows and still holds the focus.
    ASSERT_TRUE(first) << "the focused row is kept";
    EXPECT_TRUE(page->rows().contains(first.data()));
    EXPECT_EQ(QApplication::focusWidget(), del);

    // Once the focus leaves it, the row goes with the next change of the view.
    QWidget* other = page->rows().last()->focusOrder().front();
    other->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == other; }));
    // A one-step scroll changes the view without moving far. The row that lost the focus must then
    // either be deleted or be dropped from the rows and hidden.
    bar->setValue(bar->maximum() - 1);
    ASSERT_TRUE(waitUntil([&] { return !first || (!page->rows().contains(first.data()) && first->isHidden()); }));
}

TEST_F(ArchivePageTest, ARowFollowsItsTaskAndKeepsItsWidgetWhileItIsUnchanged)
{
    setLanguage("en");
    addTask(archived("a-1", "First", localMoment(2024, 5, 7, 9, 5)));
    addTask(archived("a-2", "Second", localMoment(2024, 5, 8, 9, 5)));
    auto page = openPage(2);
    QPointer<ArchiveRow> kept = page->rows()[1];
    ASSERT_EQ(kept->task().uuid, u"a-1"_qs);

    Task changed = storedTask(u"a-2"_qs).value();
    changed.title = u"Second, renamed"_qs;
    changed.description = u"Now with notes"_qs;
    // Storing the task again under the same uuid, with new title and description, stands for an
    // edit of an archived task.
    addTask(changed);
    ASSERT_TRUE(waitUntil([&] { return text(page->rows()[0], "archiveTitle") == u"Second, renamed"_qs; }));
    EXPECT_EQ(text(page->rows()[0], "archiveDescription"), u"Now with notes"_qs);
    // Only the changed task's row is rebuilt or updated; the other keeps the very same widget.
    EXPECT_EQ(page->rows()[1], kept.data()) << "the unchanged row keeps its widget";
    EXPECT_GT(page->rowRect(u"a-2"_qs).height(), 0);
    // After the edit, the changed row, now taller with notes, still lies above the unchanged one.
    EXPECT_GE(page->rowRect(u"a-1"_qs).top(), page->rowRect(u"a-2"_qs).bottom());
}

} // namespace archive_page_test

namespace archive_page_test {

// Uses its own ShellScope rather than the fixture, because the data directory must be blocked
// before the scope is made.
TEST(ArchivePageErrors, AListThatFailsShowsTheErrorInItsPlace)
{
    // A data "directory" that is a plain file: the database cannot open, so the list fails.
    test::ShellScope env;
    ASSERT_TRUE(env.blockDataDirectory());
    AppScope& scope = env.make();
    L10nContext::instance().setLanguage(u"en"_qs);
    ArchivePage page(scope);
    ASSERT_TRUE(waitUntil([&] { return scope.archivedTasks()->hasError(); }));
    auto* error = page.findChild<QLabel*>(u"archiveError"_qs);
    ASSERT_TRUE(error);
    waitUntil([&] { return page.findChild<QStackedLayout*>()->currentWidget() == error; });
    EXPECT_EQ(page.findChild<QStackedLayout*>()->currentWidget(), error);
    // Said in the interface language, never in the database's own words.
    EXPECT_EQ(error->text(), L10nContext::instance().t(u"error.dbOpen"_qs));
    // Leaves the shared L10nContext in "ru" when the test ends.
    L10nContext::instance().setLanguage(u"ru"_qs);
}

TEST_F(ArchivePageTest, AHugeDescriptionIsShownCutAndBrokenWithinItsRow)
{
    setLanguage("en");
    // A megabyte in one word, and the same in words.
    Task word = archived("a-word", "Word", localMoment(2024, 5, 7, 9, 5));
    word.description = QString(1'000'000, QLatin1Char('W'));
    addTask(word);
    Task words = archived("a-words", "Words", localMoment(2024, 5, 6, 9, 5));
    // Repeats an 11-character word until the text reaches a million characters, so this one can
    // break at spaces while the single word cannot.
    while (words.description.size() < 1'000'000)
        words.description += u"Department "_qs;
    addTask(words);
    auto page = openPage(2);
    page->show();
    deliverPosted();
    const auto rows = page->rows();
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Task& task = i == 0 ? word : words;
        auto* label = rows[i]->findChild<QLabel*>(u"archiveDescription"_qs);
        ASSERT_NE(label, nullptr);
        // Zero-width spaces (U+200B) are removed before comparing. The label may add them as break
        // points, while the shown text must otherwise equal shownText of the description, which
        // may cut it.
        EXPECT_EQ(QString(label->text()).remove(QChar(0x200B)), shownText(task.description));
        EXPECT_LE(label->mapTo(page.get(), QPoint(label->width(), 0)).x(), page->width())
            << "nothing runs past the screen";
        // Taller than five title heights (10·h/2), so the text really spreads over many lines.
        EXPECT_GT(label->height(), 10 * rows[i]->findChild<QLabel*>(u"archiveTitle"_qs)->height() / 2)
            << "the text is spread over lines";
    }
}

} // namespace archive_page_test
