#include "state/idle_detector.h"

#include "data/app_db.h"
#include "data/store.h"
#include "platform/async.h"
#include "platform/host_calls.h"
#include "platform/window_controller.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace wb;
using wb::test::await;
using wb::test::waitUntil;

namespace idle_detector_test {

// Collects what the detector prints.
QStringList* g_lines = nullptr;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (g_lines)
        g_lines->append(text);
}

// Only the always-on-top and raise calls matter here; pinning can be made to fail.
class FakeWindow : public WindowController
{
public:
    QStringList calls;
    bool onTop = false;
    bool failPin = false;

    QCoro::Task<> ensureInitialized() override { co_return; }
    QCoro::Task<> waitUntilReadyToShow() override { co_return; }
    bool isFullScreen() override { return false; }
    void setFullScreen(bool) override {}
    bool isMaximized() override { return false; }
    void unmaximize() override {}
    bool isMinimized() override { return false; }
    void restore() override {}
    QSize size() override { return {1280, 820}; }
    void setSize(QSize) override {}
    void setPosition(QPoint) override {}
    void setMinimumSize(QSize) override {}
    void setTitle(const QString&) override {}
    void show() override { calls << QStringLiteral("show"); }
    void focus() override { calls << QStringLiteral("focus"); }
    void setAlwaysOnTop(bool on) override
    {
        calls << QStringLiteral("onTop=%1").arg(on);
        if (on && failPin)
            throw std::runtime_error("window server gone");
        onTop = on;
    }
};

class IdleDetectorTest : public ::testing::Test
{
protected:
    IdleDetectorTest()
    {
        g_lines = &m_lines;
        m_previousHandler = qInstallMessageHandler(collect);
        setUncaughtHandler([this](std::exception_ptr e) { m_uncaught.push_back(e); });
        answerSeconds(0);
    }
    ~IdleDetectorTest() override
    {
        m_detector.reset();
        setUncaughtHandler({});
        qInstallMessageHandler(m_previousHandler);
        g_lines = nullptr;
    }

    // The host answers every call with this (a number, or an invalid variant for null).
    void answerSeconds(QVariant seconds)
    {
        m_registry.setHandler(kIdleChannelName, [this, seconds](HostCall call) -> QCoro::Task<HostAnswer> {
            ++m_calls;
            if (call.method != kGetIdleSecondsMethod)
                co_return HostAnswer::notImplemented();
            co_return HostAnswer::success(seconds);
        });
    }
    void answer(std::function<HostAnswer()> reply)
    {
        m_registry.setHandler(kIdleChannelName, [this, reply](HostCall) -> QCoro::Task<HostAnswer> {
            ++m_calls;
            co_return reply();
        });
    }

    IdleDetector& detector()
    {
        if (!m_detector) {
            m_detector = std::make_unique<IdleDetector>(
                m_store,
                [this]() -> QCoro::Task<> {
                    ++m_pushes;
                    if (m_failPush)
                        throw std::runtime_error("push failed");
                    co_return;
                },
                HostCalls(kIdleChannelName, m_registry), &m_window, &m_timers);
        }
        return *m_detector;
    }

    // Hands the detector the first task in progress whenever the task list changes, as the shell does.
    void followTaskList()
    {
        auto* tasks = m_db.watchTasks();
        QObject::connect(tasks, &LiveQueryBase::updated, tasks, [this, tasks] {
            if (!m_detector)
                return;
            std::optional<Task> running;
            for (const Task& t : *tasks->rows())
                if (t.status == TaskStatus::inProgress) {
                    running = t;
                    break;
                }
            m_detector->setActiveTask(running);
        });
        tasks->listen();
        ASSERT_TRUE(waitUntil([tasks] { return tasks->hasValue(); }));
    }

    // A started detector watching a task that has run since the start of the test, two days before now: every
    // idle time the tests answer began after the timer's start.
    Task startWatching()
    {
        const Task created = await(m_store.createTask({.title = QStringLiteral("Logo")}));
        const Task running = await(m_store.startTimer(created));
        m_clock.advanceSeconds(2 * 86400);
        detector().start();
        detector().setActiveTask(running);
        return running;
    }

    // Moves the wall clock and the poll timer forward together, one tick per second.
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_clock.advanceSeconds(1);
            m_timers.advance(1000);
        }
    }

    Task stored(const QString& uuid)
    {
        for (const Task& t : await(m_db.allTasks()))
            if (t.uuid == uuid)
                return t;
        ADD_FAILURE() << "no task " << uuid.toStdString();
        return {};
    }
    std::vector<SyncOp> ops(const QString& type)
    {
        std::vector<SyncOp> out;
        for (const SyncOp& op : await(m_db.allOps()))
            if (op.type == type)
                out.push_back(op);
        return out;
    }
    QStringList idleLines() const { return m_lines.filter(QStringLiteral("[IDLE] ")); }

    test::TempDir m_dir;
    test::FakeClock m_clock;
    test::FakeTimerSource m_timers;
    Instant m_start = m_clock.now();
    AppDb m_db{[this] { return m_dir.path(); }};
    Store m_store{m_db};
    HostCallRegistry m_registry;
    FakeWindow m_window;
    std::unique_ptr<IdleDetector> m_detector;
    int m_calls = 0;
    int m_pushes = 0;
    bool m_failPush = false;
    QStringList m_lines;
    std::vector<std::exception_ptr> m_uncaught;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST(HostCallsTest, AnswersErrorsAndMissingHandlers)
{
    HostCallRegistry registry;
    HostCalls channel(QStringLiteral("hourloom/idle"), registry);
    EXPECT_THROW(await(channel.ask(QStringLiteral("getIdleSeconds"))), HostCallUnanswered);

    registry.setHandler(channel.name(), [](HostCall call) -> QCoro::Task<HostAnswer> {
        if (call.method == QStringLiteral("getIdleSeconds"))
            co_return HostAnswer::success(12.5);
        if (call.method == QStringLiteral("echo"))
            co_return HostAnswer::success(call.arguments);
        if (call.method == QStringLiteral("fail"))
            co_return HostAnswer::error(QStringLiteral("E_IO"), QStringLiteral("disk"), 7);
        co_return HostAnswer::notImplemented();
    });
    EXPECT_EQ(await(channel.ask(QStringLiteral("getIdleSeconds"))).toDouble(), 12.5);
    EXPECT_EQ(await(channel.ask(QStringLiteral("echo"), QStringLiteral("x"))).toString(), QStringLiteral("x"));
    try {
        await(channel.ask(QStringLiteral("fail")));
        ADD_FAILURE() << "no error";
    } catch (const HostCallFailed& e) {
        EXPECT_EQ(e.code(), QStringLiteral("E_IO"));
        EXPECT_EQ(e.message(), QStringLiteral("disk"));
        EXPECT_EQ(e.details().toInt(), 7);
        EXPECT_STREQ(e.what(), "PlatformException(E_IO, disk)");
    }
    try {
        await(channel.ask(QStringLiteral("other")));
        ADD_FAILURE() << "no error";
    } catch (const HostCallUnanswered& e) {
        EXPECT_STREQ(e.what(), "No implementation found for method other on channel hourloom/idle");
    }
    // Another channel's handler does not answer for this one.
    EXPECT_THROW(await(HostCalls(QStringLiteral("other/channel"), registry).ask(QStringLiteral("x"))),
                 HostCallUnanswered);
    registry.setHandler(channel.name(), {});
    EXPECT_FALSE(registry.hasHandler(channel.name()));
    EXPECT_THROW(await(channel.ask(QStringLiteral("getIdleSeconds"))), HostCallUnanswered);
}

// The whole life of one watched task: a warning that the user answers by moving the mouse, a second one that
// runs out and stops the task at the moment idling began, and quiet afterwards.
TEST_F(IdleDetectorTest, WarningScenario)
{
    followTaskList();
    const Task task = startWatching();
    EXPECT_EQ(idleLines(), QStringList{QStringLiteral("[IDLE] timeout=300s grace=60s")});
    // An hour of work before the user walks away.
    m_clock.advanceSeconds(3600);

    struct Step
    {
        const char* what;
        double idle;
        int advance;
        bool visible;
        int secondsLeft;
        int idleSinceSecondsAgo; // from the moment the warning started
        bool onTop;
    };
    const Step steps[] = {
        {"299 s idle: nothing", 299, 1, false, 0, 0, false},
        {"300 s idle: warning with a full minute", 300, 1, true, 60, 300, true},
        {"the countdown follows the clock", 301, 1, true, 59, 300, true},
        {"idle between 5 and 300 s keeps the warning", 150, 1, true, 58, 300, true},
        {"idle just at 5 s keeps the warning", 5, 1, true, 57, 300, true},
        {"the mouse moves: dismissed and unpinned", 4.9, 1, false, 0, 0, false},
        {"more idling below the threshold", 200, 30, false, 0, 0, false},
        {"a new warning", 320, 1, true, 60, 320, true},
        {"down to the last second", 380, 59, true, 1, 320, true},
    };
    Instant warningAt;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        answerSeconds(s.idle);
        const bool wasVisible = detector().state().visible;
        seconds(s.advance);
        if (!wasVisible && s.visible)
            warningAt = m_clock.now();
        EXPECT_EQ(detector().state().visible, s.visible);
        EXPECT_EQ(detector().state().secondsLeft, s.secondsLeft);
        if (s.visible) {
            EXPECT_EQ(detector().state().idleSince, warningAt.plusSeconds(-s.idleSinceSecondsAgo));
        } else {
            EXPECT_EQ(detector().state(), IdleState::hidden());
        }
        EXPECT_EQ(m_window.onTop, s.onTop);
        EXPECT_EQ(m_pushes, 0);
    }
    const Instant idleStart = *detector().state().idleSince;
    EXPECT_TRUE(ops(QStringLiteral("timer.stop")).empty()) << "the task kept running through the first warning";

    // The countdown runs out.
    seconds(1);
    EXPECT_FALSE(detector().state().visible);
    EXPECT_FALSE(m_window.onTop);
    ASSERT_TRUE(waitUntil([this] { return m_pushes == 1; }));
    const Task after = stored(task.uuid);
    EXPECT_EQ(after.status, TaskStatus::todo);
    EXPECT_FALSE(after.activeSince.has_value());
    EXPECT_EQ(after.totalSeconds, static_cast<double>(wholeSecondsBetween(m_start, idleStart)))
        << "counted up to the idle start, not up to now";
    const auto stops = ops(QStringLiteral("timer.stop"));
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].clientTs, idleStart);
    ASSERT_TRUE(waitUntil(
        [this] { return m_lines.size() >= 1 && m_lines.last().startsWith(QStringLiteral("[IDLE] auto-stop")); }));

    // The task list now has nothing running: however long the machine idles, nothing more happens.
    ASSERT_TRUE(waitUntil([this] { return !detector().activeTask(); }));
    answerSeconds(5000);
    seconds(120);
    EXPECT_FALSE(detector().state().visible);
    EXPECT_EQ(m_pushes, 1);
    EXPECT_EQ(ops(QStringLiteral("timer.stop")).size(), 1u);
    EXPECT_TRUE(m_uncaught.empty());
    EXPECT_EQ(idleLines().filter(QStringLiteral("warning started")),
              (QStringList{QStringLiteral("[IDLE] warning started, idle=300s"),
                           QStringLiteral("[IDLE] warning started, idle=320s")}));
}

TEST_F(IdleDetectorTest, WarningStartAndIdleStartRounding)
{
    struct Case
    {
        double idle;
        bool warns;
        int idleStartSecondsAgo;
    };
    const Case cases[] = {{299.0, false, 0},  {299.9, false, 0},  {300.0, true, 300},    {312.4, true, 312},
                          {312.5, true, 313}, {312.6, true, 313}, {86400.2, true, 86400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idle);
        m_detector.reset();
        m_window = {};
        m_lines.clear();
        startWatching();
        answerSeconds(c.idle);
        seconds(1);
        ASSERT_EQ(detector().state().visible, c.warns);
        if (!c.warns) {
            EXPECT_TRUE(m_window.calls.isEmpty());
            continue;
        }
        EXPECT_EQ(detector().state().secondsLeft, 60);
        EXPECT_EQ(detector().state().idleSince, m_clock.now().plusSeconds(-c.idleStartSecondsAgo));
        EXPECT_EQ(m_window.calls,
                  (QStringList{QStringLiteral("onTop=1"), QStringLiteral("show"), QStringLiteral("focus")}));
        EXPECT_TRUE(detector().isPinned());
        EXPECT_TRUE(
            idleLines().contains(QStringLiteral("[IDLE] warning started, idle=%1s").arg(c.idleStartSecondsAgo)));
        // The idle start was fixed when the warning began; later answers do not move it.
        const Instant since = *detector().state().idleSince;
        answerSeconds(c.idle + 7.7);
        seconds(2);
        EXPECT_EQ(detector().state().idleSince, since);
    }
}

TEST_F(IdleDetectorTest, StateChangesAreNotifiedOnlyWhenTheValueChanges)
{
    startWatching();
    std::vector<std::pair<IdleState, IdleState>> seen;
    QObject::connect(&detector(), &IdleDetector::stateChanged, &detector(),
                     [&seen](const IdleState& old, const IdleState& now) { seen.emplace_back(old, now); });
    answerSeconds(10);
    seconds(5);
    await(detector().dismiss());
    EXPECT_TRUE(seen.empty()) << "hidden stays hidden without a word";

    answerSeconds(400);
    seconds(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, IdleState::hidden());
    EXPECT_EQ(seen[0].second.secondsLeft, 60);
    EXPECT_EQ(seen[1].first.secondsLeft, 60);
    EXPECT_EQ(seen[1].second.secondsLeft, 59);
    EXPECT_EQ(seen[2].second.secondsLeft, 58);
}

TEST_F(IdleDetectorTest, CountdownFollowsTheWallClock)
{
    startWatching();
    answerSeconds(300);
    seconds(1);
    // The machine slept: ticks stalled while the clock went on.
    m_clock.advanceSeconds(42.5);
    m_timers.advance(1000);
    EXPECT_EQ(detector().state().secondsLeft, 17) << "17.5 s to the deadline, truncated";
    m_clock.advanceSeconds(30);
    m_timers.advance(1000);
    EXPECT_FALSE(detector().state().visible) << "past the deadline the task stops at once";
    EXPECT_TRUE(waitUntil([this] { return m_pushes == 1; }));
}

TEST_F(IdleDetectorTest, ButtonsDismissOrStopAtTheIdleStart)
{
    const Task task = startWatching();
    answerSeconds(600);
    seconds(1);
    ASSERT_TRUE(detector().state().visible);
    await(detector().dismiss());
    EXPECT_EQ(detector().state(), IdleState::hidden());
    EXPECT_FALSE(m_window.onTop);
    EXPECT_EQ(m_pushes, 0);
    EXPECT_EQ(stored(task.uuid).status, TaskStatus::inProgress);

    // Polling goes on, and the still idle machine raises the next warning at once.
    seconds(1);
    ASSERT_TRUE(detector().state().visible);
    const Instant idleStart = *detector().state().idleSince;
    await(detector().stopNow());
    EXPECT_FALSE(detector().state().visible);
    EXPECT_EQ(m_pushes, 1);
    const auto stops = ops(QStringLiteral("timer.stop"));
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].clientTs, idleStart);
    EXPECT_EQ(stored(task.uuid).status, TaskStatus::todo);
    EXPECT_EQ(stored(task.uuid).totalSeconds, static_cast<double>(wholeSecondsBetween(m_start, idleStart)));
}

TEST_F(IdleDetectorTest, RunningTaskDecidesWhetherToWarn)
{
    followTaskList();
    // Nothing running: no warning however long the machine is idle.
    detector().start();
    answerSeconds(10000);
    seconds(10);
    EXPECT_FALSE(detector().state().visible);
    EXPECT_TRUE(m_window.calls.isEmpty());

    // A task started meanwhile reaches the detector through the task list. The machine was idle since long
    // before that start, which somebody made elsewhere: no warning for it.
    const Task running = await(m_store.startTimer(await(m_store.createTask({.title = QStringLiteral("a")}))));
    ASSERT_TRUE(waitUntil([this] { return detector().activeTask().has_value(); }));
    seconds(30);
    EXPECT_FALSE(detector().state().visible);
    EXPECT_TRUE(m_window.calls.isEmpty());

    // Idling that began after the start does raise it.
    m_clock.advanceSeconds(600);
    answerSeconds(300);
    seconds(1);
    ASSERT_TRUE(detector().state().visible);

    // A fresh copy of the same task handed in during the warning (an edit elsewhere): the warning goes on and
    // the stop applies to that copy.
    Task edited = *detector().activeTask();
    edited.title = QStringLiteral("a, renamed");
    detector().setActiveTask(edited);
    seconds(1);
    EXPECT_TRUE(detector().state().visible);
    EXPECT_EQ(detector().state().secondsLeft, 59);
    EXPECT_EQ(detector().activeTask()->title, QStringLiteral("a, renamed"));

    // Another task started elsewhere during the countdown: that start shows the user active, the warning
    // closes at once.
    const Task other = await(m_store.startTimer(await(m_store.createTask({.title = QStringLiteral("b")}))));
    ASSERT_TRUE(waitUntil([&] { return detector().activeTask() && detector().activeTask()->uuid == other.uuid; }));
    EXPECT_FALSE(detector().state().visible);
    EXPECT_FALSE(m_window.onTop);

    // Its own later idling warns again, and that task stopped elsewhere during the countdown closes it at once.
    m_clock.advanceSeconds(600);
    seconds(1);
    ASSERT_TRUE(detector().state().visible);
    await(m_store.stopTimer(other));
    ASSERT_TRUE(waitUntil([this] { return !detector().activeTask(); }));
    EXPECT_FALSE(detector().state().visible);
    EXPECT_FALSE(m_window.onTop);
    seconds(70);
    EXPECT_EQ(m_pushes, 0);
    EXPECT_EQ(ops(QStringLiteral("timer.stop")).size(), 2u) << "a stopped by starting b, b stopped elsewhere";
    (void)running;
}

// Idle time on this machine that began before the running timer was started (on another installation, or
// pulled from the server) is no reason to stop that timer: no warning, and never a stop before its start.
TEST_F(IdleDetectorTest, IdlingThatBeganBeforeTheTimerStartedNeitherWarnsNorStops)
{
    followTaskList();
    detector().start();
    // The screen has been idle since 08:00:53; at 08:28:12 the timer starts elsewhere.
    const Task created = await(m_store.createTask({.title = QStringLiteral("started elsewhere")}));
    m_clock.advanceSeconds(27 * 60 + 19);
    const Task running = await(m_store.startTimer(created));
    ASSERT_TRUE(waitUntil([this] { return detector().activeTask().has_value(); }));
    struct Step
    {
        const char* what;
        int secondsAfterStart; // where the clock stands
        double idle;
        bool warns;
    };
    const Step steps[] = {
        {"the pulled start, idle for 1639 s", 0, 1639, false},
        {"94 s later, still idle", 94, 1733, false},
        {"long afterwards, still the same idling", 3600, 5239, false},
        {"idling began one second before the start", 3601, 3602, false},
        {"idling began just at the start", 3602, 3602, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        m_clock.set(running.activeSince->plusSeconds(s.secondsAfterStart));
        answerSeconds(s.idle);
        m_timers.advance(1000);
        EXPECT_EQ(detector().state().visible, s.warns);
        EXPECT_EQ(m_window.onTop, s.warns);
    }
    EXPECT_TRUE(ops(QStringLiteral("timer.stop")).empty());
    EXPECT_EQ(stored(running.uuid).status, TaskStatus::inProgress);

    // Once the user has touched this machine, idling starts after the timer and warns as usual; the stop
    // counts up to the idle start.
    await(detector().dismiss());
    answerSeconds(0);
    seconds(1);
    m_clock.advanceSeconds(900);
    answerSeconds(600);
    seconds(1);
    ASSERT_TRUE(detector().state().visible);
    const Instant idleStart = *detector().state().idleSince;
    seconds(60);
    ASSERT_TRUE(waitUntil([this] { return m_pushes == 1; }));
    const auto stops = ops(QStringLiteral("timer.stop"));
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].clientTs, idleStart);
    EXPECT_EQ(stored(running.uuid).totalSeconds,
              static_cast<double>(wholeSecondsBetween(*running.activeSince, idleStart)));
    EXPECT_GT(stored(running.uuid).totalSeconds, 3600.0);
}

// A timer that starts during a warning (pulled from another installation) withdraws it; neither the end of
// the countdown nor the overlay's stop button may then stop that timer at the earlier idle start.
TEST_F(IdleDetectorTest, ATimerStartedDuringAWarningIsNeverStoppedBeforeItsStart)
{
    for (const char* how : {"countdown", "stop button"}) {
        SCOPED_TRACE(how);
        m_detector.reset();
        m_window = {};
        const Task first = startWatching();
        answerSeconds(400);
        seconds(1);
        ASSERT_TRUE(detector().state().visible);
        const Instant idleStart = *detector().state().idleSince;

        // The other installation stops the first timer and starts another one now.
        await(m_store.stopTimer(stored(first.uuid)));
        m_clock.advanceSeconds(5);
        const Task later = await(m_store.startTimer(await(m_store.createTask({.title = QStringLiteral("later")}))));
        ASSERT_LT(idleStart, *later.activeSince);
        detector().setActiveTask(later);
        const std::size_t stopsBefore = ops(QStringLiteral("timer.stop")).size();
        if (std::string(how) == "stop button")
            await(detector().stopNow());
        else
            seconds(90);
        // The ticks and the window run in the same turn; a stop begun meanwhile would be one step of the
        // database, which works its steps in order: once a later step has come back, such a stop has landed and
        // its push has been asked for.
        await(m_db.allOps());
        EXPECT_FALSE(detector().state().visible);
        EXPECT_FALSE(m_window.onTop);
        EXPECT_EQ(ops(QStringLiteral("timer.stop")).size(), stopsBefore);
        EXPECT_EQ(stored(later.uuid).status, TaskStatus::inProgress);
        EXPECT_EQ(stored(later.uuid).activeSince, later.activeSince);
        EXPECT_EQ(m_pushes, 0);
        await(m_store.stopTimer(stored(later.uuid)));
    }
}

TEST_F(IdleDetectorTest, NoHandlerMeansAlwaysActive)
{
    startWatching();
    m_registry.setHandler(kIdleChannelName, {});
    seconds(400);
    EXPECT_FALSE(detector().state().visible);

    answerSeconds(300);
    seconds(1);
    ASSERT_TRUE(detector().state().visible);
    // The host goes away during a warning: the next tick takes it for input.
    m_registry.setHandler(kIdleChannelName, {});
    seconds(1);
    EXPECT_FALSE(detector().state().visible);
    EXPECT_FALSE(m_window.onTop);
    EXPECT_TRUE(idleLines().filter(QStringLiteral("channel error")).isEmpty()) << "no handler is not an error";
}

TEST_F(IdleDetectorTest, ChannelErrorsArePrintedAndCountAsInput)
{
    startWatching();
    struct Case
    {
        std::function<HostAnswer()> reply;
        QString line;
    };
    const Case cases[] = {
        {[] { return HostAnswer::error(QStringLiteral("E_IDLE"), QStringLiteral("no session")); },
         QStringLiteral("[IDLE] channel error: PlatformException(E_IDLE, no session)")},
        {[]() -> HostAnswer { throw std::runtime_error("host crashed"); },
         QStringLiteral("[IDLE] channel error: host crashed")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        answerSeconds(301);
        seconds(1);
        ASSERT_TRUE(detector().state().visible);
        m_lines.clear();
        answer(c.reply);
        seconds(1);
        EXPECT_FALSE(detector().state().visible);
        EXPECT_EQ(idleLines(), QStringList{c.line});
    }
    // A null or non-numeric answer is quietly zero too.
    for (const QVariant& odd : {QVariant(), QVariant(QStringLiteral("soon"))}) {
        answerSeconds(301);
        seconds(1);
        ASSERT_TRUE(detector().state().visible);
        m_lines.clear();
        answerSeconds(odd);
        seconds(1);
        EXPECT_FALSE(detector().state().visible);
        EXPECT_TRUE(idleLines().isEmpty());
    }
    // Integer answers count as well as real ones.
    answerSeconds(qlonglong(300));
    seconds(1);
    EXPECT_TRUE(detector().state().visible);
    EXPECT_TRUE(m_uncaught.empty());
}

TEST_F(IdleDetectorTest, PinFailureIsPrintedAndTheCountdownGoesOn)
{
    const Task task = startWatching();
    m_window.failPin = true;
    answerSeconds(330);
    seconds(1);
    EXPECT_TRUE(detector().state().visible);
    EXPECT_TRUE(idleLines().contains(QStringLiteral("[IDLE] pin window failed: window server gone")));
    EXPECT_TRUE(detector().isPinned()) << "marked pinned even though it failed";
    seconds(60);
    EXPECT_FALSE(detector().state().visible);
    EXPECT_TRUE(waitUntil([this] { return m_pushes == 1; }));
    EXPECT_EQ(stored(task.uuid).status, TaskStatus::todo);
    EXPECT_EQ(m_window.calls.last(), QStringLiteral("onTop=0")) << "the unpin is still tried";
    EXPECT_FALSE(detector().isPinned());
}

TEST_F(IdleDetectorTest, FailingPushReachesTheUncaughtHandlerAndPollingContinues)
{
    startWatching();
    m_failPush = true;
    answerSeconds(300);
    seconds(61);
    ASSERT_TRUE(waitUntil([this] { return m_uncaught.size() == 1; }));
    EXPECT_FALSE(detector().state().visible);
    const int calls = m_calls;
    seconds(3);
    EXPECT_EQ(m_calls, calls + 3);
}

TEST_F(IdleDetectorTest, TicksAreNotAwaited)
{
    startWatching();
    // A host that takes 2.5 s to answer.
    int answered = 0;
    m_registry.setHandler(kIdleChannelName, [this, &answered](HostCall) -> QCoro::Task<HostAnswer> {
        ++m_calls;
        auto waiting = m_timers.delay(2500);
        co_await waiting;
        ++answered;
        co_return HostAnswer::success(400);
    });
    seconds(3);
    EXPECT_EQ(m_calls, 3) << "a new tick every second while earlier ones still wait";
    EXPECT_EQ(answered, 0);
    seconds(1);
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(detector().state().visible);
    seconds(1);
    EXPECT_EQ(idleLines().filter(QStringLiteral("warning started")).size(), 1) << "one warning for overlapping ticks";
    // Let the calls still waiting finish while their counter exists.
    m_detector.reset();
    m_timers.advance(5000);
}

TEST_F(IdleDetectorTest, DisposeStopsPollingAndUnpins)
{
    startWatching();
    answerSeconds(300);
    seconds(1);
    ASSERT_TRUE(m_window.onTop);
    const IdleState last = detector().state();
    detector().disposeDetector();
    EXPECT_TRUE(waitUntil([&] { return !m_window.onTop; }));
    EXPECT_EQ(detector().state(), last) << "the published state keeps its last value";
    const int calls = m_calls;
    seconds(120);
    EXPECT_EQ(m_calls, calls);
    EXPECT_EQ(m_pushes, 0);
    EXPECT_EQ(m_timers.activeCount(), 0);
}

TEST_F(IdleDetectorTest, TickWaitingForTheHostDoesNothingAfterDispose)
{
    startWatching();
    m_registry.setHandler(kIdleChannelName, [this](HostCall) -> QCoro::Task<HostAnswer> {
        auto waiting = m_timers.delay(1500);
        co_await waiting;
        co_return HostAnswer::success(900);
    });
    seconds(1);
    detector().disposeDetector();
    m_timers.advance(2000);
    EXPECT_FALSE(detector().state().visible);
    EXPECT_TRUE(m_window.calls.isEmpty());

    // Nor after the detector has been dropped.
    m_detector.reset();
    startWatching();
    seconds(1);
    m_detector.reset();
    m_timers.advance(2000);
    EXPECT_TRUE(m_window.calls.isEmpty());
}

} // namespace idle_detector_test
