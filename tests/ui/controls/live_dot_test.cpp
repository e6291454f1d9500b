#include "ui/controls/live_dot.h"
#include "support/widget_fixture.h"

#include <QTimer>

using namespace wb;

namespace live_dot_test {

class LiveDotTest : public test::WidgetTest
{
};

TEST_F(LiveDotTest, PulsesOnlyWhileShown)
{
    LivePulse& pulse = LivePulse::instance();
    LiveDot dot;
    EXPECT_FALSE(dot.pulsing());
    EXPECT_FALSE(pulse.timer()->isActive());
    showAndWait(dot);
    EXPECT_TRUE(dot.pulsing());
    EXPECT_TRUE(pulse.timer()->isActive());
    EXPECT_EQ(pulse.timer()->interval(), LiveDot::kFrameMs);
    dot.hide();
    EXPECT_FALSE(dot.pulsing());
    EXPECT_FALSE(pulse.timer()->isActive());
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
    EXPECT_TRUE(pulse.timer()->isActive());
    third->hide();
    EXPECT_FALSE(pulse.timer()->isActive());
    first->show();
    EXPECT_TRUE(pulse.timer()->isActive());
    box.hide();
    EXPECT_FALSE(pulse.timer()->isActive());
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

TEST_F(LiveDotTest, RepaintsTwentyTimesASecondWhateverTheDisplayRate)
{
    LiveDot dot;
    showAndWait(dot);
    LivePulse::instance().pause();
    PaintCounter counter;
    dot.installEventFilter(&counter);
    // Two periods in steps of a display frame and of a millisecond: each 50 ms of pulse paints once.
    for (int step : {16, 1}) {
        SCOPED_TRACE(step);
        LivePulse::instance().setCurrentTime(0);
        QCoreApplication::processEvents();
        counter.paints = 0;
        for (int ms = step; ms < 2 * LiveDot::kPeriodMs; ms += step) {
            LivePulse::instance().setCurrentTime(ms);
            QCoreApplication::processEvents();
        }
        const int frames = 2 * LiveDot::kPeriodMs / LiveDot::kFrameMs;
        EXPECT_GE(counter.paints, frames - 2);
        EXPECT_LE(counter.paints, frames);
    }
    LivePulse::instance().resume();
}

} // namespace live_dot_test
