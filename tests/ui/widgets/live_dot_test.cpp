/*
 * Checks that LiveDot's pulse animation runs only while the widget is shown. It checks that the
 * pulse, halo spread and halo opacity rise and fall over each period, that the widget is sized to
 * hold the full halo, and that repaints follow a fixed frame step however finely animation time
 * advances. Tests that sample values pause the animation and set its time directly, so the results
 * do not depend on real time.
 */
#include "ui/widgets/live_dot.h"
#include "support/widget_fixture.h"

#include <QVariantAnimation>

using namespace wb;

namespace live_dot_test {

class LiveDotTest : public test::WidgetTest
{
};

TEST_F(LiveDotTest, PulsesOnlyWhileShown)
{
    LiveDot dot;
    EXPECT_EQ(dot.animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(dot.animation()->duration(), 1600);
    // A loop count of -1 makes the Qt animation repeat until stopped.
    EXPECT_EQ(dot.animation()->loopCount(), -1);
    showAndWait(dot);
    EXPECT_EQ(dot.animation()->state(), QAbstractAnimation::Running);
    dot.hide();
    EXPECT_EQ(dot.animation()->state(), QAbstractAnimation::Stopped);
}

TEST_F(LiveDotTest, HaloAtSteppedTimes)
{
    LiveDot dot;
    showAndWait(dot);
    // Pausing stops the running animation from advancing by itself, so each setCurrentTime alone
    // decides the sampled moment.
    dot.animation()->pause();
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
        dot.animation()->setCurrentTime(k.ms);
        // At 1500 ms, 100 ms before the period ends, the pulse is 100 / 800 = 0.125, so the spread
        // is 0.625 and the opacity is 0.55 * 0.875 = 0.48125.
        EXPECT_NEAR(dot.pulse(), k.pulse, 1e-9);
        EXPECT_NEAR(dot.haloSpread(), 5 * k.pulse, 1e-9);
        EXPECT_NEAR(dot.haloOpacity(), 0.55 * (1 - k.pulse), 1e-9);
    }
}

TEST_F(LiveDotTest, LeavesRoomForTheFullHalo)
{
    LiveDot dot;
    // 18 = the 8-pixel dot plus the largest spread, 5 * 1.0, on each side.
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
        // Returning false still delivers the paint to the widget; the filter only counts.
        return false;
    }
};

TEST_F(LiveDotTest, RepaintsTwentyTimesASecondWhateverTheDisplayRate)
{
    LiveDot dot;
    showAndWait(dot);
    dot.animation()->pause();
    PaintCounter counter;
    dot.installEventFilter(&counter);
    // Two periods in steps of a display frame and of a millisecond: each 50 ms of pulse paints once.
    for (int step : {16, 1}) {
        SCOPED_TRACE(step);
        dot.animation()->setCurrentTime(0);
        QCoreApplication::processEvents();
        // Zeroed after the events at time 0 are processed, so that frame's paint is not counted.
        counter.paints = 0;
        for (int ms = step; ms < 2 * LiveDot::kPeriodMs; ms += step) {
            dot.animation()->setCurrentTime(ms);
            QCoreApplication::processEvents();
        }
        // With a 1600 ms period and 50 ms frames this would be 64 paints; the lower bound allows
        // two fewer.
        const int frames = 2 * LiveDot::kPeriodMs / LiveDot::kFrameMs;
        EXPECT_GE(counter.paints, frames - 2);
        EXPECT_LE(counter.paints, frames);
    }
}

} // namespace live_dot_test
