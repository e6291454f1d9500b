#include "ui/controls/live_dot.h"
#include "support/fake_timers.h"
#include "support/widget_fixture.h"

#include <QPaintEvent>
#include <QTimer>

using namespace wb;

namespace live_dot_test {

class LiveDotTest : public test::WidgetTest
{
};

// Drives the shared pulse from fake timers for the test's length.
class LiveDotTimedTest : public test::WidgetTest
{
protected:
    void SetUp() override
    {
        test::WidgetTest::SetUp();
        LivePulse::instance().useTimers(m_timers, [this] { return m_timers.nowMs(); });
    }
    void TearDown() override
    {
        LivePulse::instance().useSystemTimers();
        test::WidgetTest::TearDown();
    }

    // Moves time on and lets the repaints it asked for happen.
    void step(int ms)
    {
        m_timers.advance(ms);
        QCoreApplication::processEvents();
    }

    test::FakeTimerSource m_timers;
};

TEST_F(LiveDotTest, PulsesOnlyWhileShown)
{
    LivePulse& pulse = LivePulse::instance();
    LiveDot dot;
    EXPECT_FALSE(dot.pulsing());
    EXPECT_FALSE(pulse.ticking());
    showAndWait(dot);
    EXPECT_TRUE(dot.pulsing());
    EXPECT_TRUE(pulse.ticking());
    EXPECT_EQ(pulse.frameInterval(), LiveDot::kFrameMs);
    dot.hide();
    EXPECT_FALSE(dot.pulsing());
    EXPECT_FALSE(pulse.ticking());
}

TEST_F(LiveDotTest, ManyDotsShareOneTimer)
{
    LivePulse& pulse = LivePulse::instance();
    QWidget box;
    auto* first = new LiveDot(&box);
    auto* second = new LiveDot(&box);
    auto* third = new LiveDot(&box);
    second->move(20, 0);
    third->move(40, 0);
    showAndWait(box);
    EXPECT_TRUE(first->pulsing() && second->pulsing() && third->pulsing());
    EXPECT_EQ(box.findChildren<QTimer*>().size(), 0) << "no dot keeps a timer of its own";
    // The shared timer runs while any dot is shown, and stops with the last one.
    first->hide();
    delete second;
    EXPECT_TRUE(pulse.ticking());
    third->hide();
    EXPECT_FALSE(pulse.ticking());
    first->show();
    EXPECT_TRUE(pulse.ticking());
    box.hide();
    EXPECT_FALSE(pulse.ticking());
}

TEST_F(LiveDotTest, HaloAtSteppedTimes)
{
    LiveDot dot;
    showAndWait(dot);
    LivePulse::instance().pause();
    struct Case
    {
        int ms;
        double pulse;
    };
    // The ring spreads for 800 ms while fading, then comes back for 800 ms, period after period.
    const Case cases[] = {{0, 0.0},    {400, 0.5},  {800, 1.0},  {1200, 0.5}, {1500, 0.125},
                          {1600, 0.0}, {2000, 0.5}, {2400, 1.0}, {4400, 0.5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ms);
        LivePulse::instance().setCurrentTime(k.ms);
        EXPECT_NEAR(dot.pulse(), k.pulse, 1e-9);
        EXPECT_NEAR(dot.haloSpread(), 5 * k.pulse, 1e-9);
        EXPECT_NEAR(dot.haloOpacity(), 0.55 * (1 - k.pulse), 1e-9);
    }
    LivePulse::instance().resume();
}

TEST_F(LiveDotTest, LeavesRoomForTheFullHalo)
{
    LiveDot dot;
    EXPECT_EQ(dot.size(), QSize(18, 18));
    EXPECT_EQ(LiveDot::kDot, 8);
    EXPECT_EQ(wb::wb().live, QColor(0xFF3DDC97));
}

TEST_F(LiveDotTest, ADotOnASolidBackdropDrawsEachFrameAsTheDotDrawnOverThatColourAndAlwaysTheSameWithinAFrame)
{
    LivePulse& pulse = LivePulse::instance();
    // One dot that paints its backdrop itself, one that is drawn over a parent of that colour.
    const auto onColour = [](QColor colour, bool backdrop) {
        auto box = std::make_unique<QWidget>();
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, colour);
        box->setPalette(pal);
        box->resize(40, 40);
        auto* dot = new LiveDot(box.get());
        dot->move(11, 11);
        if (backdrop)
            dot->setBackdrop([colour] { return colour; });
        return box;
    };
    for (QColor colour : {QColor(Qt::darkBlue), QColor(0xFF6D4AFF), QColor(Qt::white)}) {
        SCOPED_TRACE(colour.name().toStdString());
        auto own = onColour(colour, true);
        auto over = onColour(colour, false);
        showAndWait(*own);
        showAndWait(*over);
        pulse.pause();
        for (int frame = 0; frame < LiveDot::kFramesPerPeriod; ++frame) {
            SCOPED_TRACE(frame);
            const int at = frame * LiveDot::kFrameMs;
            // Anywhere within the frame's reach it looks the same.
            for (int ms : {at, at + LiveDot::kFrameMs / 2 - 1, at + LiveDot::kPeriodMs - LiveDot::kFrameMs / 2}) {
                pulse.setCurrentTime(ms);
                auto* mine = own->findChild<LiveDot*>();
                auto* other = over->findChild<LiveDot*>();
                EXPECT_DOUBLE_EQ(mine->shownPulse(), frame * 2.0 / LiveDot::kFramesPerPeriod > 1
                                                         ? 2 - frame * 2.0 / LiveDot::kFramesPerPeriod
                                                         : frame * 2.0 / LiveDot::kFramesPerPeriod);
                const QImage drawn = own->grab(mine->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
                const QImage expected = over->grab(other->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
                EXPECT_EQ(drawn, expected) << ms;
            }
        }
        pulse.resume();
    }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(LiveDotTest, RepaintsEightTimesAPeriodWhateverTheDisplayRate)
{
    LiveDot dot;
    showAndWait(dot);
    LivePulse::instance().pause();
    PaintCounter counter;
    dot.installEventFilter(&counter);
    // Two periods in steps of a display frame and of a millisecond: each eighth of a period paints once.
    for (int step : {16, 1}) {
        SCOPED_TRACE(step);
        LivePulse::instance().setCurrentTime(0);
        QCoreApplication::processEvents();
        counter.paints = 0;
        for (int ms = step; ms < 2 * LiveDot::kPeriodMs; ms += step) {
            LivePulse::instance().setCurrentTime(ms);
            QCoreApplication::processEvents();
        }
        const int frames = 2 * LiveDot::kFramesPerPeriod;
        EXPECT_GE(counter.paints, frames - 2);
        EXPECT_LE(counter.paints, frames);
    }
    LivePulse::instance().resume();
}

// Records the paint events of the widgets it watches, with the area each was asked to paint in the window.
class PaintLog : public QObject
{
public:
    struct Paint
    {
        QWidget* widget;
        QRect area;
    };
    std::vector<Paint> paints;

    void watchAll(QWidget* top)
    {
        top->installEventFilter(this);
        for (QWidget* w : top->findChildren<QWidget*>())
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(watched);
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            paints.push_back({w, QRect(w->mapTo(w->window(), r.topLeft()), r.size())});
        }
        return false;
    }
};

TEST_F(LiveDotTimedTest, EachFrameRepaintsTheDotsSquareAloneAndNothingBetweenFrames)
{
    QWidget box;
    box.resize(120, 60);
    box.setAutoFillBackground(true);
    auto* dot = new LiveDot(&box);
    dot->move(40, 20);
    dot->setBackdrop([] { return QColor(Qt::darkBlue); });
    showAndWait(box);
    deliverPosted();
    PaintLog log;
    log.watchAll(&box);
    const QRect square(dot->mapTo(&box, QPoint()), dot->size());
    const auto pulseAt = [](int ms) {
        const double v = static_cast<double>(ms % LiveDot::kPeriodMs) / LiveDot::kPeriodMs;
        return v < 0.5 ? 2 * v : 2 * (1 - v);
    };
    // Two periods a millisecond at a time: each frame paints only the dot's own square, none comes between the
    // timer's ticks, and the frames follow one another a frame apart, or two where the one between would have
    // drawn the ring all but faded out at its widest.
    std::vector<int> frames;
    for (int ms = 1; ms <= 2 * LiveDot::kPeriodMs; ++ms) {
        log.paints.clear();
        const bool tick = m_timers.hasDueAt(m_timers.nowMs() + 1);
        step(1);
        if (!tick) {
            ASSERT_TRUE(log.paints.empty()) << ms;
            continue;
        }
        ASSERT_EQ(log.paints.size(), 1u) << ms;
        EXPECT_EQ(log.paints.front().widget, dot);
        EXPECT_EQ(log.paints.front().area, square);
        frames.push_back(ms);
    }
    int last = 0;
    for (int ms : frames) {
        SCOPED_TRACE(ms);
        const int gap = ms - last;
        if (pulseAt(last + LiveDot::kFrameMs) > 0.75) {
            EXPECT_EQ(gap, 2 * LiveDot::kFrameMs);
            EXPECT_LT(0.55 * (1 - pulseAt(last + LiveDot::kFrameMs)), 0.14) << "only a faint frame is left out";
        } else {
            EXPECT_EQ(gap, LiveDot::kFrameMs);
        }
        last = ms;
    }
    // Seven frames a period: of each eight, the one where the ring is widest and has faded out is left out.
    EXPECT_GE(frames.size(), 13u);
    EXPECT_LE(frames.size(), 14u);
}

TEST_F(LiveDotTimedTest, TheWindowMinimisedOrHiddenStopsThePulseAndShowingItAgainRestartsIt)
{
    QWidget window;
    window.resize(120, 60);
    auto* dot = new LiveDot(&window);
    showAndWait(window);
    EXPECT_TRUE(LivePulse::instance().ticking());
    EXPECT_EQ(m_timers.activeCount(), 1);
    PaintLog log;
    log.watchAll(&window);

    struct Case
    {
        const char* name;
        std::function<void()> away;
        std::function<void()> back;
    };
    const Case cases[] = {
        {"minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
        {"hidden", [&] { window.hide(); }, [&] { window.show(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.away();
        deliverPosted();
        EXPECT_FALSE(dot->pulsing());
        EXPECT_FALSE(LivePulse::instance().ticking());
        EXPECT_EQ(m_timers.activeCount(), 0) << "no timer left to wake the program";
        log.paints.clear();
        step(10 * LiveDot::kPeriodMs);
        EXPECT_TRUE(log.paints.empty());

        k.back();
        deliverPosted();
        EXPECT_TRUE(dot->pulsing());
        EXPECT_TRUE(LivePulse::instance().ticking());
        log.paints.clear();
        step(LiveDot::kFrameMs);
        EXPECT_FALSE(log.paints.empty()) << "the pulse runs again";
    }
}

} // namespace live_dot_test
