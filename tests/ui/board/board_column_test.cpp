#include "ui/board/board_column.h"

#include "support/fake_timers.h"
#include "ui/controls/wb_icon_button.h"
#include "support/widget_fixture.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <functional>

using namespace wb;
using namespace wb::test;

namespace board_column_test {

// Builds n tasks for indexes from `from` up: uuid "t<i>", number i+1, so makeTasks(1, 10) gives
// uuid "t10" with number 11. Index 0 is a multiple of both 3 and 7, so it gets notes and a long
// title.
std::vector<Task> makeTasks(int n, int from = 0)
{
    std::vector<Task> out;
    for (int i = from; i < from + n; ++i) {
        Task t;
        t.uuid = QStringLiteral("t%1").arg(i);
        t.number = i + 1;
        t.title = QStringLiteral("Task %1").arg(i);
        // Cards of different heights: some with notes, some with a long wrapping title.
        if (i % 3 == 0)
            t.description = QStringLiteral("Notes about the work to be done.");
        if (i % 7 == 0)
            t.title += QStringLiteral(" with a title long enough to wrap onto a second line of the card");
        t.status = TaskStatus::todo;
        out.push_back(t);
    }
    return out;
}

class BoardColumnTest : public WidgetTest
{
protected:
    // The card widgets alive once deferred deletions have run.
    int liveCards()
    {
        // Widgets already scheduled for deletion are destroyed first, so they are not counted as
        // live.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return static_cast<int>(m_column.findChildren<TaskCard*>().size());
    }
    void settle()
    {
        // Several passes let work posted during one pass run in the next.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The visible part of the list, in the coordinates the cards are placed in.
    QRect viewRect()
    {
        QScrollArea* s = m_column.scrollArea();
        // Shifts the viewport rect down by the scroll value: a 700 px viewport at value 300 covers
        // y 300 to 999.
        return s->viewport()->rect().translated(0, s->verticalScrollBar()->value());
    }
    void expectInOrderWithoutOverlap()
    {
        const std::vector<TaskCard*> cards = m_column.cards();
        for (size_t i = 1; i < cards.size(); ++i)
            EXPECT_GE(cards[i]->geometry().top(), cards[i - 1]->geometry().bottom() + 10) << i;
    }

    FakeTimerSource m_timers;
    BoardColumn m_column{TaskStatus::todo, m_timers, {}};
};

TEST_F(BoardColumnTest, AManyTaskColumnMakesOnlyTheCardsNearTheViewAndScrollsToTheLast)
{
    m_column.resize(360, 700);
    showAndWait(m_column);
    const std::vector<Task> tasks = makeTasks(500);
    m_column.setTasks(tasks, {}, {});
    settle();
    EXPECT_EQ(m_column.count(), 500);
    // A 700 px column with a few hundred pixels made ahead on either side holds a couple of dozen cards at most.
    const int bound = 30;
    EXPECT_GT(liveCards(), 0);
    EXPECT_LE(liveCards(), bound);
    ASSERT_NE(m_column.card(tasks.front().uuid), nullptr);
    EXPECT_TRUE(m_column.card(tasks.front().uuid)->isVisible());
    // While the view is at the top, the last task has no widget.
    EXPECT_EQ(m_column.card(tasks.back().uuid), nullptr);
    expectInOrderWithoutOverlap();

    // Measured heights may correct the estimated ones on the way; scroll until the end holds still.
    QScrollBar* bar = m_column.scrollArea()->verticalScrollBar();
    // At most ten tries, because the maximum can move as measured heights replace estimates.
    for (int i = 0; i < 10 && bar->value() != bar->maximum(); ++i) {
        bar->setValue(bar->maximum());
        settle();
    }
    bar->setValue(bar->maximum());
    settle();
    EXPECT_GT(bar->maximum(), 0);
    TaskCard* last = m_column.card(tasks.back().uuid);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->task().uuid, tasks.back().uuid);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(viewRect().contains(last->geometry())) << viewRect().bottom() << " " << last->geometry().bottom();
    // The widget sits exactly where the column's own layout says that task goes.
    EXPECT_EQ(last->geometry(), m_column.cardRect(tasks.back().uuid));
    // The first task's widget is gone once it is far above the view.
    EXPECT_EQ(m_column.card(tasks.front().uuid), nullptr);
    EXPECT_LE(liveCards(), bound);
    expectInOrderWithoutOverlap();

    // And back at the top the first task shows again.
    bar->setValue(0);
    settle();
    ASSERT_NE(m_column.card(tasks.front().uuid), nullptr);
    EXPECT_TRUE(viewRect().intersects(m_column.card(tasks.front().uuid)->geometry()));
    EXPECT_LE(liveCards(), bound);
}

TEST_F(BoardColumnTest, ScrollingUpKeepsTheCardsInViewStillWhileTheCardsAboveAreMeasured)
{
    m_column.resize(360, 700);
    showAndWait(m_column);
    const std::vector<Task> tasks = makeTasks(500);
    m_column.setTasks(tasks, {}, {});
    settle();
    QScrollBar* bar = m_column.scrollArea()->verticalScrollBar();
    // Jumping to the middle leaves the cards above unmeasured.
    bar->setValue(bar->maximum() / 2);
    settle();
    // The first card that shows in full, and where it is in the view.
    TaskCard* seen = nullptr;
    // The first card whose top is at or below the scroll value, meaning its top edge is inside the
    // view.
    for (TaskCard* c : m_column.cards()) {
        if (c->y() >= bar->value()) {
            seen = c;
            break;
        }
    }
    ASSERT_NE(seen, nullptr);
    const QString uuid = seen->task().uuid;
    const int inView = seen->y() - bar->value();
    // Far enough up that cards never measured before come in above.
    for (int step = 1; step <= 4; ++step) {
        bar->setValue(bar->value() - 150);
        settle();
        TaskCard* again = m_column.card(uuid);
        ASSERT_NE(again, nullptr) << step;
        // After scrolling up 150 px per step, the card must sit exactly that much lower in the
        // view: if inView is 40, step 2 expects 340. Height corrections above it must therefore
        // not shift it.
        EXPECT_EQ(again->y() - bar->value(), inView + 150 * step) << step;
    }
}

TEST_F(BoardColumnTest, ACardInViewKeepsItsWidgetAndHoverWhenTheListChanges)
{
    m_column.resize(360, 900);
    showAndWait(m_column);
    std::vector<Task> tasks = makeTasks(3);
    m_column.setTasks(tasks, {}, {});
    settle();
    TaskCard* b = m_column.card(tasks[1].uuid);
    ASSERT_NE(b, nullptr);
    // Hover state is kept on the widget, so it only survives if the widget is reused.
    hoverAt(b, QPoint(20, 20));
    ASSERT_TRUE(b->isHovered());

    TaskCard* c = m_column.card(tasks[2].uuid);
    ASSERT_NE(c, nullptr);
    // The copy button pointer shows whether the card rebuilt its children.
    const auto* cCopy = c->copyButton();

    tasks[1].title = QStringLiteral("Renamed");
    tasks.insert(tasks.begin(), makeTasks(1, 10).front());
    // After inserting t10 at the front, index 1 holds t0, which is the task erased; the list
    // becomes t10, t1 (renamed), t2.
    tasks.erase(tasks.begin() + 1); // the first task leaves
    m_column.setTasks(tasks, {}, {});
    settle();
    // t1 keeps its widget, now second in the list, and takes the new title.
    EXPECT_EQ(m_column.card(tasks[1].uuid), b);
    EXPECT_TRUE(b->isHovered());
    EXPECT_EQ(b->task().title, QStringLiteral("Renamed"));
    // An unchanged card is not built anew.
    EXPECT_EQ(m_column.card(tasks[2].uuid), c);
    EXPECT_EQ(c->copyButton(), cCopy);
    EXPECT_EQ(m_column.card(QStringLiteral("t0")), nullptr);
    // Three live widgets remain; t0's widget has been deleted.
    EXPECT_EQ(liveCards(), 3);
    QStringList order;
    for (TaskCard* c : m_column.cards())
        order << c->task().uuid;
    EXPECT_EQ(order, (QStringList{QStringLiteral("t10"), QStringLiteral("t1"), QStringLiteral("t2")}));
    expectInOrderWithoutOverlap();
}

// Every way a shown card's task record changes under it: the card keeps the height its content needs, at once
// and after the event loop has run, and the column places it at that height.
TEST_F(BoardColumnTest, AShownCardKeepsItsTrueHeightWhenItsTaskChanges)
{
    const Instant now = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));
    Employer acme;
    acme.uuid = QStringLiteral("e1");
    acme.name = QStringLiteral("Acme");
    acme.hourlyRate = 30;
    acme.color = QStringLiteral("#2F80ED");
    Task base;
    base.uuid = QStringLiteral("c1");
    base.title = QStringLiteral("Logo redesign");
    base.status = TaskStatus::todo;
    base.employerUuid = acme.uuid;
    base.pending = true;
    Task running = base;
    running.status = TaskStatus::inProgress;
    running.activeSince = now;
    running.pending = false;
    running.number = 4;

    struct Case
    {
        const char* name;
        Task before;
        Task after;
        QString clientAfter;
    };
    // Each case pairs a task before and after a change, plus the client name to show afterwards.
    std::vector<Case> cases;
    {
        Task answered = base;
        answered.pending = false;
        answered.number = 12;
        answered.projectCode = QStringLiteral("WEB");
        answered.projectName = QStringLiteral("Website");
        cases.push_back({"push answer", base, answered, acme.name});
    }
    {
        Task edited = base;
        edited.title = QStringLiteral("Logo redesign, with a title long enough to wrap over several lines of a card");
        cases.push_back({"title edit", base, edited, acme.name});
    }
    // The task is unchanged; only the name in the client hash differs.
    cases.push_back({"client rename", base, base, QStringLiteral("Acme Studio International")});
    {
        Task started = base;
        started.status = TaskStatus::inProgress;
        started.activeSince = now;
        cases.push_back({"start", base, started, acme.name});
    }
    {
        Task stopped = running;
        stopped.status = TaskStatus::todo;
        stopped.activeSince.reset();
        stopped.totalSeconds = 65;
        stopped.pending = true;
        cases.push_back({"stop", running, stopped, acme.name});
    }
    {
        Task pulled = base;
        pulled.pending = false;
        pulled.number = 3;
        pulled.title = QStringLiteral("Logo redesign (second round)");
        pulled.description = QStringLiteral("Changed on the other computer: two variants of the mark.");
        pulled.urgency = 1.5;
        cases.push_back({"pulled change", base, pulled, acme.name});
    }

    m_column.resize(360, 900);
    showAndWait(m_column);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hash is rebuilt each round, so an earlier rename does not carry over.
        QHash<QString, Employer> clients{{acme.uuid, acme}};
        // Every case uses the same uuid, so the card shown here may be the one left from the
        // previous case.
        m_column.setTasks({c.before}, clients, {});
        settle();
        TaskCard* card = m_column.card(c.before.uuid);
        ASSERT_NE(card, nullptr);
        ASSERT_TRUE(card->isVisible());
        // Before any change, the card must already have the height its content asks for at its
        // width.
        ASSERT_EQ(card->height(), card->heightForWidth(card->width()));

        Employer renamed = acme;
        renamed.name = c.clientAfter;
        clients[acme.uuid] = renamed;
        m_column.setTasks({c.after}, clients, {});
        // Right away, before any queued work of the toolkit has run.
        ASSERT_EQ(m_column.card(c.after.uuid), card) << "the card is kept";
        // Checked before the event loop runs, so `setTasks` must resize the card itself. It must
        // also be taller than 80 px.
        EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
        EXPECT_GT(card->height(), 80);
        settle();
        EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
        // After settling, the layout rect and the widget agree.
        EXPECT_EQ(card->geometry(), m_column.cardRect(c.after.uuid));
        EXPECT_EQ(m_column.count(), 1);
    }
}

// Walks the list from top to bottom a view at a time, so every card is made and measured once at this width.
void walk(BoardColumn& column)
{
    QScrollBar* bar = column.scrollArea()->verticalScrollBar();
    // One viewport height per step, never zero, so the loop always moves forward.
    const int step = std::max(1, column.scrollArea()->viewport()->height());
    for (int value = 0;; value += step) {
        bar->setValue(value);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The maximum is read each time round, since it can grow as cards are measured; the walk
        // stops after the page at or past it.
        if (value >= bar->maximum())
            break;
    }
    // Ends back at the top, so columns compared afterwards share the same scroll position.
    bar->setValue(0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

TEST_F(BoardColumnTest, ListChangesAppliedOneAfterAnotherPlaceTheCardsAsAFreshColumnOfTheLastList)
{
    using Change = std::function<void(std::vector<Task>&, QHash<QString, Employer>&)>;
    const QString longer =
        QStringLiteral(" that has grown long enough to wrap onto a second and a third line of the card");
    struct Case
    {
        const char* name;
        std::vector<Change> changes;
    };
    // Each case is a chain of edits applied one `setTasks` at a time, with event-loop passes
    // between them.
    const std::vector<Case> cases = {
        {"the first task leaves (its timer started elsewhere)",
         {[](auto& tasks, auto&) { tasks.erase(tasks.begin()); }}},
        {"a task comes at the top and one in the middle",
         {[](auto& tasks, auto&) { tasks.insert(tasks.begin(), makeTasks(1, 100).front()); },
          [](auto& tasks, auto&) { tasks.insert(tasks.begin() + 20, makeTasks(1, 101).front()); }}},
        {"a task far below the view gets a longer title, then loses its notes",
         {[&](auto& tasks, auto&) { tasks[33].title += longer; },
          [](auto& tasks, auto&) { tasks[30].description.clear(); }}},
        {"far tasks gain notes, a badge and a project code",
         {[](auto& tasks, auto&) { tasks[35].description = QStringLiteral("New notes\nover\nthree lines"); },
          [](auto& tasks, auto&) { tasks[36].rejectedAt = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z")); },
          [](auto& tasks, auto&) { tasks[37].projectCode = QStringLiteral("WEB"); }}},
        {"the client of far tasks gets a long name", {[](auto&, auto& clients) {
             // Tasks 25 to 39 use client c1, so renaming it changes the cards of those tasks only.
             clients[QStringLiteral("c1")].name =
                 QStringLiteral("A client whose name is long enough to take more than one line on a card");
         }}},
        {"two tasks change places and the last goes",
         {[](auto& tasks, auto&) { std::swap(tasks[2], tasks[31]); }, [](auto& tasks, auto&) { tasks.pop_back(); }}},
        {"every task is replaced", {[](auto& tasks, auto&) { tasks = makeTasks(45, 200); }}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from 40 tasks, with the last 15 given the client.
        std::vector<Task> tasks = makeTasks(40);
        QHash<QString, Employer> clients;
        Employer client;
        client.uuid = QStringLiteral("c1");
        client.name = QStringLiteral("Acme");
        clients.insert(client.uuid, client);
        for (size_t i = 25; i < tasks.size(); ++i)
            tasks[i].employerUuid = client.uuid;

        FakeTimerSource timers;
        BoardColumn changed(TaskStatus::todo, timers, {});
        changed.resize(360, 700);
        showAndWait(changed);
        changed.setTasks(tasks, clients, {});
        // The first walk measures every card before the changes are applied.
        walk(changed);
        for (const Change& change : c.changes) {
            change(tasks, clients);
            changed.setTasks(tasks, clients, {});
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
        walk(changed);

        // A fresh column on the same timers is given the final list directly and walked the same
        // way.
        BoardColumn fresh(TaskStatus::todo, timers, {});
        fresh.resize(360, 700);
        showAndWait(fresh);
        fresh.setTasks(tasks, clients, {});
        walk(fresh);

        ASSERT_EQ(changed.count(), fresh.count());
        for (const Task& t : tasks)
            EXPECT_EQ(changed.cardRect(t.uuid), fresh.cardRect(t.uuid)) << t.uuid.toStdString();
        std::vector<QString> shownChanged;
        for (TaskCard* card : changed.cards()) {
            shownChanged.push_back(card->task().uuid);
            EXPECT_EQ(card->titleText(),
                      fresh.card(card->task().uuid) ? fresh.card(card->task().uuid)->titleText() : QString());
            EXPECT_EQ(card->geometry(), changed.cardRect(card->task().uuid));
        }
        std::vector<QString> shownFresh;
        for (TaskCard* card : fresh.cards())
            shownFresh.push_back(card->task().uuid);
        // Both columns keep widgets for the same tasks, in the same order.
        EXPECT_EQ(shownChanged, shownFresh);
    }
}

} // namespace board_column_test
