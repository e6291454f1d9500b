/*
 * Checks window placement and the start-up sequence against fakes. FakeWindow records each call as
 * a line of text, can hold waitUntilReadyToShow until the test opens its gate, and can throw on a
 * chosen call. FakeScreens supplies the displays, a primary index and the pointer.
 * displayUnderPointer picks a display and centredTopLeft places a window in it. initWindow and
 * bringToFront drive the fake, and each test compares the recorded list with the expected order of
 * calls.
 */
#include "platform/window_setup.h"
#include "support/coro.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <coroutine>
#include <memory>
#include <stdexcept>

using namespace wb;
using wb::test::await;

namespace window_setup_test {

// Formats a size as width x height, for example 1280x820, to match the recorded call strings.
QString text(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Resumes its awaiter at the timer's next timeout. (QCoro's generic signal awaiter mishandles the private
// timeout signal; UBSan catches it.)
struct TimeoutAwaiter
{
    // The timer to wait on; the awaiter does not own it.
    QTimer* timer;
    bool await_ready() const noexcept { return false; }
    // The connection lives in a shared_ptr that the lambda captures, so the lambda can disconnect
    // itself before resuming. Without that, a later timeout would resume the already finished
    // coroutine a second time.
    void await_suspend(std::coroutine_handle<> h)
    {
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(timer, &QTimer::timeout, timer, [h, connection] {
            QObject::disconnect(*connection);
            h.resume();
        });
    }
    void await_resume() const noexcept {}
};

// Records every call; the window becomes ready when the test opens the gate.
class FakeWindow : public WindowController
{
public:
    // Every recorded call in order, for example "size=1280x820". The tests compare the whole list.
    QStringList calls;
    bool fullScreen = false;
    bool maximized = false;
    bool minimized = false;
    // The size the window reports before any setSize call.
    QSize currentSize{640, 480};
    QTimer gate;
    // When true, waitUntilReadyToShow suspends until openGate fires the gate timer.
    bool gated = false;
    // A prefix: the first call whose record starts with it throws instead of being recorded, so a
    // test can make any step fail.
    QString failOn;

    // Single-shot, so one openGate resumes the waiting coroutine once.
    FakeWindow() { gate.setSingleShot(true); }

    // A zero interval only queues the timeout. The rounds of processEvents deliver it and let the
    // resumed sequence run through its remaining steps before the test reads the calls.
    void openGate()
    {
        gate.start(0);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Records "init" at once. The tests show initWindow awaits this step before it returns, so a
    // failure here reaches the caller.
    QCoro::Task<> ensureInitialized() override
    {
        record(QStringLiteral("init"));
        co_return;
    }
    // A gated window stays unready until the gate fires; an ungated one records "ready" at once.
    QCoro::Task<> waitUntilReadyToShow() override
    {
        if (gated) {
            TimeoutAwaiter opened{&gate};
            co_await opened;
        }
        record(QStringLiteral("ready"));
    }
    bool isFullScreen() override { return fullScreen; }
    void setFullScreen(bool on) override
    {
        record(QStringLiteral("fullScreen=%1").arg(on));
        fullScreen = on;
    }
    bool isMaximized() override { return maximized; }
    void unmaximize() override
    {
        record(QStringLiteral("unmaximize"));
        maximized = false;
    }
    bool isMinimized() override { return minimized; }
    // Clears minimized, like show does, so later checks see a normal window.
    void restore() override
    {
        record(QStringLiteral("restore"));
        minimized = false;
    }
    QSize size() override { return currentSize; }
    void setSize(QSize s) override
    {
        record(QStringLiteral("size=") + text(s));
        currentSize = s;
    }
    void setPosition(QPoint p) override { record(QStringLiteral("position=%1,%2").arg(p.x()).arg(p.y())); }
    void setMinimumSize(QSize s) override { record(QStringLiteral("minimum=") + text(s)); }
    void setTitle(const QString& t) override { record(QStringLiteral("title=") + t); }
    void show() override
    {
        record(QStringLiteral("show"));
        minimized = false;
    }
    void focus() override { record(QStringLiteral("focus")); }
    void setAlwaysOnTop(bool on) override { record(QStringLiteral("onTop=%1").arg(on)); }

private:
    // Throwing before appending means a failing call never appears in calls, so calls.last() is
    // the last step that succeeded.
    void record(const QString& call)
    {
        if (!failOn.isEmpty() && call.startsWith(failOn))
            throw std::runtime_error("failed: " + call.toStdString());
        calls << call;
    }
};

// primaryDisplay yields nullopt when primary is out of range, for example -1 or any index into an
// empty list.
class FakeScreens : public ScreenGeometry
{
public:
    QList<DisplayInfo> list;
    int primary = 0;
    QPoint pointer;

    QList<DisplayInfo> displays() const override { return list; }
    std::optional<DisplayInfo> primaryDisplay() const override
    {
        if (primary < 0 || primary >= list.size())
            return std::nullopt;
        return list.at(primary);
    }
    QPoint pointerPosition() const override { return pointer; }
};

// A laptop panel with a menu bar at the top, and a larger monitor to its right with a dock at the bottom.
FakeScreens twoDisplays(QPoint pointer)
{
    // Display 0 is 1440x900 at the origin, with its visible area starting at y 25 and 875 high.
    // Display 1 is 2560x1440 at x 1440, with a visible height of 1380.
    FakeScreens s;
    s.list = {
        {QRect(0, 0, 1440, 900), QRect(0, 25, 1440, 875)},
        {QRect(1440, 0, 2560, 1440), QRect(1440, 0, 2560, 1380)},
    };
    s.pointer = pointer;
    return s;
}

TEST(WindowSetupTest, CentresOnTheDisplayUnderThePointer)
{
    struct Case
    {
        const char* name;
        FakeScreens screens;
        QSize window;
        QPoint expected;
    };
    FakeScreens noVisibleArea;
    // Both visible areas are empty. The expected position is centred on the full display instead:
    // x 1920 + (1600 - 1280) / 2 = 2080 and y (900 - 820) / 2 = 40.
    noVisibleArea.list = {{QRect(0, 0, 1920, 1080), QRect()}, {QRect(1920, 0, 1600, 900), QRect()}};
    noVisibleArea.pointer = {2000, 100};
    FakeScreens secondIsPrimary = twoDisplays({-500, -500});
    secondIsPrimary.primary = 1;

    // The first case gives x (1440 - 1280) / 2 = 80 and y 25 + (875 - 820) / 2 = 52. The second
    // display gives 1440 + 640 and (1380 - 820) / 2 = 280. A pointer on the dock lies outside the
    // visible area but inside the full rectangle, and it still selects display 1. A pointer
    // outside every display falls back to the primary display. With odd sizes, 159 / 2 and 54 / 2
    // truncate to 79 and 25 + 27.
    const Case cases[] = {
        {"pointer on the first display", twoDisplays({100, 100}), {1280, 820}, {80, 25 + (875 - 820) / 2}},
        {"pointer on the second display", twoDisplays({3000, 700}), {1280, 820}, {1440 + 640, 280}},
        {"pointer on the second display's dock", twoDisplays({3000, 1420}), {1280, 820}, {1440 + 640, 280}},
        {"pointer outside every display", twoDisplays({-10, 5000}), {1280, 820}, {80, 52}},
        {"pointer outside, second display primary", secondIsPrimary, {1280, 820}, {2080, 280}},
        {"display without a visible area", noVisibleArea, {1280, 820}, {1920 + 160, 40}},
        {"odd remainders round toward the origin", twoDisplays({100, 100}), {1281, 821}, {79, 52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has some display to return, so an empty result fails at once rather than
        // dereferencing nothing.
        const auto display = displayUnderPointer(c.screens);
        ASSERT_TRUE(display);
        EXPECT_EQ(centredTopLeft(c.window, *display), c.expected);
    }
}

TEST(WindowSetupTest, WindowLargerThanTheDisplayStartsAtItsVisibleCorner)
{
    // The visible area is 1024x570 at (100, 30). A width of 1280 exceeds 1024, so x stays at 100,
    // and a height of 820 exceeds 570, so y stays at 30. A width of 900 fits, giving x 100 + (1024
    // - 900) / 2 = 162.
    const DisplayInfo small{QRect(100, 0, 1024, 600), QRect(100, 30, 1024, 570)};
    EXPECT_EQ(centredTopLeft({1280, 820}, small), QPoint(100, 30));
    // Only the axis that does not fit is held at the edge.
    EXPECT_EQ(centredTopLeft({900, 820}, small), QPoint(100 + 62, 30));
}

TEST(WindowSetupTest, NoDisplaysLeavesThePositionAlone)
{
    // An empty list with primary -1 offers neither a display under the pointer nor a primary one.
    FakeScreens none;
    none.primary = -1;
    EXPECT_FALSE(displayUnderPointer(none));

    FakeWindow window;
    // With no display, the recorded sequence has no position call, while size, minimum size,
    // title, show and focus still run.
    await(initWindow(window, none));
    EXPECT_EQ(window.calls,
              (QStringList{QStringLiteral("init"), QStringLiteral("ready"), QStringLiteral("size=1280x820"),
                           QStringLiteral("minimum=900x600"), QStringLiteral("title=Workbloom"), QStringLiteral("show"),
                           QStringLiteral("focus")}));
}

TEST(WindowSetupTest, ReturnsBeforeTheWindowIsPreparedThenRunsTheSequence)
{
    // Starts full screen, maximized and minimized, so the sequence must undo all three before it
    // sizes the window.
    FakeWindow window;
    window.gated = true;
    window.fullScreen = true;
    window.maximized = true;
    window.minimized = true;
    const FakeScreens screens = twoDisplays({3000, 700});

    // initWindow comes back after "init" while the window is still gated. The rest of the sequence
    // runs later on the event loop.
    await(initWindow(window, screens));
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("init")});

    window.openGate();
    // The state changes come in this order (leave full screen, unmaximize, restore) and all come
    // before size and position. The position 2080,280 is the centre on display 1 worked out above.
    EXPECT_EQ(window.calls,
              (QStringList{QStringLiteral("init"), QStringLiteral("ready"), QStringLiteral("fullScreen=0"),
                           QStringLiteral("unmaximize"), QStringLiteral("restore"), QStringLiteral("size=1280x820"),
                           QStringLiteral("position=2080,280"), QStringLiteral("minimum=900x600"),
                           QStringLiteral("title=Workbloom"), QStringLiteral("show"), QStringLiteral("focus")}));
}

TEST(WindowSetupTest, NormalWindowSkipsTheStateChanges)
{
    // A window that is not full screen, maximized or minimized gets no fullScreen, unmaximize or
    // restore call.
    FakeWindow window;
    const FakeScreens screens = twoDisplays({10, 10});
    await(initWindow(window, screens));
    EXPECT_EQ(window.calls,
              (QStringList{QStringLiteral("init"), QStringLiteral("ready"), QStringLiteral("size=1280x820"),
                           QStringLiteral("position=80,52"), QStringLiteral("minimum=900x600"),
                           QStringLiteral("title=Workbloom"), QStringLiteral("show"), QStringLiteral("focus")}));
}

TEST(WindowSetupTest, FailuresOfInitialisationPropagateAndLaterOnesGoToTheHandler)
{
    const FakeScreens screens = twoDisplays({10, 10});
    {
        FakeWindow window;
        window.failOn = QStringLiteral("init");
        // A failure in ensureInitialized comes out of the awaited initWindow.
        EXPECT_THROW(await(initWindow(window, screens)), std::runtime_error);
    }
    FakeWindow window;
    window.failOn = QStringLiteral("minimum");
    QStringList errors;
    // A later failure goes to the handler as an exception_ptr instead. The handler rethrows it
    // only to read the message.
    await(initWindow(window, screens, [&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            errors << QString::fromUtf8(ex.what());
        }
    }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("failed: minimum=900x600")});
    // The steps after the failing one do not run.
    EXPECT_EQ(window.calls.last(), QStringLiteral("position=80,52"));
}

TEST(WindowSetupTest, BringToFront)
{
    FakeWindow window;
    window.minimized = true;
    // bringToFront(window, true) sets on-top, shows and focuses the window; the false call only
    // clears on-top. A failing show comes out of the await.
    await(bringToFront(window, true));
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("onTop=1"), QStringLiteral("show"), QStringLiteral("focus")}));

    window.calls.clear();
    await(bringToFront(window, false));
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("onTop=0")});

    window.failOn = QStringLiteral("show");
    EXPECT_THROW(await(bringToFront(window, true)), std::runtime_error);
}

} // namespace window_setup_test
