/*
 * Tests the board's task card and the header timer on a fake clock and fake timers, so each test
 * decides exactly when time passes and which timer callbacks run. The fixture's step moves the
 * clock and the timers together. Tests that look at the pulsing dot also put the shared LivePulse
 * on the same fake timers for their duration. The cases cover the running band's clock and money,
 * which parts repaint between seconds and on a second, the buttons and footer for each status,
 * payment and rate, how long or markup-like text is bounded and shown, taps and drags, tooltip
 * contrast, and that a changed card matches a fresh one.
 */
#include "ui/board/task_card.h"

#include "support/fake_clock.h"
#include "support/fake_timers.h"
#include "ui/kit/format.h"
#include "ui/controls/clamped_text.h"
#include "ui/controls/clock_text.h"
#include "ui/controls/elided_label.h"
#include "ui/controls/live_dot.h"
#include "ui/board/header_timer.h"
#include "ui/style/wb_paint.h"
#include "ui/controls/wb_icon_button.h"
#include "support/widget_fixture.h"

#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QTimer>
#include <QToolTip>

#include <cmath>

using namespace wb;
using namespace wb::test;

namespace task_card_test {

// Fixed instant that every fake clock starts from, so activeSince offsets below give exact elapsed
// times.
const Instant kStart = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));

// A minimal task with a fixed uuid and title. Tests set only the fields each case depends on.
Task makeTask(TaskStatus status = TaskStatus::todo)
{
    Task t;
    t.uuid = QStringLiteral("t1");
    t.title = QStringLiteral("Logo redesign");
    t.status = status;
    return t;
}

// A client whose hourly rate drives the card's money text. A rate of 0 counts as having no money
// to show.
Employer makeClient(double rate)
{
    Employer e;
    e.uuid = QStringLiteral("e1");
    e.name = QStringLiteral("Acme");
    e.hourlyRate = rate;
    e.color = QStringLiteral("#2F80ED");
    return e;
}

class TaskCardTest : public WidgetTest
{
protected:
    // Starts at kStart for each test. Tests move it alone when only wall time should pass and no
    // timer should fire.
    FakeClock m_clock{kStart};
    FakeTimerSource m_timers;

    // Moves the clock and the card timers on together, as real time would.
    void step(double seconds)
    {
        m_clock.advanceSeconds(seconds);
        // Fractions of a millisecond are truncated, so step(0.1) advances the timers by exactly
        // 100 ms.
        m_timers.advance(static_cast<std::int64_t>(seconds * 1000));
    }

    // A running task's card with the header timer of the same task under it, shown in one window.
    void showCardAndHeader(const Task& t, QWidget& window, TaskCard*& card, HeaderTimer*& header)
    {
        // The window becomes the parent and owns both widgets. The caller's pointers stay valid
        // only while the window lives.
        card = new TaskCard(t, makeClient(36), std::nullopt, m_timers, {}, &window);
        // Height from heightForWidth, so the card has the size it asks for at this width.
        card->resize(320, card->heightForWidth(320));
        // Clear of the pointer's resting place at the window's corner, which would hover the card.
        card->move(10, 40);
        header = new HeaderTimer(
            t, m_timers, [](const Task&) {}, &window);
        // Placed 10 px below the card, so their paint regions in window coordinates never overlap.
        header->move(10, card->geometry().bottom() + 10);
        header->resize(header->sizeHint());
        window.resize(350, header->geometry().bottom() + 10);
        showAndWait(window);
        // Runs the events posted while showing, so the paints of the first show are not logged by
        // the tests that record paints.
        deliverPosted();
    }
};

// The pulse and the seconds from the same fake timers, until the test ends however it ends.
struct PulseOnFakeTimers
{
    explicit PulseOnFakeTimers(FakeTimerSource& timers)
    {
        // The lambda captures the timers by reference, so the pulse must be given back to system
        // timers before those fake timers go away.
        LivePulse::instance().useTimers(timers, [&timers] { return timers.nowMs(); });
    }
    // Runs even when an ASSERT returns from the test early, so no later test inherits a pulse
    // driven by freed fake timers.
    ~PulseOnFakeTimers() { LivePulse::instance().useSystemTimers(); }
};

TEST_F(TaskCardTest, RunningCardCountsSecondsAndMoneyOnEachTick)
{
    Task t = makeTask(TaskStatus::inProgress);
    t.totalSeconds = 3600;
    // Elapsed run is 61.9 s, so 3600 + 61 whole seconds = 3661 s, shown as 01:01:01.
    t.activeSince = kStart.plusMicros(-61'900'000);
    // Earned 50 covers the first 3600 s. Only the seconds after that add money, at 36 per hour,
    // which is 0.01 per second.
    t.earned = 50;
    t.earnedSeconds = 3600;
    TaskCard card(t, makeClient(36), std::nullopt, m_timers, {});
    EXPECT_TRUE(card.showsRunningBand());
    EXPECT_EQ(card.clockText(), QStringLiteral("01:01:01"));
    // 61 s beyond the hour at 36 per hour.
    EXPECT_EQ(card.moneyText(), QStringLiteral("50.61"));
    auto* band = card.findChild<QWidget*>(QStringLiteral("runningBand"));
    ASSERT_NE(band, nullptr);
    auto* money = card.findChild<ClockText*>(QStringLiteral("cardMoney"));
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->text(), QStringLiteral("50.61"));

    // Only the clock moves and no timer fires, so the shown text must wait for the next tick
    // instead of reading the clock on its own.
    m_clock.advanceSeconds(0.5);
    EXPECT_EQ(money->text(), QStringLiteral("50.61")); // nothing moves between ticks
    // Elapsed is now 62.9 s, and the tick fires, so the clock shows 3662 s.
    step(0.5);
    EXPECT_EQ(card.clockText(), QStringLiteral("01:01:02"));
    // Elapsed 161.9 s: 3761 s is 01:02:41. Money 50 + 161 × 0.01 = 51.61.
    step(99);
    EXPECT_EQ(card.clockText(), QStringLiteral("01:02:41"));
    EXPECT_EQ(money->text(), QStringLiteral("51.61"));
}

TEST_F(TaskCardTest, RepaintingPartsOfTheRunningBandDrawsWhatAWholePaintDraws)
{
    Task t = makeTask(TaskStatus::inProgress);
    t.activeSince = kStart;
    TaskCard card(t, makeClient(36), std::nullopt, m_timers, {});
    card.resize(320, card.heightForWidth(320));
    card.show();
    // Freezing the pulse at one time keeps the dot's frame the same between the whole render and
    // each partial one.
    LivePulse::instance().pause();
    LivePulse::instance().setCurrentTime(500);
    auto* band = card.findChild<QWidget*>(QStringLiteral("runningBand"));
    auto* dot = card.findChild<LiveDot*>();
    ASSERT_NE(band, nullptr);
    ASSERT_NE(dot, nullptr);
    auto paint = [&](const QRegion& region) {
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        // Magenta marks any pixel a partial render leaves unpainted, so a missing background shows
        // up as a mismatch.
        image.fill(Qt::magenta);
        // The region's corner lands at the offset given.
        card.render(&image, region.boundingRect().topLeft(), region);
        return image;
    };
    const QImage whole = paint(QRegion(card.rect()));
    const QRect dotRect(dot->mapTo(&card, QPoint()), dot->size());
    const QRect bandRect = band->geometry();
    struct Case
    {
        const char* name;
        QRect area;
    };
    // Each area cuts across the edges of different child widgets. A partial repaint there has to
    // draw the band's background and rounded shape exactly as the whole paint does.
    const Case cases[] = {
        {"the pulsing dot", dotRect},
        {"the dot and the clock together", dotRect.united(QRect(bandRect.right() - 90, dotRect.top(), 80, 18))},
        {"the band's rounded corner", QRect(bandRect.topLeft(), QSize(16, 16))},
        {"across the band's lower edge", QRect(dotRect.left(), bandRect.bottom() - 4, 30, 10)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QImage part = paint(QRegion(k.area));
        // Only pixels inside the repainted area are compared. Outside it the partial image is
        // still magenta.
        for (int y = k.area.top(); y <= k.area.bottom(); ++y)
            for (int x = k.area.left(); x <= k.area.right(); ++x)
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    }
    LivePulse::instance().resume();
}

TEST_F(TaskCardTest, HeaderTimerTicksWithTheSameTime)
{
    Task t = makeTask(TaskStatus::inProgress);
    t.totalSeconds = 3600;
    // Same offset as the card test: 61.9 s elapsed gives 01:01:01, and one more second gives
    // 01:01:02.
    t.activeSince = kStart.plusMicros(-61'900'000);
    int stops = 0;
    // The callback counts stops, so the click below must reach the pause button and call it
    // exactly once.
    HeaderTimer timer(t, m_timers, [&](const Task&) { ++stops; });
    EXPECT_EQ(timer.clockText(), QStringLiteral("01:01:01"));
    auto* clock = timer.findChild<ClockText*>();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->text(), QStringLiteral("01:01:01"));
    step(1);
    EXPECT_EQ(clock->text(), QStringLiteral("01:01:02"));
    EXPECT_LE(timer.maximumWidth(), HeaderTimer::kMaxWidth);
    QTest::mouseClick(timer.pauseButton(), Qt::LeftButton, {}, timer.pauseButton()->rect().center());
    EXPECT_EQ(stops, 1);
}

// Records where the widgets of a window are asked to paint, in the window's coordinates.
class PaintLog : public QObject
{
public:
    // One entry per paint event, in the order they arrived. A widget may appear many times.
    std::vector<std::pair<QWidget*, QRegion>> paints;

    void watchAll(QWidget* top)
    {
        // Filters are installed on the widgets that exist now. Children created later are not
        // watched.
        top->installEventFilter(this);
        for (QWidget* w : top->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    // True when every logged region lies wholly inside allowed. It is also true when nothing was
    // painted, so callers check for an empty log separately.
    bool allWithin(const QRegion& allowed) const
    {
        for (const auto& [w, r] : paints)
            if (!r.subtracted(allowed).isEmpty())
                return false;
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            // Paint regions are in the widget's own coordinates. Shifting them by the widget's
            // offset in its window makes regions from different widgets comparable.
            const QPoint at = w->mapTo(w->window(), QPoint());
            paints.emplace_back(w, static_cast<QPaintEvent*>(event)->region().translated(at));
        }
        // Returning false lets the widget still receive and handle the paint.
        return false;
    }
};

TEST_F(TaskCardTest, TheLiveCardAndHeaderTimerRepaintOnlyTheDotBetweenSecondsAndTheFiguresThatChangeOnTheSecond)
{
    const PulseOnFakeTimers pulseOnFakeTimers(m_timers);
    Task t = makeTask(TaskStatus::inProgress);
    t.totalSeconds = 3600;
    // Exactly 61.0 s elapsed: nine 0.1 s frames stay within that second, and the tenth reaches
    // 62.0 s.
    t.activeSince = kStart.plusMicros(-61'000'000);
    QWidget window;
    TaskCard* card = nullptr;
    HeaderTimer* header = nullptr;
    showCardAndHeader(t, window, card, header);
    auto* money = card->findChild<ClockText*>(QStringLiteral("cardMoney"));
    ASSERT_NE(money, nullptr);
    // The money comes first, then the card's other clocks, then the header's clock, so the size
    // check below expects one clock in the band besides the money.
    std::vector<ClockText*> clocks = {money};
    for (ClockText* c : card->findChildren<ClockText*>())
        if (c != money)
            clocks.push_back(c);
    clocks.push_back(header->findChild<ClockText*>());
    std::vector<LiveDot*> dots = {card->findChild<LiveDot*>(), header->findChild<LiveDot*>()};
    ASSERT_EQ(clocks.size(), 3u);
    ASSERT_NE(dots[0], nullptr);
    ASSERT_NE(dots[1], nullptr);
    auto inWindow = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint()), w->size()); };
    QRegion dotSquares;
    for (LiveDot* d : dots)
        dotSquares += inWindow(d);

    PaintLog log;
    log.watchAll(&window);
    // Within the second, each frame of the pulse paints the two dots' squares and nothing else.
    for (int i = 0; i < 9; ++i) {
        m_clock.advanceSeconds(0.1);
        m_timers.advance(100);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(log.paints.empty());
    EXPECT_TRUE(log.allWithin(dotSquares));
    for (const auto& [w, r] : log.paints)
        EXPECT_TRUE(w == dots[0] || w == dots[1]) << w->metaObject()->className();

    // On the second, the last figure of each clock and of the money changes: their cells, not whole lines.
    log.paints.clear();
    // The tenth 100 ms step turns 61 s into 62 s on the card and on the header.
    step(0.1);
    QCoreApplication::processEvents();
    QRegion figures = dotSquares;
    for (ClockText* c : clocks) {
        const QRect whole = inWindow(c);
        // Allows the right third of each clock plus one pixel. For a clock 60 px wide that is 21
        // px starting 20 px from its right edge, where the last figure sits.
        figures += QRect(whole.right() - whole.width() / 3, whole.top(), whole.width() / 3 + 1, whole.height());
    }
    EXPECT_FALSE(log.paints.empty());
    EXPECT_TRUE(log.allWithin(figures));
    for (ClockText* c : clocks) {
        const QRect whole = inWindow(c);
        bool painted = false;
        // Each clock must itself have been asked to paint over its area, so a silent clock cannot
        // pass only because nothing painted.
        for (const auto& [w, r] : log.paints)
            painted = painted || (w == c && r.intersects(whole));
        EXPECT_TRUE(painted) << c->text().toStdString();
    }
    EXPECT_EQ(card->clockText(), QStringLiteral("01:01:02"));
}

TEST_F(TaskCardTest, TheCardAndHeaderOfARunningTaskChangeOnItsSecondTogetherWithThePulsesFrame)
{
    const PulseOnFakeTimers pulseOnFakeTimers(m_timers);
    Task t = makeTask(TaskStatus::inProgress);
    t.totalSeconds = 3600;
    // The run's seconds turn 0.6 s after the card is made, and every second after that.
    t.activeSince = kStart.plusMicros(-61'400'000);
    QWidget window;
    TaskCard* card = nullptr;
    HeaderTimer* header = nullptr;
    showCardAndHeader(t, window, card, header);
    auto* bandClock = card->findChild<QWidget*>(QStringLiteral("runningBand"))->findChild<ClockText*>();
    auto* headerClock = header->findChild<ClockText*>();
    ASSERT_NE(bandClock, nullptr);
    ASSERT_NE(headerClock, nullptr);
    auto stepMs = [this](std::int64_t ms) {
        m_clock.advanceMicros(ms * 1000);
        m_timers.advance(ms);
    };
    // The turns are counted from the timers' own time, so each turn lands on an exact fake
    // millisecond.
    const std::int64_t start = m_timers.nowMs();
    for (int second = 0; second < 3; ++second) {
        SCOPED_TRACE(second);
        const std::int64_t turn = start + 600 + 1000 * second;
        // 3661 s is the hour plus the 61 s already run. Each loop pass moves one second on.
        const QString before = fmtClock(3661 + second);
        const QString after = fmtClock(3662 + second);
        // Moves to 1 ms before the turn, where both clocks must still show the old second.
        stepMs(turn - 1 - m_timers.nowMs());
        EXPECT_EQ(bandClock->text(), before);
        EXPECT_EQ(headerClock->text(), before);
        // The single millisecond that reaches the turn must change both clocks at once.
        stepMs(1);
        EXPECT_EQ(bandClock->text(), after);
        EXPECT_EQ(headerClock->text(), after);
        // The pulse's frames count on from the second, so the second needs no wake-up of its own.
        EXPECT_TRUE(m_timers.hasDueAt(turn + LivePulse::frameDelay(LivePulse::instance().currentTime())));
    }
}

TEST_F(TaskCardTest, FooterRules)
{
    struct Case
    {
        const char* name;
        bool running;
        // Unset means the card gets no client at all, unlike a client whose rate is 0.
        std::optional<double> rate; // none: no client
        bool footer;
        bool money;
    };
    // A running task shows its footer only with a paying client. A stopped task always shows one.
    // Money appears only when the rate is above zero.
    const Case cases[] = {
        {"running, rate 0", true, 0.0, false, false}, {"running, no client", true, std::nullopt, false, false},
        {"running, rate 30", true, 30.0, true, true}, {"stopped, no client", false, std::nullopt, true, false},
        {"stopped, rate 0", false, 0.0, true, false}, {"stopped, rate 30", false, 30.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task t = makeTask(c.running ? TaskStatus::inProgress : TaskStatus::todo);
        if (c.running)
            t.activeSince = kStart;
        std::optional<Employer> client;
        if (c.rate)
            client = makeClient(*c.rate);
        TaskCard card(t, client, std::nullopt, m_timers, {});
        EXPECT_EQ(card.showsFooter(), c.footer);
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("cardFooter")) != nullptr, c.footer);
        EXPECT_EQ(!card.moneyText().isEmpty(), c.money);
    }
}

TEST_F(TaskCardTest, RushMarkOnlyWhenUrgencyIsNotOne)
{
    // Urgency 1.0 is the case with no mark. Urgency 2.0 must show the multiplier with one decimal.
    for (double u : {1.0, 2.0}) {
        Task t = makeTask();
        t.urgency = u;
        TaskCard card(t, makeClient(10), std::nullopt, m_timers, {});
        auto* rush = card.findChild<QLabel*>(QStringLiteral("rushMark"));
        if (u == 1.0) {
            EXPECT_EQ(rush, nullptr);
        } else {
            ASSERT_NE(rush, nullptr);
            EXPECT_EQ(rush->text(), QStringLiteral("×2.0"));
        }
    }
}

// Start and pause are never both present: pause follows in-progress status, start follows to do
// and done, and payment removes start. The band needs a run, and paid tasks cannot be dragged.
TEST_F(TaskCardTest, ButtonsByStatusAndPayment)
{
    struct Case
    {
        const char* name;
        TaskStatus status;
        bool active;
        bool paid;
        bool start;
        bool pause;
        bool band;
        bool draggable;
    };
    const Case cases[] = {
        {"to do", TaskStatus::todo, false, false, true, false, false, true},
        {"paid to do", TaskStatus::todo, false, true, false, false, false, false},
        {"running", TaskStatus::inProgress, true, false, false, true, true, true},
        {"paid running", TaskStatus::inProgress, true, true, false, true, true, false},
        {"in progress without a run", TaskStatus::inProgress, false, false, false, true, false, true},
        {"done", TaskStatus::done, false, false, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task t = makeTask(c.status);
        // 125 s is 00:02:05, the clock every case without a running band must show.
        t.totalSeconds = 125;
        if (c.active)
            t.activeSince = kStart;
        if (c.paid)
            t.paidAt = kStart;
        // No client, so none of these cases depends on rates or money.
        TaskCard card(t, std::nullopt, std::nullopt, m_timers, {});
        EXPECT_EQ(card.startButton() != nullptr, c.start);
        EXPECT_EQ(card.pauseButton() != nullptr, c.pause);
        EXPECT_EQ(card.showsRunningBand(), c.band);
        EXPECT_EQ(card.canDrag(), c.draggable);
        EXPECT_NE(card.copyButton(), nullptr);
        EXPECT_NE(card.archiveButton(), nullptr);
        EXPECT_NE(card.deleteButton(), nullptr);
        if (!c.band) {
            EXPECT_EQ(card.clockText(), QStringLiteral("00:02:05"));
        }
    }
}

// The project given to the card wins over the code and name copied into the task. With neither
// code set, the prefix falls back to # and the number, here #12.
TEST_F(TaskCardTest, PrefixAndProjectNameFallBackToTheTaskCopy)
{
    Task t = makeTask();
    t.number = 12;
    t.projectCode = QStringLiteral("OLD");
    t.projectName = QStringLiteral("Old name");
    {
        TaskCard card(t, std::nullopt, std::nullopt, m_timers, {});
        EXPECT_EQ(card.prefixText(), QStringLiteral("OLD-12"));
        EXPECT_EQ(card.projectName(), QStringLiteral("Old name"));
    }
    Project p;
    p.uuid = QStringLiteral("p1");
    p.name = QStringLiteral("Website");
    p.code = QStringLiteral("WEB");
    {
        TaskCard card(t, std::nullopt, p, m_timers, {});
        EXPECT_EQ(card.prefixText(), QStringLiteral("WEB-12"));
        EXPECT_EQ(card.projectName(), QStringLiteral("Website"));
    }
    p.code.clear();
    t.projectCode.reset();
    TaskCard card(t, std::nullopt, p, m_timers, {});
    EXPECT_EQ(card.prefixText(), QStringLiteral("#12"));
}

TEST_F(TaskCardTest, DragPictureIs300WideAndTheTitleIsEscaped)
{
    Task t = makeTask();
    t.title = QStringLiteral("<b>bold</b> & more");
    t.pending = true;
    TaskCard card(t, std::nullopt, std::nullopt, m_timers, {});
    card.resize(260, card.sizeHint().height());
    const QPixmap pm = card.dragPixmap();
    // Dividing by the device pixel ratio checks the width in logical pixels, so the result holds
    // on high-DPI screens too.
    EXPECT_EQ(qRound(pm.width() / pm.devicePixelRatio()), TaskCard::kDragWidth);
    EXPECT_TRUE(card.showsPendingDot());
    // Shown as typed, never read as markup.
    EXPECT_EQ(card.titleText(), QStringLiteral("<b>bold</b> & more"));
}

// The hover state must come from the pointer and stay set across setTask, not be reset when the
// card rebuilds.
TEST_F(TaskCardTest, HoverFollowsThePointerAndSurvivesAnUpdate)
{
    TaskCard card(makeTask(), std::nullopt, std::nullopt, m_timers, {});
    card.resize(300, card.sizeHint().height());
    showAndWait(card);
    hoverAt(&card, QPoint(20, 20));
    EXPECT_TRUE(card.isHovered());
    Task changed = makeTask();
    changed.title = QStringLiteral("Renamed");
    card.setTask(changed, std::nullopt, std::nullopt);
    EXPECT_TRUE(card.isHovered());
    leave(&card);
    EXPECT_FALSE(card.isHovered());
}

} // namespace task_card_test

namespace task_card_test {

TEST(ClockTextTest, EveryDigitTakesTheSameWidth)
{
    // Three strings of equal length but different digits must get one width, so a running clock
    // never jitters. One more digit must widen it.
    ClockText clock(wbFont(14, QFont::ExtraBold), Qt::black);
    clock.setText(QStringLiteral("11:11:11"));
    const int narrow = clock.sizeHint().width();
    clock.setText(QStringLiteral("00:08:44"));
    EXPECT_EQ(clock.sizeHint().width(), narrow);
    clock.setText(QStringLiteral("100:00:00"));
    EXPECT_GT(clock.sizeHint().width(), narrow);
}

} // namespace task_card_test

namespace task_card_test {

// A press (and optionally a move) on one part of a card, delivered the way the window system delivers it: to
// the part under the pointer, from where it travels up to the card when the part leaves it alone.
void pressAndRelease(QWidget* part, QPoint at, int moveBy)
{
    auto send = [part](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // Local, window and global positions all come from the part, as a real window system event
        // would carry them.
        QMouseEvent e(type, pos, part->mapTo(part->window(), pos), part->mapToGlobal(pos), button, buttons,
                      Qt::NoModifier);
        // Sent to the part, not the card, so the test also covers the events travelling up from
        // the part to the card.
        QApplication::sendEvent(part, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    if (moveBy)
        send(QEvent::MouseMove, at + QPoint(moveBy, moveBy), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(moveBy, moveBy), Qt::LeftButton, Qt::NoButton);
}

class TaskCardPointerTest : public TaskCardTest
{
protected:
    // A stopped task with a description and a client, so the card has a title, a description and a footer.
    void SetUp() override
    {
        // Base setup first, so the fixture's fake clock, timers and theme are ready before the
        // card is built.
        TaskCardTest::SetUp();
        Task t = makeTask();
        t.description = QStringLiteral("Three variants of the mark, then the colours.");
        t.totalSeconds = 125;
        TaskCardActions actions;
        // Only the edit action is given. It counts calls, so taps can be told from drags.
        actions.edit = [this](const Task&) { ++m_edits; };
        m_card = std::make_unique<TaskCard>(t, makeClient(30), std::nullopt, m_timers, actions);
        m_card->resize(320, m_card->heightForWidth(320));
        showAndWait(*m_card);
        // Counts every drag that ends, however it ends, including one cancelled by Escape.
        QObject::connect(m_card.get(), &TaskCard::dragEnded, m_card.get(), [this] { ++m_drags; });
    }
    void TearDown() override
    {
        // The card is destroyed before the base teardown, while the fixture's timers it uses still
        // exist.
        m_card.reset();
        TaskCardTest::TearDown();
    }

    QWidget* part(const QString& name) const
    {
        // The title is reached through the card's accessor, while the other parts are found by
        // object name.
        if (name == QStringLiteral("taskTitle"))
            return m_card->titleWidget();
        return m_card->findChild<QWidget*>(name);
    }

    std::unique_ptr<TaskCard> m_card;
    int m_edits = 0;
    int m_drags = 0;
};

TEST_F(TaskCardPointerTest, TitleDescriptionAndFooterOpenTheEditorOnATapAndDragOnPressAndMove)
{
    for (const QString& name :
         {QStringLiteral("taskTitle"), QStringLiteral("taskDescription"), QStringLiteral("cardFooter")}) {
        SCOPED_TRACE(name.toStdString());
        QWidget* area = part(name);
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(area->isVisible());
        // At most 10 px from the left, so the press lands on the part's content even when it is
        // wide.
        const QPoint at(std::min(10, area->width() / 2), area->height() / 2);
        const int edits = m_edits;
        pressAndRelease(area, at, 0);
        EXPECT_EQ(m_edits, edits + 1) << "a tap opens the editor";

        // The drag runs its own loop until the pointer is released or Escape is pressed; Escape ends it here.
        QTimer cancel;
        QObject::connect(&cancel, &QTimer::timeout, [&] {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(m_card.get(), &esc);
        });
        // A zero-interval timer keeps firing until stopped, so Escape is sent as soon as the
        // drag's own loop runs events, and again if the first one arrives too early.
        cancel.start(0);
        const int drags = m_drags;
        // The move goes beyond the platform's start-drag distance, so it counts as a drag and not
        // a tap.
        pressAndRelease(area, at, QApplication::startDragDistance() + 10);
        cancel.stop();
        EXPECT_EQ(m_drags, drags + 1) << "press and move starts a drag";
        EXPECT_EQ(m_edits, edits + 1) << "a drag is no tap";
        EXPECT_FALSE(m_card->isDragging());
    }
}

// WCAG contrast of two opaque colours.
double contrast(QColor a, QColor b)
{
    auto lum = [](QColor c) {
        auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * ch(c.redF()) + 0.7152 * ch(c.greenF()) + 0.0722 * ch(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QWidget* shownToolTip()
{
    // Finds a visible top-level widget with Qt's tooltip label object name, or null when no
    // tooltip is showing.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("qtooltip_label") && w->isVisible())
            return w;
    }
    return nullptr;
}

TEST_F(TaskCardTest, PendingDotTooltipIsReadableInBothThemesAndOnlyNearTheDot)
{
    for (Brightness b : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(b == Brightness::dark ? "dark" : "light");
        setTheme(b);
        Task t = makeTask();
        t.pending = true;
        TaskCard card(t, std::nullopt, std::nullopt, m_timers, {});
        card.resize(320, card.heightForWidth(320));
        showAndWait(card);
        QWidget* title = card.titleWidget();
        ASSERT_NE(title, nullptr);
        const QRect dot = card.pendingDotRect();
        ASSERT_FALSE(dot.isEmpty());
        EXPECT_EQ(dot.size(), QSize(7, 7));

        // Hides any earlier tooltip first, so a null result means this request showed none.
        auto askAt = [&](QPoint inTitle) {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, inTitle, title->mapToGlobal(inTitle));
            QApplication::sendEvent(title, &help);
            return shownToolTip();
        };
        const QPoint dotInTitle = title->mapFrom(&card, dot.center());
        // A point near the title's left edge and one 20 px right of the dot must both stay silent,
        // so the tooltip belongs to the dot alone.
        EXPECT_EQ(askAt(QPoint(2, title->height() / 2)), nullptr) << "the title itself has no tooltip";
        EXPECT_EQ(askAt(dotInTitle + QPoint(20, 0)), nullptr) << "nor the space well beside the dot";
        QWidget* tip = askAt(dotInTitle);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(QToolTip::text(), L10nContext::instance().t(QStringLiteral("task.pendingSync")));

        // What the tooltip shows, laid over black as a box without its own fill would show.
        const QImage shot = tip->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        auto over = [&](int x, int y) {
            const QColor c = QColor::fromRgba(shot.pixel(x, y));
            // Multiplying by alpha gives the colour as drawn over black, so a translucent box
            // cannot pass on colours it would not really show.
            return QColor::fromRgbF(c.redF() * c.alphaF(), c.greenF() * c.alphaF(), c.blueF() * c.alphaF());
        };
        // The box's own colour is sampled two rows down in the middle, above where the text
        // starts.
        const QColor background = over(shot.width() / 2, 2);
        // Starts at 1, the lowest contrast possible. The highest contrast of any pixel against the
        // box stands for the text.
        double best = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                best = std::max(best, contrast(background, over(x, y)));
        EXPECT_GE(best, 4.5) << "text and box " << background.name().toStdString();
        QToolTip::hideText();
    }
}

TEST_F(TaskCardTest, AOneWordTitleStaysInsideTheCard)
{
    Task t = makeTask();
    t.title = QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherungsanstalt");
    t.pending = true;
    TaskCard card(t, std::nullopt, std::nullopt, m_timers, {});
    card.resize(300, card.heightForWidth(300));
    showAndWait(card);
    QWidget* title = card.titleWidget();
    ASSERT_NE(title, nullptr);
    // 15 × 1.35 = 20.25, rounded up to 21, so a wrapped title must be at least 42 px tall.
    const int oneLine = qCeil(15 * 1.35);
    EXPECT_GE(title->height(), 2 * oneLine) << "the word wraps";
    // The title's right edge and the pending dot both stay within 14 px of the card's right edge.
    EXPECT_LE(title->mapTo(&card, QPoint(title->width(), 0)).x(), card.width() - 14);
    EXPECT_LE(card.pendingDotRect().right(), card.width() - 14);
    EXPECT_EQ(card.height(), card.heightForWidth(card.width()));

    // Nothing of the title is drawn in the card's right margin.
    const QImage shot = card.grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    const QRect titleRect(title->mapTo(&card, QPoint(0, 0)), title->size());
    const QColor surface = wb::wb().surface;
    for (int y = titleRect.top(); y <= titleRect.bottom(); ++y) {
        // Scans from just right of the title to 6 px before the card's edge. Any pixel with
        // lightness more than 8 away from the surface means title ink spilled there.
        for (int x = titleRect.right() + 2; x < card.width() - 6; ++x) {
            // Logical coordinates are scaled by the device pixel ratio to index the grabbed image.
            const QColor c = shot.pixelColor(qRound(x * dpr), qRound(y * dpr));
            ASSERT_LE(std::abs(c.lightness() - surface.lightness()), 8) << x << "," << y;
        }
    }
}

TEST_F(TaskCardTest, ADescriptionWithLineBreaksShowsItsLinesWithinTwoAndAnEllipsis)
{
    struct Case
    {
        const char* what;
        QString description;
        QStringList lines;
    };
    const QChar ellipsis(0x2026);
    // Line breaks of either kind split lines. A third line is cut and the second ends with the
    // ellipsis. A trailing break adds no empty line.
    const Case cases[] = {
        {"a line break", u"line one\nline two"_qs, {u"line one"_qs, u"line two"_qs}},
        {"a Windows line break", u"line one\r\nline two"_qs, {u"line one"_qs, u"line two"_qs}},
        {"three lines", u"line one\nline two\nline three"_qs, {u"line one"_qs, u"line two"_qs + ellipsis}},
        {"a trailing break", u"line one\nline two\n"_qs, {u"line one"_qs, u"line two"_qs}},
        {"one short line", u"only one"_qs, {u"only one"_qs}},
    };
    Task t = makeTask();
    // The card first shows a different description, so each case exercises setTask on a shown
    // card, not a fresh build.
    t.description = u"first version"_qs;
    TaskCard card(t, std::nullopt, std::nullopt, m_timers, {});
    card.resize(300, card.heightForWidth(300));
    showAndWait(card);
    // 13 × 1.4 = 18.2 px per line, so two lines take qCeil(36.4) = 37 px.
    const qreal lineHeight = 13 * 1.4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shown card takes the new text, as after an edit.
        t.description = c.description;
        card.setTask(t, std::nullopt, std::nullopt);
        card.resize(300, card.heightForWidth(300));
        deliverPosted();
        auto* description = card.findChild<QWidget*>(u"taskDescription"_qs);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(clampedLines(c.description, wbFont(13), description->width()), c.lines);
        EXPECT_EQ(description->height(), qCeil(lineHeight * c.lines.size()));

        // Every line is drawn whole in its own band: ink in the middle of each, none on the band's edges.
        const QImage shot = description->grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        const QColor surface = wb::wb().surface;
        const auto inkInRow = [&](int y) {
            for (int x = 0; x < description->width(); ++x) {
                // A pixel counts as ink when its lightness is more than 40 away from the surface.
                if (std::abs(shot.pixelColor(qRound(x * dpr), qRound(y * dpr)).lightness() - surface.lightness()) > 40)
                    return true;
            }
            return false;
        };
        for (int i = 0; i < c.lines.size(); ++i) {
            const int top = qCeil(i * lineHeight);
            bool ink = false;
            for (int y = top + 4; y < top + qFloor(lineHeight) - 3; ++y)
                ink = ink || inkInRow(y);
            EXPECT_TRUE(ink) << "line " << i;
        }
    }
}

TEST_F(TaskCardTest, AHugeTitleShowsABoundedPrefixOnTheCardAndInTheHeader)
{
    Task t = makeTask(TaskStatus::inProgress);
    t.activeSince = kStart;
    // A million characters of title and 300,000 of description, so any measurement of the whole
    // text would be slow or fail outright.
    t.title = QString(1'000'000, QLatin1Char('W'));
    t.description = QString(300'000, QLatin1Char('d'));
    t.pending = true;
    TaskCard card(t, std::nullopt, std::nullopt, m_timers, {});
    card.resize(300, card.heightForWidth(300));
    showAndWait(card);
    EXPECT_LE(card.titleText().size(), kShownTextLimit);
    EXPECT_TRUE(card.titleText().startsWith(QStringLiteral("WWWW")));
    EXPECT_TRUE(card.titleText().endsWith(QChar(0x2026)));
    EXPECT_LE(card.pendingDotRect().right(), card.width() - 14);
    EXPECT_EQ(card.height(), card.heightForWidth(card.width()));

    // A second card with the same huge title, renamed while shown, stays bounded too.
    Task renamed = t;
    // One character followed by 400,000 copies of another, so the shown text must be bounded by
    // characters even when they make up very few visible letters.
    renamed.title = QStringLiteral("x") + QString(400'000, QChar(0x0301));
    card.setTask(renamed, std::nullopt, std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_LE(card.titleText().size(), kShownTextLimit);
    EXPECT_TRUE(card.titleText().startsWith(QStringLiteral("x")));
    card.grab(); // draws without laying out the whole text

    // The header gets the original huge title. Every label's text and tooltip must stay within the
    // same limit.
    HeaderTimer header(t, m_timers, {});
    header.resize(600, 40);
    showAndWait(header);
    for (const QLabel* label : header.findChildren<QLabel*>()) {
        EXPECT_LE(label->text().size(), kShownTextLimit) << label->objectName().toStdString();
        EXPECT_LE(label->toolTip().size(), kShownTextLimit) << label->objectName().toStdString();
    }
}

// The header's pill shows a title that looks like markup as it was written, and its tooltip holds the whole title
// while the pill cuts it.
TEST_F(TaskCardTest, HeaderTimerShowsATitleAsWrittenAndWholeInItsTooltip)
{
    Task t = makeTask();
    // Text that looks like markup, including an entity, must be shown literally and never read as
    // rich text.
    t.title = QStringLiteral("<b>Release</b> &amp; notes for a client who asked for rather a lot");
    HeaderTimer header(t, m_timers, {});
    // 60 px beyond the minimum shows the title but not all of it, so the label has to cut it.
    header.resize(header.minimumSizeHint().width() + 60, 40);
    showAndWait(header);
    deliverPosted();
    auto* title = header.findChild<ElidedLabel*>();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(header.showsTitle());
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), t.title);
    EXPECT_EQ(title->toolTip(), t.title);
    // The drawn text keeps the literal tag and ends with the ellipsis, while text and tooltip keep
    // the whole title.
    EXPECT_TRUE(title->drawnText().startsWith(QStringLiteral("<b>"))) << title->drawnText().toStdString();
    EXPECT_TRUE(title->drawnText().endsWith(QChar(0x2026)));
}

TEST_F(TaskCardTest, ARebuiltShownCardMeasuresItsContentAtOnce)
{
    TaskCard card(makeTask(), std::nullopt, std::nullopt, m_timers, {});
    card.resize(320, card.heightForWidth(320));
    showAndWait(card);
    const int before = card.heightForWidth(320);
    Task changed = makeTask(TaskStatus::inProgress);
    changed.activeSince = kStart;
    changed.description = QStringLiteral("Now with notes.");
    int changes = 0;
    // Counts content changes, so the rebuild must announce itself exactly once.
    QObject::connect(&card, &TaskCard::contentChanged, &card, [&] { ++changes; });
    card.setTask(changed, std::nullopt, std::nullopt);
    EXPECT_EQ(changes, 1);
    const int now = card.heightForWidth(320);
    // A running task with a description adds the band and the description, so the height must grow
    // without waiting for posted events.
    EXPECT_GT(now, before) << "the running band and the description count before the event loop runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(card.heightForWidth(320), now);
}

} // namespace task_card_test

namespace task_card_test {

// One configuration of task, client and project for the changed-card test, with a name for its
// trace.
struct Look
{
    const char* name;
    Task task;
    std::optional<Employer> client;
    std::optional<Project> project;
};

// Six looks covering plain, meta with rush and money, running with and without money, paid and
// rejected, and in progress without a run with a pending project.
std::vector<Look> looks()
{
    std::vector<Look> out;
    out.push_back({"plain", makeTask(), std::nullopt, std::nullopt});
    {
        Task t = makeTask();
        t.number = 7;
        t.projectCode = QStringLiteral("WEB");
        t.description = QStringLiteral("Three variants of the mark, then the colours.");
        t.urgency = 2.0;
        t.totalSeconds = 125;
        out.push_back({"meta, description, rush and money", t, makeClient(30), std::nullopt});
    }
    {
        Task t = makeTask(TaskStatus::inProgress);
        t.activeSince = kStart;
        out.push_back({"running without money", t, makeClient(0), std::nullopt});
    }
    {
        Task t = makeTask(TaskStatus::inProgress);
        t.activeSince = kStart;
        t.description = QStringLiteral("Now with notes.");
        out.push_back({"running with money", t, makeClient(45), std::nullopt});
    }
    {
        Task t = makeTask(TaskStatus::done);
        t.paidAt = kStart;
        t.rejectedAt = kStart;
        t.rejectComment = QStringLiteral("Wrong period");
        t.description = QStringLiteral("Billed in March.");
        out.push_back({"paid and rejected", t, std::nullopt, std::nullopt});
    }
    {
        Task t = makeTask(TaskStatus::inProgress);
        t.pending = true;
        t.title = QStringLiteral("A much longer title that needs a second line on a card of this width");
        Project p;
        p.uuid = QStringLiteral("p1");
        p.name = QStringLiteral("Website");
        p.code = QStringLiteral("SITE");
        out.push_back({"in progress without a run, pending, with a project", t, std::nullopt, p});
    }
    return out;
}

// Every part the card shows: its kind, name, place and text.
std::string partsOf(const TaskCard& card)
{
    QStringList out;
    for (const QWidget* w : card.findChildren<QWidget*>()) {
        // Parts hidden inside the card are skipped, so a kept but hidden widget and one that was
        // never made compare the same.
        if (!w->isVisibleTo(&card))
            continue;
        QString line = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() +
                       QStringLiteral(" %1,%2 %3x%4")
                           .arg(w->mapTo(&card, QPoint(0, 0)).x())
                           .arg(w->mapTo(&card, QPoint(0, 0)).y())
                           .arg(w->width())
                           .arg(w->height());
        if (const auto* label = qobject_cast<const QLabel*>(w))
            line += QLatin1Char(' ') + label->text();
        if (const auto* clock = qobject_cast<const ClockText*>(w))
            line += QLatin1Char(' ') + clock->text();
        out << line;
    }
    out.sort();
    return out.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TaskCardTest, AChangedTaskShowsWhatAFreshCardOfItShowsAndKeepsTheUnchangedParts)
{
    // The cards sit in a parent as on a board's column, placed at the height they ask for.
    QWidget host;
    host.resize(700, 600);
    showAndWait(host);
    // Neither card is hovered, wherever the pointer happens to be.
    const auto place = [](TaskCard& card, int x) {
        card.setGeometry(x, 0, 320, card.heightForWidth(320));
        card.show();
        QCoreApplication::processEvents();
        leave(&card);
        card.setGeometry(x, 0, 320, card.heightForWidth(320));
        QCoreApplication::processEvents();
    };
    const std::vector<Look> all = looks();
    // Every ordered pair of distinct looks, 6 × 5 = 30 transitions, each compared against a fresh
    // card of the target look.
    for (const Look& from : all) {
        for (const Look& to : all) {
            if (&from == &to)
                continue;
            SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
            // The fresh card at x 0 and the changed card at x 340 sit side by side in one host,
            // 320 px wide each.
            TaskCard fresh(to.task, to.client, to.project, m_timers, {}, &host);
            place(fresh, 0);

            TaskCard card(from.task, from.client, from.project, m_timers, {}, &host);
            place(card, 340);
            // The title widget and copy button are kept so the test can check that setTask updates
            // them in place and does not replace them.
            const QWidget* title = card.titleWidget();
            const WbIconButton* copy = card.copyButton();
            card.setTask(to.task, to.client, to.project);
            // The height must be right straight after setTask, before any layout pass runs.
            EXPECT_EQ(card.heightForWidth(320), fresh.heightForWidth(320)) << "measured at once";
            place(card, 340);

            EXPECT_EQ(card.height(), fresh.height());
            EXPECT_EQ(partsOf(card), partsOf(fresh));
            EXPECT_EQ(card.titleText(), fresh.titleText());
            EXPECT_EQ(card.pendingDotRect(), fresh.pendingDotRect());
            EXPECT_EQ(card.startButton() != nullptr, fresh.startButton() != nullptr);
            EXPECT_EQ(card.pauseButton() != nullptr, fresh.pauseButton() != nullptr);
            EXPECT_EQ(card.titleWidget(), title) << "the title is changed in place";
            EXPECT_EQ(card.copyButton(), copy) << "the buttons that stay are kept";
        }
    }
}

} // namespace task_card_test
