/*
 * Exercises the board page against the test harness: columns, loading state, filters, drag and
 * drop, the header at various widths and languages, the C hotkey, the sync banner and keyboard
 * focus order. Each BoardPageTest builds one BoardPage over the fixture's scope through open() and
 * keeps it in m_page, so a test can destroy it early and TearDown always destroys it before the
 * base fixture. Tests seed tasks, clients and projects through store() and the database, then read
 * the page's widgets and the shell's record of shown dialogs, pushed routes and snack messages.
 * Asynchronous work is driven by hand: await for coroutines, waitUntil and settle for queued
 * updates, AnswerGate to hold a fake server answer, and a fake clock or timers to move time. Free
 * helpers near the end build the expected keyboard reading order and walk Tab through the real
 * focus chain so the two can be compared.
 */
#include "ui/board/board_page.h"

#include "l10n/l10n_context.h"
#include "support/solid_png.h"
#include "support/answer_gate.h"
#include "support/screen_test.h"
#include "support/answer_gate.h"
#include "platform/async.h"
#include "ui/task_editor/task_editor.h"
#include "data/sync_engine.h"
#include "state/filter_notifier.h"
#include "support/fake_clock.h"
#include "ui/board/board_column.h"
#include "ui/board/board_header.h"
#include "ui/board/create_task_hotkey.h"
#include "ui/board/filter_bar.h"
#include "ui/board/header_timer.h"
#include "ui/board/sync_banner.h"
#include "ui/controls/wb_filter_chip.h"
#include "ui/kit/server_url.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include "state/account_notifier.h"
#include "state/auth_notifier.h"
#include "ui/controls/wb_icon_button.h"
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTabBar>
#include <QVBoxLayout>
#include "ui/style/brand.h"

using namespace wb;
using namespace wb::test;

namespace board_page_test {

// Lists the uuids of the card widgets the column holds now, in the column's order. The long-column
// test shows this can be fewer cards than the column's tasks, so it reflects built cards only.
QStringList uuids(BoardColumn* c)
{
    QStringList out;
    for (TaskCard* card : c->cards())
        out << card->task().uuid;
    return out;
}

// Fixture for every board test; it hands Server::syncs to the base fixture and owns the single
// page in m_page.
class BoardPageTest : public ScreenTest
{
protected:
    BoardPageTest() : ScreenTest(Server::syncs) {}

    // The page goes first, so it never outlives the scope, stores and shell that the base
    // tear-down takes away.
    void TearDown() override
    {
        m_page.reset();
        ScreenTest::TearDown();
    }

    // Replacing m_page destroys any earlier page, then a fresh one is built over scope(), sized
    // width by 800 and shown. It waits until the window is exposed and settled. Widths up to 719
    // give the narrow tabbed form, as NarrowBelow720ShowsTabsWithCounts checks.
    BoardPage& open(int width = 1200)
    {
        m_page = std::make_unique<BoardPage>(scope());
        m_page->resize(width, 800);
        // shell.top names the screen on top; the hotkey only acts while this is the board, which
        // HotkeyRules flips per case.
        shell.top = m_page.get();
        m_page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
        settle();
        return *m_page;
    }

    // The task editors the board opened in the window, oldest first.
    std::vector<TaskEditor*> editors() const
    {
        std::vector<TaskEditor*> out;
        // The shell can show other cards as dialogs, so only those that cast to TaskEditor are
        // kept, in the shell's order.
        for (QWidget* card : shell.dialogs()) {
            if (auto* editor = qobject_cast<TaskEditor*>(card))
                out.push_back(editor);
        }
        return out;
    }
    // Counts every dialog the shell has shown, including dismissed ones, so callers compare it
    // before and after one action instead of reading the open list.
    int editorsOpened() const { return shell.shownDialogs; }
    // The newest open editor, or null when none is open; the card tests read it right after a
    // click opened one.
    TaskEditor* lastEditor() const
    {
        const auto open = editors();
        return open.empty() ? nullptr : open.back();
    }

    // Held by pointer so a test can reset it mid-way and check what happens after the board is
    // gone.
    std::unique_ptr<BoardPage> m_page;
};

TEST_F(BoardPageTest, ColumnsHoldTheTasksOfTheirStatusInCreationOrder)
{
    const Task a = task(QStringLiteral("A"));
    const Task b = task(QStringLiteral("B"));
    const Task c = task(QStringLiteral("C"));
    const Task d = task(QStringLiteral("D"));
    await(store().startTimer(b));
    await(store().updateTask(current(c.uuid), {.status = TaskStatus::done}));
    BoardPage& page = open();

    // bodyState names the body shown: "board" once the columns are up, "loading" before.
    EXPECT_EQ(page.bodyState(), QStringLiteral("board"));
    EXPECT_EQ(uuids(page.column(TaskStatus::todo)), (QStringList{a.uuid, d.uuid}));
    EXPECT_EQ(uuids(page.column(TaskStatus::inProgress)), (QStringList{b.uuid}));
    EXPECT_EQ(uuids(page.column(TaskStatus::done)), (QStringList{c.uuid}));
    EXPECT_EQ(page.column(TaskStatus::todo)->count(), 2);
    ASSERT_NE(page.header()->timer(), nullptr);
    EXPECT_EQ(page.header()->timer()->task().uuid, b.uuid);
}

// Built on the stack without open(), so the first read comes before any list has been delivered.
// The page must start on loading and reach the board by itself.
TEST_F(BoardPageTest, ShowsLoadingUntilTheListsArrive)
{
    BoardPage page(scope());
    EXPECT_EQ(page.bodyState(), QStringLiteral("loading"));
    waitUntil([&] { return page.bodyState() == QStringLiteral("board"); });
    EXPECT_EQ(page.bodyState(), QStringLiteral("board"));
}

// A pull answer of the service with these server tasks.
Json pullOf(std::initializer_list<const char*> uuids)
{
    Json tasks = Json::array();
    for (const char* uuid : uuids)
        tasks.push_back({{"uuid", uuid},
                         {"id", 7},
                         {"title", std::string("Server task ") + uuid},
                         {"status", "todo"},
                         {"created_at", "2026-01-01T00:00:00.000Z"},
                         {"updated_at", "2026-01-01T00:00:00.000Z"}});
    // Client and project lists come back empty, so once the answer lands the filter rows have
    // nothing to list.
    return Json{{"tasks", tasks},
                {"employers", Json::array()},
                {"projects", Json::array()},
                {"server_time", "2026-01-02T00:00:00.000Z"}};
}

// The pull answer is held at a gate while the engine starts, so the board must stay on loading
// until the answer is let through. The empty account matters most: its final board looks the same
// as one shown too early, and only the recorded states tell the two apart.
TEST_F(BoardPageTest, ShowsLoadingNotAnEmptyBoardUntilTheFirstDownloadHasArrived)
{
    struct Case
    {
        const char* name;
        Json answer;
        int cards;
    };
    const Case cases[] = {
        {"the account has tasks", pullOf({"srv-1", "srv-2"}), 2},
        {"the account has none", pullOf({}), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh gate per case holds the /sync/pull answer until open() is called on it;
        // arrived() counts the requests that reached it.
        AnswerGate gate;
        service().on("GET", "/sync/pull", gate.holding(FakeAnswer::json(k.answer)));
        BoardPage& page = open();
        // Before the engine starts, the page shows the board over the empty local database. Only
        // the start of a download switches it to loading, as the next checks expect.
        ASSERT_EQ(page.bodyState(), QStringLiteral("board"));
        // Every state the shown board passes through, read after it has taken each change in.
        QStringList seen;
        auto note = [&] {
            seen << page.bodyState() + QLatin1Char(' ') + QString::number(page.column(TaskStatus::todo)->count());
        };
        // Context object for both connections, so they are cut when the iteration ends and the
        // lambda, which holds page and seen by reference, is not called after they are gone.
        QObject watcher;
        QObject::connect(scope().tasks(), &LiveQueryBase::updated, &watcher, note);
        QObject::connect(&scope().syncEngine(), &SyncEngine::downloadingChanged, &watcher, note);

        // detach lets the start coroutine run on unawaited, since it cannot finish while the gate
        // holds the pull.
        detach(scope().syncEngine().start());
        EXPECT_EQ(page.bodyState(), QStringLiteral("loading"));
        ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
        // Flushes queued signals so the checks below see what the page did after the request went
        // out.
        deliverPosted();
        EXPECT_EQ(page.bodyState(), QStringLiteral("loading")) << "the download is still on its way";
        EXPECT_FALSE(page.column(TaskStatus::todo)->isVisible());
        // An empty client list at this point only means the download has not arrived, so no hint
        // to add clients may show.
        for (const QLabel* hint : page.findChildren<QLabel*>(QStringLiteral("filterHint")))
            EXPECT_FALSE(hint->isVisible()) << "no hint to add clients before they have arrived";

        gate.open();
        // First the engine must finish, then the page must catch up with the right count; the two
        // can land at different times.
        ASSERT_TRUE(waitUntil([&] { return !scope().syncEngine().downloading(); }));
        ASSERT_TRUE(waitUntil([&] {
            return page.bodyState() == QStringLiteral("board") && page.column(TaskStatus::todo)->count() == k.cards;
        }));
        for (const QString& state : seen)
            EXPECT_TRUE(state.startsWith(QStringLiteral("loading")) || state == QStringLiteral("board %1").arg(k.cards))
                << "the board showed " << state.toStdString() << " in between";
        // The engine is disposed, the page dropped and the database cleared, so the second case
        // starts again as a first download on an empty folder.
        scope().syncEngine().dispose();
        m_page.reset();
        await(scope().db().clearAll());
    }
}

// With the bootstrapped meta flag set, the test expects the engine not to be downloading while the
// health check is held. The board therefore shows the one local task at once instead of loading.
TEST_F(BoardPageTest, AFolderDownloadedBeforeShowsItsBoardWhileTheServerIsSlowToAnswer)
{
    task(QStringLiteral("Kept here"));
    await(scope().db().setMeta(QStringLiteral("bootstrapped"), QStringLiteral("1")));
    AnswerGate gate;
    service().on("GET", "/health", gate.holding(FakeAnswer::json(Json::object())));
    BoardPage& page = open();
    detach(scope().syncEngine().start());
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 1; }));
    deliverPosted();
    EXPECT_FALSE(scope().syncEngine().downloading());
    EXPECT_EQ(page.bodyState(), QStringLiteral("board"));
    EXPECT_EQ(page.column(TaskStatus::todo)->count(), 1);
    gate.open();
    scope().syncEngine().dispose();
}

TEST_F(BoardPageTest, RunningTaskStaysInTheHeaderWhenFilteredOut)
{
    const Employer acme = client(QStringLiteral("Acme"), 10);
    const Employer other = client(QStringLiteral("Other"), 10);
    const Task first = task(QStringLiteral("First"), acme);
    const Task second = task(QStringLiteral("Second"), other);
    // Two runs at once, as a sync can leave them: the one created first is shown.
    Task running1 = current(first.uuid);
    running1.status = TaskStatus::inProgress;
    running1.activeSince = Instant::parse(QStringLiteral("2026-03-02T08:00:00Z"));
    Task running2 = current(second.uuid);
    running2.status = TaskStatus::inProgress;
    // The two runs share the same start instant, so the tie is broken by creation order and First
    // is the one the header should show.
    running2.activeSince = running1.activeSince;
    await(scope().db().upsertTask(running1));
    await(scope().db().upsertTask(running2));
    BoardPage& page = open();
    // Filtering to Other hides First from the column, yet the header timer still shows First: the
    // header's running task does not follow the client filter.
    scope().employerFilter().toggle(other.uuid);
    settle();

    EXPECT_EQ(uuids(page.column(TaskStatus::inProgress)), (QStringList{second.uuid}));
    ASSERT_NE(page.header()->timer(), nullptr);
    EXPECT_EQ(page.header()->timer()->task().uuid, first.uuid);
}

// A client filter keeps only tasks with that client, and a project filter narrows further. Plain,
// which has neither, stays hidden while either filter is set.
TEST_F(BoardPageTest, FiltersHideTasksWithoutClientOrProject)
{
    const Employer acme = client(QStringLiteral("Acme"), 10);
    const Project web = project(QStringLiteral("Web"), acme.uuid, QStringLiteral("WEB"));
    const Task plain = task(QStringLiteral("Plain"));
    const Task withClient = task(QStringLiteral("Client"), acme);
    const Task withProject = task(QStringLiteral("Project"), acme, web);
    BoardPage& page = open();
    EXPECT_EQ(page.column(TaskStatus::todo)->count(), 3);

    scope().employerFilter().toggle(acme.uuid);
    settle();
    EXPECT_EQ(uuids(page.column(TaskStatus::todo)), (QStringList{withClient.uuid, withProject.uuid}));
    scope().projectFilter().toggle(web.uuid);
    settle();
    EXPECT_EQ(uuids(page.column(TaskStatus::todo)), (QStringList{withProject.uuid}));
    // Clearing the clients leaves the project filter holding Web, so the column still shows only
    // the task with that project.
    scope().employerFilter().clear();
    settle();
    EXPECT_EQ(uuids(page.column(TaskStatus::todo)), (QStringList{withProject.uuid}));
    (void)plain;
}

// Each of start, stop, archive and delete must write the task and cause exactly one push, counted
// from a baseline read after the board opened.
TEST_F(BoardPageTest, EachActionWritesAndPushesOnce)
{
    const Task t = task(QStringLiteral("Work"));
    BoardPage& page = open();
    // The result is not checked; this only gives pushes caused by opening the board time to
    // finish. The baseline is then whatever count was reached, and later checks are relative to
    // it.
    waitUntil([&] { return sync().pushCount() == 0; });
    const int before = sync().pushCount();

    await(page.startTask(current(t.uuid)));
    EXPECT_EQ(current(t.uuid).status, TaskStatus::inProgress);
    EXPECT_EQ(sync().pushCount(), before + 1);

    await(page.stopTask(current(t.uuid)));
    EXPECT_FALSE(current(t.uuid).activeSince.has_value());
    EXPECT_EQ(sync().pushCount(), before + 2);

    await(page.archiveTask(current(t.uuid)));
    EXPECT_TRUE(current(t.uuid).archivedAt.has_value());
    EXPECT_EQ(sync().pushCount(), before + 3);

    const Task u = task(QStringLiteral("Other"));
    await(page.deleteTask(current(u.uuid)));
    EXPECT_TRUE(current(u.uuid).deletedAt.has_value());
    EXPECT_EQ(sync().pushCount(), before + 4);
}

TEST_F(BoardPageTest, StartingAPaidTaskDoesNothingButPausingItStops)
{
    Task paid = task(QStringLiteral("Paid"));
    paid = current(paid.uuid);
    paid.paidAt = Instant::parse(QStringLiteral("2026-03-01T10:00:00Z"));
    await(scope().db().upsertTask(paid));
    BoardPage& page = open();
    const int before = sync().pushCount();

    await(page.startTask(current(paid.uuid)));
    EXPECT_EQ(current(paid.uuid).status, TaskStatus::todo);
    EXPECT_EQ(sync().pushCount(), before);

    Task running = current(paid.uuid);
    running.status = TaskStatus::inProgress;
    running.activeSince = Instant::parse(QStringLiteral("2026-03-02T08:00:00Z"));
    await(scope().db().upsertTask(running));
    await(page.stopTask(current(paid.uuid)));
    EXPECT_FALSE(current(paid.uuid).activeSince.has_value());
    EXPECT_EQ(sync().pushCount(), before + 1);
}

// Each row gives a drop: the task's status, whether it runs or is paid, the target column, whether
// the uuid is known, and the expected status, run state and push count. A drop on its own column,
// of a paid task, or with an unknown uuid changes nothing and pushes nothing.
TEST_F(BoardPageTest, DropRules)
{
    struct Case
    {
        const char* name;
        TaskStatus from;
        bool running;
        bool paid;
        TaskStatus to;
        bool knownUuid;
        TaskStatus expected;
        bool expectRunning;
        int pushes;
    };
    const Case cases[] = {
        {"own column", TaskStatus::todo, false, false, TaskStatus::todo, true, TaskStatus::todo, false, 0},
        {"paid task", TaskStatus::todo, false, true, TaskStatus::done, true, TaskStatus::todo, false, 0},
        {"unknown uuid", TaskStatus::todo, false, false, TaskStatus::done, false, TaskStatus::todo, false, 0},
        {"to do to done", TaskStatus::todo, false, false, TaskStatus::done, true, TaskStatus::done, false, 1},
        {"to do to in progress", TaskStatus::todo, false, false, TaskStatus::inProgress, true, TaskStatus::inProgress,
         true, 1},
        {"running to to do", TaskStatus::inProgress, true, false, TaskStatus::todo, true, TaskStatus::todo, false, 1},
        {"running to done", TaskStatus::inProgress, true, false, TaskStatus::done, true, TaskStatus::done, false, 1},
        {"done to in progress", TaskStatus::done, false, false, TaskStatus::inProgress, true, TaskStatus::inProgress,
         true, 1},
    };
    // The fake clock lets each running case be stopped exactly 30.5 seconds after it started.
    FakeClock clock;
    BoardPage& page = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case makes its own task named after it, so the cases do not share a task on the one
        // board.
        Task t = current(task(QString::fromLatin1(c.name)).uuid);
        if (c.running) {
            await(store().startTimer(t));
        } else if (c.from != TaskStatus::todo) {
            await(store().updateTask(t, {.status = c.from}));
        }
        if (c.paid) {
            t = current(t.uuid);
            // paidAt is written straight to the database, past the rule that would refuse edits to
            // a paid task through the page.
            t.paidAt = clock.now();
            await(scope().db().upsertTask(t));
        }
        settle();
        ASSERT_EQ(current(t.uuid).status, c.from);
        // A stop adds whole seconds only, so a run of 30.5 seconds adds 30 to totalSeconds, not
        // 31.
        clock.advanceSeconds(30.5);
        const int before = sync().pushCount();

        // "not-a-task" matches no task, so the drop must be ignored and the real task left as it
        // was.
        const QString uuid = c.knownUuid ? t.uuid : QStringLiteral("not-a-task");
        // The drop is given the task list the board currently shows together with the dragged uuid
        // and the target status.
        await(page.dropTask(page.visibleTasks(), uuid, c.to));
        const Task after = current(t.uuid);
        EXPECT_EQ(after.status, c.expected);
        EXPECT_EQ(after.activeSince.has_value(), c.expectRunning);
        if (c.running && !c.expectRunning) {
            EXPECT_EQ(after.totalSeconds, 30); // the whole seconds of the run were added
        }
        EXPECT_EQ(sync().pushCount(), before + c.pushes);
    }
}

// Only one run may exist: dropping B onto in progress starts B, stops A, and moves the header
// timer to B.
TEST_F(BoardPageTest, DropOnInProgressStopsTheOtherRun)
{
    FakeClock clock;
    const Task a = task(QStringLiteral("A"));
    const Task b = task(QStringLiteral("B"));
    await(store().startTimer(current(a.uuid)));
    BoardPage& page = open();
    await(page.dropTask(page.visibleTasks(), b.uuid, TaskStatus::inProgress));
    settle();
    EXPECT_TRUE(current(b.uuid).activeSince.has_value());
    EXPECT_FALSE(current(a.uuid).activeSince.has_value());
    EXPECT_EQ(page.header()->timer()->task().uuid, b.uuid);
}

// Synthetic drag events carry the uuid as text. On enter the column takes its accent background
// and ring; on drop it goes back to the column background and the task moves to done.
TEST_F(BoardPageTest, ADroppedCardReachesTheColumnAndTheColumnLightsUpWhileHovered)
{
    const Task t = task(QStringLiteral("Drag me"));
    BoardPage& page = open();
    BoardColumn* done = page.column(TaskStatus::done);
    QMimeData mime;
    mime.setText(t.uuid);
    QDragEnterEvent enter(QPoint(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(done, &enter);
    EXPECT_TRUE(done->isDropHovered());
    EXPECT_EQ(done->backgroundColor(), wb::wb().accentBg);
    EXPECT_EQ(done->ringColor(), wb::wb().accent);
    QDropEvent drop(QPointF(20, 20), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(done, &drop);
    EXPECT_FALSE(done->isDropHovered());
    EXPECT_EQ(done->backgroundColor(), wb::wb().columnBg);
    // The status write finishes after the drop event returns, so wait for it before reading the
    // column.
    ASSERT_TRUE(waitUntil([&] { return current(t.uuid).status == TaskStatus::done; }));
    settle();
    EXPECT_EQ(uuids(done), (QStringList{t.uuid}));
}

// At 719 pixels the page and header switch to the narrow form: a tab bar with a count per status,
// one mobile column for the chosen tab, and no board link or avatar in the header.
TEST_F(BoardPageTest, NarrowBelow720ShowsTabsWithCounts)
{
    setLanguage("en");
    task(QStringLiteral("A"));
    const Task b = task(QStringLiteral("B"));
    await(store().updateTask(current(b.uuid), {.status = TaskStatus::done}));
    BoardPage& page = open(719);
    EXPECT_TRUE(page.isNarrow());
    EXPECT_TRUE(page.header()->isNarrow());
    EXPECT_EQ(page.tabBar()->currentIndex(), 0);
    EXPECT_EQ(page.tabBar()->tabText(0), QStringLiteral("To do · 1"));
    EXPECT_EQ(page.tabBar()->tabText(1), QStringLiteral("In progress · 0"));
    EXPECT_EQ(page.tabBar()->tabText(2), QStringLiteral("Done · 1"));
    EXPECT_EQ(page.mobileColumn()->status(), TaskStatus::todo);
    // Switching the tab retargets the single mobile column to done instead of showing another
    // column.
    page.tabBar()->setCurrentIndex(2);
    EXPECT_EQ(page.mobileColumn()->status(), TaskStatus::done);
    EXPECT_EQ(uuids(page.mobileColumn()), (QStringList{b.uuid}));
    EXPECT_EQ(page.header()->navLink(QStringLiteral("/")), nullptr);
    EXPECT_EQ(page.header()->findChild<QWidget*>(QStringLiteral("avatar")), nullptr);

    // 720 is the first wide width. The switch back happens after events are handled, hence the
    // wait, after which the board link and the new-task button return.
    page.resize(720, 800);
    waitUntil([&] { return !page.isNarrow() && !page.header()->isNarrow(); });
    EXPECT_FALSE(page.isNarrow());
    EXPECT_FALSE(page.header()->isNarrow());
    EXPECT_NE(page.header()->navLink(QStringLiteral("/")), nullptr);
    ASSERT_NE(page.header()->newTaskButton(), nullptr);
    EXPECT_EQ(page.header()->newTaskButton()->toolTip(), QStringLiteral("New task (C)"));
}

// With no account set, the header shows no admin link and the sign-out label has no name; the menu
// holds these five entries in this order.
TEST_F(BoardPageTest, HeaderWithoutAccountShowsNoAdminAndSignsOutWithoutName)
{
    setLanguage("en");
    BoardPage& page = open();
    EXPECT_FALSE(page.header()->showsAdmin());
    EXPECT_EQ(page.header()->navLink(QStringLiteral("/admin")), nullptr);
    EXPECT_EQ(page.header()->signOutLabel(), QStringLiteral("Sign out"));
    QMenu* menu = page.header()->buildMenu();
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Reports"), QStringLiteral("Archive"), QStringLiteral("Settings"),
                                    QStringLiteral("Profile"), QStringLiteral("Sign out")}));
    // The test deletes the menu it built once the texts are read.
    delete menu;
}

// Admin shows only for is_admin true. A string "yes" does not count, so after the second account
// the admin link must disappear again.
TEST_F(BoardPageTest, HeaderShowsAdminOnlyForAnAdminAccount)
{
    BoardPage& page = open();
    scope().account().set(Account::fromJson(Json{{"is_admin", true}, {"username", "ann"}}));
    waitUntil([&] { return page.header()->navLink(QStringLiteral("/admin")) != nullptr; });
    EXPECT_TRUE(page.header()->showsAdmin());
    EXPECT_NE(page.header()->navLink(QStringLiteral("/admin")), nullptr);
    scope().account().set(Account::fromJson(Json{{"is_admin", "yes"}}));
    // The header drops its old links with deleteLater.
    waitUntil([&] {
        // Delivering DeferredDelete each round lets the header's deleteLater really destroy the
        // old link; until then navLink could still find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return page.header()->navLink(QStringLiteral("/admin")) == nullptr;
    });
    EXPECT_EQ(page.header()->navLink(QStringLiteral("/admin")), nullptr);
}

// The account gives /api/media/me.png while the fake service answers /media/me.png, so the header
// must resolve the path against the API's server for the request to arrive. A small solid PNG
// gives the avatar real image bytes.
TEST_F(BoardPageTest, AvatarPictureComesFromTheServerTheApiLivesOn)
{
    const QByteArray png = test::solidPng(4, 4, Qt::red);
    FakeAnswer answer;
    answer.body = png.toStdString();
    answer.contentType = "image/png";
    service().on("GET", "/media/me.png", answer);
    BoardPage& page = open();
    scope().account().set(Account::fromJson(Json{{"avatar_url", "/api/media/me.png"}}));
    ASSERT_TRUE(waitUntil([&] { return !service().requestsTo("GET", "/media/me.png").empty(); }));
    EXPECT_NE(page.header()->findChild<QWidget*>(QStringLiteral("avatar")), nullptr);
}

// origin is the API base with a trailing /api cut off. Paths starting with one slash are appended
// to it unchanged. A relative path, a full or scheme-relative address, and a path with .. all give
// an empty address. The header's result must also equal serverUrl for each path.
TEST_F(BoardPageTest, TheAvatarIsFetchedFromTheAddressServerUrlMakesOfThePath)
{
    BoardPage& page = open();
    QString origin = scope().api().baseUrl();
    // For a base ending in /api, chopping four characters removes exactly that suffix, so
    // /api/media/me.png is not placed under /api twice.
    if (origin.endsWith(QLatin1String("/api")))
        origin.chop(4);
    const struct
    {
        const char* path;
        QString address;
    } cases[] = {
        {"/api/media/me.png", origin + QStringLiteral("/api/media/me.png")},
        // The path is appended as given: no slash is added, none is taken away.
        {"/media//me.png", origin + QStringLiteral("/media//me.png")},
        {"media/me.png", QString()},
        // An address of its own is not passed through: it would lead to another server.
        {"http://elsewhere.test/me.png", QString()},
        {"//elsewhere.test/me.png", QString()},
        {"/media/../me.png", QString()},
    };
    for (const auto& c : cases) {
        scope().account().set(Account::fromJson(Json{{"avatar_url", c.path}}));
        EXPECT_EQ(page.header()->avatarAddress(), c.address) << c.path;
        EXPECT_EQ(page.header()->avatarAddress(), serverUrl(scope().api(), QString::fromLatin1(c.path))) << c.path;
    }
}

// Clicking Reports pushes /reports; clicking the board link while already on the board pushes
// nothing, so only one route is recorded.
TEST_F(BoardPageTest, NavigationOpensRoutes)
{
    BoardPage& page = open();
    QWidget* reports = page.header()->navLink(QStringLiteral("/reports"));
    ASSERT_NE(reports, nullptr);
    QTest::mouseClick(reports, Qt::LeftButton);
    QTest::mouseClick(page.header()->navLink(QStringLiteral("/")), Qt::LeftButton);
    EXPECT_EQ(shell.pushed, (QStringList{QStringLiteral("/reports")}));
}

// In three languages at 900, 1000 and 1280 pixels, the nav links keep their full width and their
// order, and the timer sits after them between its minimum and kMaxWidth. The sign-out button
// stays inside the header and the brand stays whole. At 1280 the timer also shows the title.
TEST_F(BoardPageTest, HeaderKeepsItsLinksWholeAndTheTimerGivesWayFromTheWindowsMinimumUp)
{
    const Task long_ = task(QStringLiteral("Redesign of the onboarding flow for the mobile and the desktop apps"));
    Task running = current(long_.uuid);
    running.status = TaskStatus::inProgress;
    running.activeSince = Instant::parse(QStringLiteral("2026-03-02T08:00:00Z"));
    await(scope().db().upsertTask(running));
    BoardPage& page = open();
    // In a window that may be narrower than what the page would ask for, as the real window at its minimum.
    QWidget window;
    // Reparented into a plain window, the page's width is decided by the window's layout, not by
    // its own size hint.
    page.setParent(&window);
    page.setGeometry(0, 0, 900, 800);
    window.setMinimumSize(1, 1);
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    // Without this the layout would force the window up to the page's minimum, and the test would
    // never measure below it.
    fill->setSizeConstraint(QLayout::SetNoConstraint);
    fill->addWidget(&page);
    // Unparents the page on every exit, including an ASSERT return, before window is destroyed;
    // otherwise the window would delete the page that m_page also owns.
    struct GiveBack
    {
        QWidget& page;
        ~GiveBack() { page.setParent(nullptr); }
    } giveBack{page};
    window.show();
    for (const char* language : {"ru", "en", "ja"}) {
        setLanguage(language);
        for (int width : {900, 1000, 1280}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(width));
            window.resize(width, 800);
            settle();
            // Checks the page really got the width asked for, so the measurements below are at
            // that width.
            ASSERT_EQ(page.width(), width) << "the header is measured at the width asked for";
            BoardHeader* header = page.header();
            ASSERT_FALSE(header->isNarrow());
            HeaderTimer* timer = header->timer();
            ASSERT_NE(timer, nullptr);
            int linksEnd = 0;
            for (const char* route : {"/", "/reports", "/archive"}) {
                QWidget* link = header->navLink(QString::fromLatin1(route));
                ASSERT_NE(link, nullptr) << route;
                EXPECT_GE(link->width(), link->sizeHint().width()) << route << " is cut";
                EXPECT_GE(link->x(), linksEnd) << route;
                linksEnd = link->geometry().right();
            }
            EXPECT_GT(timer->x(), linksEnd) << "the timer lies after the links";
            EXPECT_GE(timer->width(), timer->minimumSizeHint().width()) << "the time and the pause button are whole";
            EXPECT_LE(timer->width(), HeaderTimer::kMaxWidth);
            if (width == 1280) {
                EXPECT_TRUE(timer->showsTitle()) << "with room to spare the title shows";
            }
            auto* signOut = header->findChild<QWidget*>(QStringLiteral("signOutButton"));
            ASSERT_NE(signOut, nullptr);
            EXPECT_LE(signOut->geometry().right(), header->width()) << "the last control stays in the window";
            auto* brand = header->findChild<BrandLogo*>();
            ASSERT_NE(brand, nullptr);
            EXPECT_GE(brand->width(), brand->sizeHint().width()) << "the brand is whole";
        }
    }
}

// At a 900 pixel window, for user and admin, with and without a run, in six languages: the
// header's visible direct children sit left to right without overlap, none below its minimum size
// hint, and the last one ends inside the header. Nav links, the brand, the new-task label and the
// timer's non-label parts must each be whole.
TEST_F(BoardPageTest, NothingInTheHeaderOverlapsOrIsCutAtTheWindowsMinimumInEveryLanguage)
{
    // The application's style sheet changes the sizes of the stock buttons; measure with it in force.
    setTheme(Brightness::light);
    const Task long_ = task(QStringLiteral("Redesign of the onboarding flow for the mobile and the desktop apps"));
    Task running = current(long_.uuid);
    running.status = TaskStatus::inProgress;
    // 100 * 3600 - 5 is 359995 seconds, that is 99 hours, 59 minutes and 55 seconds before the
    // run, giving a long clock text.
    running.totalSeconds = 100 * 3600 - 5;
    running.activeSince = Instant::parse(QStringLiteral("2026-03-02T08:00:00Z"));
    BoardPage& page = open();
    QWidget window;
    page.setParent(&window);
    window.setMinimumSize(1, 1);
    auto* fill = new QVBoxLayout(&window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSizeConstraint(QLayout::SetNoConstraint);
    fill->addWidget(&page);
    struct GiveBack
    {
        QWidget& page;
        ~GiveBack() { page.setParent(nullptr); }
    } giveBack{page};
    window.resize(900, 800);
    window.show();
    for (bool admin : {false, true}) {
        scope().account().set(
            Account::fromJson(admin ? Json{{"is_admin", true}, {"username", "ann"}} : Json{{"username", "ann"}}));
        for (bool timing : {false, true}) {
            Task idle = running;
            idle.status = TaskStatus::todo;
            idle.activeSince.reset();
            await(scope().db().upsertTask(timing ? running : idle));
            for (const char* language : {"ru", "en", "fr", "it", "ja", "zh"}) {
                SCOPED_TRACE(std::string(language) + (admin ? " admin" : " user") + (timing ? " timing" : ""));
                setLanguage(language);
                settle();
                // Old header parts leave by deleteLater; delivering those deletes keeps them out
                // of the child scan below.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                ASSERT_EQ(page.width(), 900);
                BoardHeader* header = page.header();
                ASSERT_FALSE(header->isNarrow());
                ASSERT_EQ(header->showsAdmin(), admin);
                ASSERT_EQ(header->timer() != nullptr, timing);
                // The row's parts side by side, each whole and inside the header.
                std::vector<QWidget*> parts;
                for (QWidget* w : header->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (w->isVisible())
                        parts.push_back(w);
                }
                std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
                // Requiring at least seven parts stops a header that lost its parts from passing
                // with nothing to compare.
                ASSERT_GE(parts.size(), 7u);
                int end = 0;
                for (QWidget* w : parts) {
                    const std::string name =
                        w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
                    EXPECT_GE(w->x(), end) << name << " overlaps the part before it";
                    EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name << " is cut";
                    // end is one past the part's last pixel, so the next part may start exactly
                    // there and no closer.
                    end = w->geometry().right() + 1;
                }
                EXPECT_LE(end, header->width()) << "the last part leaves the window";
                for (QWidget* link : header->findChildren<QWidget*>()) {
                    if (link->objectName().startsWith(QStringLiteral("nav:"))) {
                        EXPECT_GE(link->width(), link->sizeHint().width()) << link->objectName().toStdString();
                    }
                }
                auto* brand = header->findChild<BrandLogo*>();
                ASSERT_NE(brand, nullptr);
                EXPECT_GE(brand->width(), brand->sizeHint().width()) << "the brand is whole";
                EXPECT_TRUE(brand->mark()->isVisible());
                if (header->showsWordmark()) {
                    EXPECT_GE(brand->wordmark()->width(), brand->wordmark()->sizeHint().width());
                }
                QPushButton* newTask = header->newTaskButton();
                ASSERT_NE(newTask, nullptr);
                EXPECT_GE(newTask->width(), newTask->sizeHint().width()) << "the new-task label is whole";
                if (HeaderTimer* timer = header->timer()) {
                    EXPECT_TRUE(timer->showsLiveDot()) << "the live dot stays with the time";
                    for (QWidget* part : timer->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                        // Labels are left out of the whole-size check; only the timer's other
                        // visible parts must reach their size hint and end inside it.
                        if (!part->isVisible() || qobject_cast<QLabel*>(part))
                            continue;
                        EXPECT_GE(part->width(), part->sizeHint().width())
                            << part->metaObject()->className() << " is cut: " << timer->clockText().toStdString();
                        EXPECT_LE(part->geometry().right(), timer->width() - 1) << part->metaObject()->className();
                    }
                }
            }
        }
    }
}

// The C hotkey opens a blank create editor only for scan code 54 with no modifier besides the
// keypad flag. It also needs the press not to be a repeat, no editable text field focused and the
// board as the shell's top screen. A read-only field does not block it.
TEST_F(BoardPageTest, HotkeyRules)
{
    BoardPage& page = open();
    auto* field = new QLineEdit(&page);
    field->setObjectName(QStringLiteral("someField"));
    auto* readOnly = new QLineEdit(&page);
    readOnly->setReadOnly(true);
    // Children added to a page already shown stay hidden until shown, and a hidden field never takes the focus.
    field->show();
    readOnly->show();
    // A bare widget that stands for another screen on top; it is never shown and is deleted at the
    // end.
    auto* other = new QWidget;

    struct Case
    {
        const char* name;
        quint32 scanCode;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        QWidget* focus;
        bool boardOnTop;
        bool opens;
    };
    const Case cases[] = {
        {"plain C", 54, Qt::NoModifier, false, nullptr, true, true},
        {"C under another layout (letter differs)", 54, Qt::NoModifier, false, nullptr, true, true},
        {"another key", 55, Qt::NoModifier, false, nullptr, true, false},
        {"shift", 54, Qt::ShiftModifier, false, nullptr, true, false},
        {"control", 54, Qt::ControlModifier, false, nullptr, true, false},
        {"alt", 54, Qt::AltModifier, false, nullptr, true, false},
        {"meta", 54, Qt::MetaModifier, false, nullptr, true, false},
        {"keypad flag only", 54, Qt::KeypadModifier, false, nullptr, true, true},
        {"repeat", 54, Qt::NoModifier, true, nullptr, true, false},
        {"text field focused", 54, Qt::NoModifier, false, field, true, false},
        {"read-only field focused", 54, Qt::NoModifier, false, readOnly, true, true},
        {"another screen on top", 54, Qt::NoModifier, false, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // shell.top tells the hotkey whether the board lies on top for this case.
        shell.top = c.boardOnTop ? static_cast<QWidget*>(&page) : other;
        QApplication::setActiveWindow(&page);
        if (c.focus) {
            c.focus->setFocus();
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == c.focus; }));
        } else if (QApplication::focusWidget()) {
            QApplication::focusWidget()->clearFocus();
        }
        deliverPosted();
        const int before = editorsOpened();
        QWidget* target = c.focus ? c.focus : &page;
        // Scan code 54 is sent as Key_C and any other as Key_V, so the another-key case differs in
        // both the key and the scan code.
        const Qt::Key key = c.scanCode == 54 ? Qt::Key_C : Qt::Key_V;
        QKeyEvent press(QEvent::KeyPress, key, c.modifiers, c.scanCode, 0, 0, QStringLiteral("c"), c.repeat);
        QApplication::sendEvent(target, &press);
        EXPECT_EQ(editorsOpened() - before, c.opens ? 1 : 0);
        // The release is checked as well, so an editor opened on key-up would also be caught.
        QKeyEvent release(QEvent::KeyRelease, key, c.modifiers, c.scanCode, 0, 0, QStringLiteral("c"), false);
        QApplication::sendEvent(target, &release);
        EXPECT_EQ(editorsOpened() - before, c.opens ? 1 : 0);
        // Any editor that opened must be a blank create, not an edit or a copy of some task.
        for (TaskEditor* editor : editors()) {
            EXPECT_EQ(editor->mode(), TaskEditor::Mode::create);
            EXPECT_FALSE(editor->task().has_value());
            EXPECT_FALSE(editor->cloneFrom().has_value());
        }
        // The editor lies over the board until it closes.
        while (shell.topDialog())
            shell.dismissTop();
        deliverPosted();
    }
    delete other;
}

// CreateTaskHotkey is bound to a bare page widget here. The key counts with focus on a control in
// the page or beside it in the same window, and is ignored whenever the shell shows a dialog,
// wherever the focus rests.
TEST_F(BoardPageTest, HotkeyAsksTheShellWhetherADialogLiesOverTheBoardWhereverTheFocusRests)
{
    QWidget window;
    auto* page = new QWidget(&window);
    auto* inBoard = new QPushButton(QStringLiteral("in board"), page);
    inBoard->setObjectName(QStringLiteral("in board"));
    // A control of the window beside the board, such as a hidden tab the window handed the keys to.
    auto* beside = new QPushButton(QStringLiteral("beside"), &window);
    beside->setObjectName(QStringLiteral("beside"));
    beside->move(0, 60);
    int opened = 0;
    // The callback only counts how often the hotkey fired.
    CreateTaskHotkey hotkey(page, [&] { ++opened; });
    shell.top = page;
    window.resize(300, 200);
    showAndWait(window);
    QApplication::setActiveWindow(&window);
    // Focuses the widget, sends one C press to it and returns how many times the callback ran for
    // that press: 1 or 0 expected.
    auto press = [&](QWidget* focus) {
        focus->setFocus();
        waitUntil([&] { return focus->hasFocus(); });
        const int before = opened;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, 54, 0, 0, QStringLiteral("c"), false);
        QApplication::sendEvent(focus, &key);
        return opened - before;
    };
    for (QWidget* focus : {static_cast<QWidget*>(inBoard), static_cast<QWidget*>(beside)})
        EXPECT_EQ(press(focus), 1) << focus->objectName().toStdString() << ", no dialog";

    // A dialog the shell shows: the key stays with it, even where the focus was left on the board.
    auto* card = new QPushButton(QStringLiteral("dialog"));
    // The shell shows the button as a dialog, and dialogOpen confirms it lies over the board
    // before the presses.
    auto shown = shell.showDialog(card);
    ASSERT_TRUE(shell.dialogOpen());
    for (QWidget* focus : {static_cast<QWidget*>(inBoard), static_cast<QWidget*>(beside)})
        EXPECT_EQ(press(focus), 0) << focus->objectName().toStdString() << ", under a dialog";
    // Once the dialog is dismissed, the same press opens again.
    shell.dismissTop();
    EXPECT_EQ(press(inBoard), 1) << "after the dialog closed";
}

// Destroying the board must take its hotkey with it: a C sent afterwards to any widget opens
// nothing.
TEST_F(BoardPageTest, HotkeyEndsWithTheBoard)
{
    open();
    m_page.reset();
    QWidget w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, 54, 0, 0, QStringLiteral("c"), false);
    QApplication::sendEvent(&w, &press);
    EXPECT_EQ(editorsOpened(), 0);
}

// The copy button opens a copy-mode editor seeded from the task with no task of its own. A click
// on the card body opens an edit-mode editor on the task. The start button writes a run.
TEST_F(BoardPageTest, CardButtonsCallTheirActions)
{
    const Task t = task(QStringLiteral("Buttons"));
    BoardPage& page = open();
    TaskCard* card = page.column(TaskStatus::todo)->card(t.uuid);
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->copyButton(), Qt::LeftButton, {}, card->copyButton()->rect().center());
    EXPECT_EQ(editorsOpened(), 1);
    ASSERT_NE(lastEditor(), nullptr);
    EXPECT_EQ(lastEditor()->mode(), TaskEditor::Mode::copy);
    ASSERT_TRUE(lastEditor()->cloneFrom().has_value());
    EXPECT_EQ(lastEditor()->cloneFrom()->uuid, t.uuid);
    EXPECT_FALSE(lastEditor()->task().has_value());

    // The point lies inside the card; the expected edit mode shows the click landed on the card
    // body, not on a button.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(editorsOpened(), 2);
    ASSERT_NE(lastEditor(), nullptr);
    EXPECT_EQ(lastEditor()->mode(), TaskEditor::Mode::edit);
    ASSERT_TRUE(lastEditor()->task().has_value());
    EXPECT_EQ(lastEditor()->task()->uuid, t.uuid);

    QTest::mouseClick(card->startButton(), Qt::LeftButton, {}, card->startButton()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return current(t.uuid).activeSince.has_value(); }));
}

TEST_F(BoardPageTest, ACardButtonWhoseWriteFailsShowsTheErrorInTheMessageBar)
{
    setLanguage("en");
    const Task t = task(QStringLiteral("Refused"));
    BoardPage& page = open();
    TaskCard* card = page.column(TaskStatus::todo)->card(t.uuid);
    ASSERT_NE(card, nullptr);
    failTaskWrites();
    QTest::mouseClick(card->startButton(), Qt::LeftButton, {}, card->startButton()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return !shell.snacks.isEmpty(); }));
    // The database's own words go to the log; the window says in its language that the data was not written.
    EXPECT_EQ(shell.snacks[0], L10nContext::instance().t(QStringLiteral("error.db")));
    // Pending writes are let through before checking that none took effect.
    landWrites();
    EXPECT_FALSE(current(t.uuid).activeSince.has_value());
    EXPECT_EQ(page.bodyState(), QStringLiteral("board"));
}

// The sign-out first pushes, and the gate holds that push's 503 answer. The button turns off at
// once and nothing is said for 400 ms. Then the localized signing-out snack appears, and after
// kSignOutPushMs more the sign-out finishes without the answer and the token is gone.
TEST_F(BoardPageTest, ASignOutThatWaitsOnTheServerTurnsItsButtonOffAndSaysSo)
{
    task(QStringLiteral("Unsent"));
    // The server takes its time with the push before the sign-out.
    test::AnswerGate slow;
    service().on("POST", "/sync", slow.holding(test::FakeAnswer{503, R"({"detail":"later"})"}));
    BoardPage& page = open();
    auto* signOut = page.header()->findChild<QAbstractButton*>(QStringLiteral("signOutButton"));
    ASSERT_NE(signOut, nullptr);
    signOut->click();
    ASSERT_TRUE(waitUntil([&] { return slow.arrived() == 1; }));
    EXPECT_FALSE(signOut->isEnabled()) << "a second press cannot start another sign-out";
    EXPECT_TRUE(shell.snacks.isEmpty()) << "a quick sign-out would say nothing";

    // The test waits until a timer is due exactly 400 ms from now before advancing, so the advance
    // fires it rather than running ahead of its arming.
    const std::int64_t quiet = timers().nowMs() + 400;
    ASSERT_TRUE(waitUntil([&] { return timers().hasDueAt(quiet); }));
    timers().advance(400);
    ASSERT_EQ(shell.snacks.size(), 1);
    EXPECT_EQ(shell.snacks[0], L10nContext::instance().t(QStringLiteral("auth.signingOut")));
    EXPECT_TRUE(scope().auth().signingOut());

    // The wait is bounded: the sign-out goes on without the server's answer.
    timers().advance(AuthNotifier::kSignOutPushMs);
    ASSERT_TRUE(waitUntil([&] { return !scope().auth().signingOut(); }));
    EXPECT_FALSE(scope().api().token().has_value());
    // Opening the gate lets the held request end so nothing stays waiting on it after the test.
    slow.open();
}

// Start is clicked and the page destroyed at once; the write and its push still finish, and no
// snack is shown for a board that is gone.
TEST_F(BoardPageTest, ABoardClosedBeforeItsWriteCompletesIsLeftAlone)
{
    const Task t = task(QStringLiteral("Started late"));
    BoardPage& page = open();
    TaskCard* card = page.column(TaskStatus::todo)->card(t.uuid);
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->startButton(), Qt::LeftButton, {}, card->startButton()->rect().center());
    m_page.reset();
    ASSERT_TRUE(waitUntil([&] { return current(t.uuid).activeSince.has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return ops().empty(); })) << "the write is still pushed";
    EXPECT_TRUE(shell.snacks.isEmpty());
}

// Pure mapping from a SyncState to the banner's look, per language. Online with nothing pending
// and no error hides it. A conflict error gets its own text even with pending changes; pending
// changes otherwise win over a generic error and use the accent. Offline texts count waiting
// changes with the language's plural forms.
TEST(SyncBannerLook, FollowsTheState)
{
    struct Case
    {
        const char* lang;
        bool online;
        int pending;
        std::optional<QString> error;
        bool shown;
        const char* text;
        bool accent;
    };
    const Case cases[] = {
        {"en", true, 0, std::nullopt, false, "", false},
        {"en", true, 0, QStringLiteral("conflict"), true, "Conflicts found — data reloaded from the server", false},
        {"en", true, 2, QStringLiteral("conflict"), true, "Conflicts found — data reloaded from the server", false},
        {"en", true, 0, QStringLiteral("boom"), true, "Sync error", false},
        {"en", true, 4, std::nullopt, true, "Syncing · 4", true},
        {"en", true, 4, QStringLiteral("boom"), true, "Syncing · 4", true},
        {"en", false, 0, std::nullopt, true, "Offline · working with local data", false},
        {"en", false, 1, std::nullopt, true, "Offline · 1 change waiting to sync", false},
        {"en", false, 3, std::nullopt, true, "Offline · 3 changes waiting to sync", false},
        {"ru", false, 3, std::nullopt, true, "Офлайн · 3 изменения ждут отправки", false},
        {"ru", false, 5, std::nullopt, true, "Офлайн · 5 изменений ждут отправки", false},
        {"ru", false, 21, std::nullopt, true, "Офлайн · 21 изменение ждёт отправки", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.text);
        L10nContext::instance().setLanguage(QString::fromLatin1(c.lang));
        SyncState s;
        s.online = c.online;
        s.pending = c.pending;
        s.lastError = c.error;
        const SyncBanner::Look look = SyncBanner::lookFor(s);
        EXPECT_EQ(look.shown, c.shown);
        if (c.shown) {
            EXPECT_EQ(look.text, QString::fromUtf8(c.text));
            EXPECT_EQ(look.accent, c.accent);
        }
    }
    // The language lives in the shared L10nContext instance, so it is set to ru again after the
    // test.
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
}

// The banner starts hidden. After a push fails with a 500 it shows, and its look equals lookFor on
// the engine's current state.
TEST_F(BoardPageTest, BannerFollowsTheEngine)
{
    setLanguage("en");
    BoardPage& page = open();
    EXPECT_FALSE(page.syncBanner()->isVisible());
    sync().failPushes(FakeSyncService::PushFault::error500);
    const Task t = task(QStringLiteral("Queued"));
    await(scope().syncEngine().push());
    ASSERT_TRUE(waitUntil([&] { return page.syncBanner()->isVisible(); }));
    EXPECT_EQ(page.syncBanner()->look(), SyncBanner::lookFor(scope().syncEngine().state()));
    EXPECT_TRUE(scope().syncEngine().state().lastError.has_value());
    (void)t;
}

// A refused session online gives the sign-in-again text and button, but being offline wins over
// it. A certificate cause puts its explanation above the offline line. A proxy's 502 gives a
// generic server error plus the offline count. A network error with status 0 shows only the
// offline text.
TEST(SyncBannerLook, NamesWhatTheUserOrTheDeploymentHasToMend)
{
    L10nContext::instance().setLanguage(QStringLiteral("en"));
    const QString offline = QStringLiteral("Offline · working with local data");
    const QString sessionText = QStringLiteral(
        "The server no longer accepts your sign-in. Sign in again: changes not sent yet stay on this computer.");
    // An HTML error page as a reverse proxy sends it; the banner must not show its markup or the
    // proxy software's name.
    const QString nginx =
        QStringLiteral("<html><head><title>502 Bad Gateway</title></head><body><h1>502 Bad Gateway</h1>"
                       "<hr><center>nginx/1.22.1</center></body></html>");
    struct Case
    {
        const char* name;
        bool online;
        int pending;
        bool sessionRefused;
        std::optional<ApiException> cause;
        QString text;
        bool signInAgain;
    };
    const Case cases[] = {
        {"refused session", true, 0, true, std::nullopt, sessionText, true},
        {"refused session with queued changes", true, 3, true, std::nullopt, sessionText, true},
        {"refused session, then offline", false, 0, true, std::nullopt, offline, false},
        {"untrusted certificate", false, 0, false,
         ApiException::refused(ApiRefusal::untrustedCertificate, QStringLiteral("Network error: x"),
                               {CertificateFault::unknownIssuer}),
         QStringLiteral("The server’s certificate is not trusted: it is self-signed or issued by an unknown "
                        "authority. Nothing was sent. Check the server address or install its certificate "
                        "authority on this system.\n") +
             offline,
         false},
        {"a proxy's 502", false, 2, false, ApiException(502, nginx),
         QStringLiteral("The server could not handle the request (error 502). Please try again later.\n"
                        "Offline · 2 changes waiting to sync"),
         false},
        {"no connection at all", false, 0, false, ApiException(0, QStringLiteral("Network error: refused")), offline,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncState s;
        s.online = c.online;
        s.pending = c.pending;
        s.sessionRefused = c.sessionRefused;
        s.offlineCause = c.cause;
        const SyncBanner::Look look = SyncBanner::lookFor(s);
        EXPECT_TRUE(look.shown);
        EXPECT_EQ(look.text, c.text);
        EXPECT_EQ(look.signInAgain, c.signInAgain);
        // Checked for every case: a raw server page never leaks into the banner text.
        EXPECT_FALSE(look.text.contains(QStringLiteral("nginx")));
    }
    L10nContext::instance().setLanguage(QStringLiteral("ru"));
}

// A session the sync server refuses: the banner offers to sign in again, the user stays signed in
// and the queued change stays. Pressing the button signs out after asking about the one unsent
// change, keeps that change and drops the token.
TEST_F(BoardPageTest, ARefusedSessionOffersToSignInAgainAndKeepsTheQueuedChanges)
{
    setLanguage("en");
    // A session the sync server does not know, as after the service forgot it.
    ASSERT_EQ(await(scope().auth().login(QStringLiteral("alice"), QStringLiteral("wonderland"))), std::nullopt);
    int askedAbout = 0;
    // Answers the unsent-changes question with yes and records the count it was asked about.
    scope().auth().setUnsentQuestion([&askedAbout](int count, AuthNotifier::UnsentCase) -> QCoro::Task<bool> {
        askedAbout = count;
        co_return true;
    });
    BoardPage& page = open();
    SyncBanner* banner = page.syncBanner();
    EXPECT_FALSE(banner->isVisible());

    task(QStringLiteral("Written while the session is gone"));
    await(scope().syncEngine().push());
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible() && banner->signInAgainButton()->isVisible(); }));
    EXPECT_EQ(banner->text(), SyncBanner::lookFor(scope().syncEngine().state()).text);
    EXPECT_TRUE(banner->text().startsWith(QStringLiteral("The server no longer accepts your sign-in.")));
    EXPECT_EQ(banner->signInAgainButton()->text(), QStringLiteral("Sign in again"));
    EXPECT_TRUE(scope().auth().value().loggedIn) << "no answer signs the user out";
    // Exactly one queued operation: the task written while the session is refused.
    EXPECT_EQ(ops().size(), 1u);

    QTest::mouseClick(banner->signInAgainButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !scope().auth().value().loggedIn; }));
    EXPECT_EQ(askedAbout, 1) << "the sign-out asks about the change it cannot send";
    EXPECT_EQ(ops().size(), 1u) << "the queued change stays for the next sign-in";
    EXPECT_EQ(scope().api().token(), std::nullopt);
}

// Filter rows

class FilterRowTest : public BoardPageTest
{
protected:
    // Chip labels in order, with * before a selected one, e.g. "*All" when nothing is chosen, or
    // "All", "*Acme" once Acme is.
    static QStringList labels(FilterRow* row)
    {
        QStringList out;
        for (WbFilterChip* chip : row->chips())
            out << (chip->isSelected() ? QStringLiteral("*") : QString()) + chip->label();
        return out;
    }
    // Texts of a freshly built add menu; the menu is deleted after reading.
    static QStringList menuLabels(FilterRow* row)
    {
        QMenu* menu = row->buildAddMenu();
        QStringList out;
        for (QAction* a : menu->actions())
            out << a->text();
        delete menu;
        return out;
    }
    // Triggers the add-menu action whose text matches exactly, as a mouse pick would; a label not
    // in the menu does nothing.
    static void choose(FilterRow* row, const QString& label)
    {
        QMenu* menu = row->buildAddMenu();
        for (QAction* a : menu->actions())
            if (a->text() == label)
                a->trigger();
        delete menu;
    }
};

// All is selected while no client is chosen, and the add chip reads Filter. Projects show as code
// · name when they have a code and are listed by shown text, including the one without a client.
// Choosing Acme narrows the project menu to Acme's.
TEST_F(FilterRowTest, ChoosingAndRemovingClients)
{
    setLanguage("en");
    const Employer acme = client(QStringLiteral("Acme"), 10);
    const Employer beta = client(QStringLiteral("Beta"), 10);
    project(QStringLiteral("Site"), acme.uuid, QStringLiteral("WEB"));
    project(QStringLiteral("App"), beta.uuid);
    project(QStringLiteral("Loose"), std::nullopt);
    BoardPage& page = open();
    auto* clients = page.findChild<EmployerFilter*>();
    auto* projects = page.findChild<ProjectFilter*>();

    EXPECT_EQ(labels(clients), (QStringList{QStringLiteral("*All"), QStringLiteral("Filter")}));
    EXPECT_EQ(menuLabels(clients), (QStringList{QStringLiteral("Acme"), QStringLiteral("Beta")}));
    EXPECT_EQ(menuLabels(projects),
              (QStringList{QStringLiteral("App"), QStringLiteral("Loose"), QStringLiteral("WEB · Site")}));

    choose(clients, QStringLiteral("Acme"));
    EXPECT_EQ(scope().employerFilter().value(), (QStringList{acme.uuid}));
    EXPECT_EQ(labels(clients), (QStringList{QStringLiteral("All"), QStringLiteral("*Acme"), QStringLiteral("Filter")}));
    EXPECT_EQ(menuLabels(projects), (QStringList{QStringLiteral("WEB · Site")}));

    choose(clients, QStringLiteral("Beta"));
    // Every client chosen: no add chip.
    EXPECT_EQ(labels(clients), (QStringList{QStringLiteral("All"), QStringLiteral("*Acme"), QStringLiteral("*Beta")}));
    // With both clients chosen the menu would be empty, so the row drops its add chip.
    EXPECT_EQ(clients->addChip(), nullptr);

    // Chip 1 is the selected Acme chip after All; clicking it unselects Acme and leaves Beta.
    clients->chips()[1]->click();
    EXPECT_EQ(scope().employerFilter().value(), (QStringList{beta.uuid}));
    clients->allChip()->click();
    EXPECT_TRUE(scope().employerFilter().value().isEmpty());
}

// Signals that bring nothing new for the rows must not rebuild the chips: the same chip objects
// stay and the focused one keeps the focus. New records and a change of language still update the
// labels.
TEST_F(FilterRowTest, AChipKeepsItsWidgetAndTheKeyboardFocusWhileTheListsAndTheDownloadBringNothingNewForItsRow)
{
    setLanguage("en");
    const Employer acme = client(QStringLiteral("Acme"), 10);
    project(QStringLiteral("Site"), acme.uuid);
    BoardPage& page = open();
    auto* clients = page.findChild<EmployerFilter*>();
    auto* projects = page.findChild<ProjectFilter*>();
    // QPointer turns null when the chip is deleted, so a rebuild shows as a null pointer instead
    // of a dangling one.
    QPointer<WbFilterChip> focused = clients->allChip();
    QPointer<WbFilterChip> projectChip = projects->allChip();
    ASSERT_TRUE(focused && projectChip);
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused->hasFocus());

    struct Case
    {
        const char* name;
        std::function<void()> announce;
    };
    const Case cases[] = {
        {"the download", [&] { Q_EMIT scope().syncEngine().downloadingChanged(); }},
        {"the client list", [&] { Q_EMIT scope().employers()->updated(); }},
        {"the project list", [&] { Q_EMIT scope().projects()->updated(); }},
        {"a task written", [&] { task(QStringLiteral("Unrelated")); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.announce();
        settle();
        ASSERT_TRUE(focused) << "the chip was made again";
        EXPECT_EQ(clients->allChip(), focused.data());
        EXPECT_EQ(projects->allChip(), projectChip.data());
        EXPECT_TRUE(focused->hasFocus());
    }

    // Something new for the row still shows.
    client(QStringLiteral("Beta"), 10);
    // The new client reaches the list after events, so the menu is read once it holds both.
    waitUntil([&] { return menuLabels(clients).size() == 2; });
    EXPECT_EQ(menuLabels(clients), (QStringList{QStringLiteral("Acme"), QStringLiteral("Beta")}));
    scope().employerFilter().toggle(acme.uuid);
    EXPECT_EQ(labels(clients), (QStringList{QStringLiteral("All"), QStringLiteral("*Acme"), QStringLiteral("Filter")}));
    // So does a change of language, with the same records.
    setLanguage("ru");
    settle();
    EXPECT_NE(labels(clients).front(), QStringLiteral("All"));
}

// A chosen project whose client is not chosen stays in the project filter without a chip. With
// only Beta, which has no projects, chosen the project row hides, but Site stays in the value.
TEST_F(FilterRowTest, AProjectOfAnUnchosenClientKeepsFilteringWithoutAChip)
{
    setLanguage("en");
    const Employer acme = client(QStringLiteral("Acme"), 10);
    const Employer beta = client(QStringLiteral("Beta"), 10);
    const Project site = project(QStringLiteral("Site"), acme.uuid);
    BoardPage& page = open();
    auto* projects = page.findChild<ProjectFilter*>();
    scope().projectFilter().toggle(site.uuid);
    scope().employerFilter().toggle(beta.uuid);
    waitUntil([&] { return !projects->isVisible(); });
    // Beta has no projects: the row is gone, the set stays.
    EXPECT_FALSE(projects->isVisible());
    EXPECT_EQ(scope().projectFilter().value(), (QStringList{site.uuid}));
    scope().employerFilter().toggle(acme.uuid);
    waitUntil([&] { return labels(projects) == QStringList{QStringLiteral("All"), QStringLiteral("*Site")}; });
    EXPECT_EQ(labels(projects), (QStringList{QStringLiteral("All"), QStringLiteral("*Site")}));
    // After this, only Beta is chosen; the new Beta project brings the row back.
    scope().employerFilter().remove(acme.uuid);
    scope().employerFilter().clear();
    scope().employerFilter().toggle(beta.uuid);
    project(QStringLiteral("Beta app"), beta.uuid);
    settle();
    // All reads unselected because the filter still holds Site, which has no chip here; clicking
    // All empties it.
    EXPECT_EQ(labels(projects), (QStringList{QStringLiteral("All"), QStringLiteral("Filter")}));
    projects->allChip()->click();
    EXPECT_TRUE(scope().projectFilter().value().isEmpty());
}

// With no clients at all the row has no chips and shows the hint to add one in Settings.
TEST_F(FilterRowTest, NoClientsShowsTheHint)
{
    setLanguage("en");
    BoardPage& page = open();
    auto* clients = page.findChild<EmployerFilter*>();
    EXPECT_TRUE(clients->chips().isEmpty());
    auto* hint = clients->findChild<QLabel*>(QStringLiteral("filterHint"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("none yet — add one in Settings"));
}

// Deleting a chosen client or project removes its uuid from the filter's value; the other chosen
// uuid stays.
TEST_F(FilterRowTest, DeletingAChosenRecordPrunesItsUuid)
{
    const Employer acme = client(QStringLiteral("Acme"), 10);
    const Employer beta = client(QStringLiteral("Beta"), 10);
    const Project site = project(QStringLiteral("Site"), acme.uuid);
    const Project app = project(QStringLiteral("App"), beta.uuid);
    BoardPage& page = open();
    scope().employerFilter().toggle(acme.uuid);
    scope().employerFilter().toggle(beta.uuid);
    scope().projectFilter().toggle(site.uuid);
    scope().projectFilter().toggle(app.uuid);

    await(store().deleteEmployer(acme));
    ASSERT_TRUE(waitUntil([&] { return scope().employerFilter().value() == QStringList{beta.uuid}; }));
    await(store().deleteProject(app));
    ASSERT_TRUE(waitUntil([&] { return scope().projectFilter().value() == QStringList{site.uuid}; }));
    (void)page;
}

// ----- by keyboard ------------------------------------------------------------------------------------------

// Where the focus goes on each Tab from `first`, until it comes back to it (at most `limit` presses).
std::vector<QWidget*> tabCycle(QWidget* first, int limit = 200)
{
    std::vector<QWidget*> seen;
    first->setFocus(Qt::TabFocusReason);
    // If the start cannot take focus, an empty list comes back, so the comparison fails instead of
    // walking from elsewhere.
    if (QApplication::focusWidget() != first)
        return seen;
    seen.push_back(first);
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        // Ends when focus returns to first or is lost; limit stops a chain that never comes back.
        if (now == first || !now)
            break;
        seen.push_back(now);
    }
    return seen;
}

// The card's own stop followed by its buttons in drawn order; buttons the card does not have are
// null and left out.
std::vector<QWidget*> cardStops(TaskCard* card)
{
    std::vector<QWidget*> out{card};
    // Left to right as drawn: the timer button first, delete last.
    for (QWidget* b : {static_cast<QWidget*>(card->startButton()), static_cast<QWidget*>(card->pauseButton()),
                       static_cast<QWidget*>(card->copyButton()), static_cast<QWidget*>(card->archiveButton()),
                       static_cast<QWidget*>(card->deleteButton())}) {
        if (b)
            out.push_back(b);
    }
    return out;
}

// Readable names for failure messages: class#objectName, plus the title for a card, or
// title/accessibleName for a widget two levels inside a card.
std::vector<std::string> names(const std::vector<QWidget*>& widgets)
{
    std::vector<std::string> out;
    for (QWidget* w : widgets) {
        QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
        if (auto* card = qobject_cast<TaskCard*>(w))
            name += QLatin1Char(':') + card->task().title;
        else if (auto* card = w->parentWidget() ? qobject_cast<TaskCard*>(w->parentWidget()->parentWidget()) : nullptr)
            name = card->task().title + QLatin1Char('/') + w->accessibleName();
        out.push_back(name.toStdString());
    }
    return out;
}

// The board in reading order, from what it shows: the header left to right, the filter chips row by row, then
// the columns left to right with each card and its buttons top to bottom.
std::vector<QWidget*> readingOrder(BoardPage& page)
{
    std::vector<QWidget*> out;
    BoardHeader* header = page.header();
    for (const char* route : {"/", "/reports", "/archive"})
        out.push_back(header->navLink(QString::fromLatin1(route)));
    if (header->timer())
        out.push_back(header->timer()->pauseButton());
    out.push_back(header->newTaskButton());
    out.push_back(header->findChild<QWidget*>(QStringLiteral("settingsButton")));
    out.push_back(header->findChild<QWidget*>(QStringLiteral("avatar")));
    out.push_back(header->findChild<QWidget*>(QStringLiteral("signOutButton")));
    std::vector<QWidget*> chips;
    for (auto* chip : page.findChildren<WbFilterChip*>()) {
        // Only visible chips that take Tab focus belong to the order.
        if (chip->isVisible() && (chip->focusPolicy() & Qt::TabFocus))
            chips.push_back(chip);
    }
    // Positions are mapped to the page, then chips sort by row (y) and left to right within a row
    // (x).
    std::sort(chips.begin(), chips.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = a->mapTo(&page, QPoint(0, 0));
        const QPoint pb = b->mapTo(&page, QPoint(0, 0));
        return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    out.insert(out.end(), chips.begin(), chips.end());
    for (TaskStatus s : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done}) {
        for (TaskCard* card : page.column(s)->cards()) {
            const auto stops = cardStops(card);
            out.insert(out.end(), stops.begin(), stops.end());
        }
    }
    return out;
}

// Tab must follow the reading order from the first nav link through the header, the chips and
// every card's stops. It must still do so after a new task appears and another run starts, and
// Shift+Tab must walk it back.
TEST_F(BoardPageTest, TabFollowsReadingOrderThroughHeaderFiltersAndCardsAlsoAfterTheListChanges)
{
    const Employer acme = client(QStringLiteral("Acme"), 10);
    const Task a = task(QStringLiteral("A"), acme);
    const Task b = task(QStringLiteral("B"));
    const Task c = task(QStringLiteral("C"));
    const Task d = task(QStringLiteral("D"));
    await(store().startTimer(c));
    await(store().updateTask(current(d.uuid), {.status = TaskStatus::done}));
    BoardPage& page = open(1400);

    const std::vector<QWidget*> expected = readingOrder(page);
    for (QWidget* w : expected)
        ASSERT_NE(w, nullptr);
    // The narrow form's tabs are hidden here, yet listed to a screen reader: they carry their labels.
    for (int i = 0; i < page.tabBar()->count(); ++i)
        EXPECT_FALSE(page.tabBar()->tabText(i).isEmpty()) << i;
    // Compared by names, so a failure prints readable stops instead of pointers.
    EXPECT_EQ(names(tabCycle(expected.front())), names(expected));

    // The list changes under the shown board: a new task, another one started (the running one stops).
    const Task e = task(QStringLiteral("E"));
    await(store().startTimer(current(a.uuid)));
    settle();
    ASSERT_TRUE(uuids(page.column(TaskStatus::todo)).contains(e.uuid));
    ASSERT_TRUE(uuids(page.column(TaskStatus::inProgress)).contains(a.uuid));
    const std::vector<QWidget*> after = readingOrder(page);
    EXPECT_EQ(names(tabCycle(after.front())), names(after));

    // Shift+Tab walks the same way back.
    after.back()->setFocus(Qt::TabFocusReason);
    for (auto it = after.rbegin() + 1; it != after.rend(); ++it) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), *it) << names({*it}).front();
    }
}

// Enter on a focused card opens its edit editor. Keypad Enter on the new-task button opens a
// create editor. Return on the links, avatar and settings pushes their routes, while the active
// board link pushes nothing.
TEST_F(BoardPageTest, AFocusedCardOpensItsEditorOnEnterAndTheHeaderButtonsAnswerEnter)
{
    const Task a = task(QStringLiteral("A"));
    BoardPage& page = open();
    TaskCard* card = page.column(TaskStatus::todo)->card(a.uuid);
    ASSERT_NE(card, nullptr);
    card->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(card->hasFocus());
    QTest::keyClick(card, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return editorsOpened() == 1; }));
    ASSERT_NE(lastEditor(), nullptr);
    EXPECT_EQ(lastEditor()->mode(), TaskEditor::Mode::edit);
    shell.closeDialog(lastEditor());
    deliverPosted();

    // The new-task button, the links and the profile button answer Enter as a press.
    page.header()->newTaskButton()->setFocus(Qt::TabFocusReason);
    // Key_Enter with KeypadModifier is the keypad's Enter, as opposed to Return used elsewhere.
    QTest::keyClick(page.header()->newTaskButton(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(waitUntil([&] { return editorsOpened() == 2; }));
    shell.closeDialog(lastEditor());
    deliverPosted();
    struct Case
    {
        QWidget* target;
        const char* route;
    };
    for (const Case& k : {Case{page.header()->navLink(QStringLiteral("/reports")), "/reports"},
                          Case{page.header()->navLink(QStringLiteral("/archive")), "/archive"},
                          Case{page.header()->findChild<QWidget*>(QStringLiteral("avatar")), "/profile"},
                          Case{page.header()->findChild<QWidget*>(QStringLiteral("settingsButton")), "/settings"}}) {
        ASSERT_NE(k.target, nullptr) << k.route;
        k.target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(k.target->hasFocus()) << k.route;
        QTest::keyClick(k.target, Qt::Key_Return);
        ASSERT_FALSE(shell.pushed.isEmpty()) << k.route;
        EXPECT_EQ(shell.pushed.last(), QString::fromLatin1(k.route));
    }
    // The active board link takes the focus but goes nowhere.
    const qsizetype pushed = shell.pushed.size();
    QTest::keyClick(page.header()->navLink(QStringLiteral("/")), Qt::Key_Return);
    EXPECT_EQ(shell.pushed.size(), pushed);
}

TEST_F(BoardPageTest, TabReachesEveryCardOfALongColumnAndEachFocusedCardIsInView)
{
    QStringList made;
    for (int i = 0; i < 40; ++i)
        made << task(QStringLiteral("Task %1").arg(i)).uuid;
    BoardPage& page = open();
    BoardColumn* todo = page.column(TaskStatus::todo);
    // Far fewer cards exist than the column lists.
    ASSERT_LT(todo->cards().size(), made.size());
    TaskCard* first = todo->card(made.first());
    ASSERT_NE(first, nullptr);
    first->setFocus(Qt::TabFocusReason);
    QStringList reached{made.first()};
    QWidget* viewport = todo->scrollArea()->viewport();
    // Each card has five stops (itself, start, copy, archive, delete).
    for (int i = 0; i < 5 * (made.size() - 1); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        deliverPosted();
        auto* card = qobject_cast<TaskCard*>(QApplication::focusWidget());
        // Button stops are passed over; only card stops are recorded and checked for being in
        // view.
        if (!card)
            continue;
        reached << card->task().uuid;
        const QRect inView(card->mapTo(viewport, QPoint(0, 0)), card->size());
        EXPECT_TRUE(viewport->rect().intersects(inView)) << card->task().title.toStdString();
        EXPECT_TRUE(card->visibleRegion().boundingRect().height() > 0) << card->task().title.toStdString();
    }
    EXPECT_EQ(reached, made);
    // And back up by Shift+Tab to the first.
    for (int i = 0; i < 5 * (made.size() - 1); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    deliverPosted();
    EXPECT_EQ(QApplication::focusWidget(), todo->card(made.first()));
}

// Archiving the focused card removes it. The focus must then go to a later control or the body,
// never jump back to the header's first link.
TEST_F(BoardPageTest, AFocusedCardThatGoesAwayDoesNotSendTheFocusToTheTopOfTheBoard)
{
    const Task a = task(QStringLiteral("A"));
    const Task b = task(QStringLiteral("B"));
    BoardPage& page = open();
    TaskCard* card = page.column(TaskStatus::todo)->card(a.uuid);
    ASSERT_NE(card, nullptr);
    card->archiveButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(card->archiveButton()->hasFocus());
    QTest::keyClick(card->archiveButton(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return uuids(page.column(TaskStatus::todo)) == QStringList{b.uuid}; }));
    deliverPosted();
    // Where it goes is the board's next control or its body, never back to the first link of the header.
    EXPECT_NE(QApplication::focusWidget(), page.header()->navLink(QStringLiteral("/")));
}

} // namespace board_page_test
