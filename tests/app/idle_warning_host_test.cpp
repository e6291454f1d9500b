/*
 * Drives IdleWarningHost through a real IdleDetector whose idle channel answers whatever idle
 * seconds the fixture holds in m_idle. A fake clock and fake timers move together one second at a
 * time. Each test starts a task timer an hour in the past, sets an idle amount and lets a second
 * pass so the detector opens its warning. It then checks the overlay the host lays over its page:
 * geometry, texts, countdown colour, pointer blocking, buttons, focus return and teardown. The
 * detector's change callback only counts its calls in m_pushes, which the tests read after a stop.
 */
#include "app/idle_warning_host.h"

#include "ui/style/theme.h"
#include "data/app_db.h"
#include "data/store.h"
#include "l10n/l10n_context.h"
#include "platform/host_calls.h"
#include "state/idle_detector.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace wb;
using wb::test::await;
using wb::test::waitUntil;

namespace idle_warning_host_test {

class IdleWarningHostTest : public ::testing::Test
{
protected:
    // The idle-channel handler is installed before anything asks, so every query the detector
    // makes reads the current m_idle. The page is a single button that counts its clicks, so a
    // test can tell whether a press reached the content beneath the overlay. The host is shown and
    // exposed here because the geometry and hit tests need a laid-out window.
    IdleWarningHostTest()
    {
        // The Russian texts compared below assume this language.
        L10nContext::instance().setLanguage(QStringLiteral("ru"));
        m_registry.setHandler(kIdleChannelName,
                              [this](HostCall) -> QCoro::Task<HostAnswer> { co_return HostAnswer::success(m_idle); });

        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        m_below = new QPushButton(QStringLiteral("below"), page);
        m_below->setObjectName(QStringLiteral("below"));
        m_below->setMinimumSize(300, 200);
        column->addWidget(m_below);
        QObject::connect(m_below, &QPushButton::clicked, m_below, [this] { ++m_belowClicks; });

        m_host = std::make_unique<IdleWarningHost>(&m_detector, page);
        m_host->resize(900, 600);
        m_host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_host.get()));
    }
    // The host goes first, while the detector it watches still exists. The theme and language are
    // then put back because some tests here change them.
    ~IdleWarningHostTest() override
    {
        m_host.reset();
        applyTheme(*qApp, Brightness::light);
        L10nContext::instance().setLanguage(QStringLiteral("ru"));
    }

    // A timer started an hour ago, so the idling the tests answer began after its start.
    Task startedAnHourAgo(const QString& title)
    {
        // Example: with now at 09:09:59 the timer starts at 08:09:59. The clock is set back to now
        // before returning, so later steps see the present.
        const Instant now = m_clock.now();
        m_clock.set(now.plusSeconds(-3600));
        Task t = await(m_store.startTimer(await(m_store.createTask({.title = title}))));
        m_clock.set(now);
        return t;
    }
    Task startTask()
    {
        Task t = startedAnHourAgo(QStringLiteral("Logo"));
        // The detector is started before it learns the task. The returned task is the one whose
        // uuid a stop is later checked against.
        m_detector.start();
        m_detector.setActiveTask(t);
        return t;
    }
    // Moves the clock and the timer source by one second per step, in lockstep, so each tick sees
    // a clock advanced by the same second.
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            m_clock.advanceSeconds(1);
            m_timers.advance(1000);
        }
    }
    // Idle for five minutes from 09:05 local time: the warning opens at 09:10.
    void raiseWarningAt0905()
    {
        // Worked: one second after 09:09:59 is 09:10:00, and 300 idle seconds put the last
        // activity at 09:05:00, which the body text shows as 09:05.
        m_clock.set(Instant::fromDateTime(QDateTime(QDate(2026, 3, 2), QTime(9, 9, 59), Qt::LocalTime)));
        startTask();
        m_idle = 300;
        seconds(1);
        ASSERT_TRUE(m_detector.state().visible);
    }

    // Looked up by object name on every call, so a test sees an overlay that is gone or recreated
    // rather than a stale pointer.
    QWidget* overlay() const { return m_host->findChild<QWidget*>(QStringLiteral("idleOverlay")); }
    bool overlayShown() const { return overlay() && overlay()->isVisible(); }
    template <typename T> T* part(const char* name) const
    {
        // Null when no overlay exists, so a lookup after the warning has gone yields nullptr.
        return overlay() ? overlay()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    // Reads the label's color property, which the tests compare with the theme's text and danger
    // colours.
    QColor countdownColor() const { return part<QLabel>("idleCountdown")->property("color").value<QColor>(); }

    test::TempDir m_dir;
    test::FakeClock m_clock;
    test::FakeTimerSource m_timers;
    AppDb m_db{[this] { return m_dir.path(); }};
    Store m_store{m_db};
    HostCallRegistry m_registry;
    // Idle seconds the fake channel answers; an answer of 0.4 counts as activity in the tests.
    double m_idle = 0;
    int m_pushes = 0;
    IdleDetector m_detector{m_store,
                            [this]() -> QCoro::Task<> {
                                ++m_pushes;
                                co_return;
                            },
                            HostCalls(kIdleChannelName, m_registry), nullptr, &m_timers};
    QPushButton* m_below = nullptr;
    int m_belowClicks = 0;
    std::unique_ptr<IdleWarningHost> m_host;
};

// Before the warning the page fills the host. Once the warning is raised, the overlay covers the
// whole host and takes the hit test at the button's corner.
TEST_F(IdleWarningHostTest, OverlayFollowsTheStateAndCountsDown)
{
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(m_below->parentWidget()->geometry(), m_host->rect()) << "the content fills the host";
    raiseWarningAt0905();
    ASSERT_TRUE(overlayShown());
    EXPECT_EQ(overlay()->geometry(), m_host->rect());
    QWidget* hit = m_host->childAt(m_below->mapTo(m_host.get(), QPoint(5, 5)));
    EXPECT_TRUE(hit == overlay() || overlay()->isAncestorOf(hit)) << "the overlay lies above the content";
    EXPECT_EQ(part<QWidget>("idleCard")->width(), 440);

    EXPECT_EQ(part<QLabel>("idleTitle")->text(), QStringLiteral("Вы неактивны"));
    EXPECT_EQ(part<QLabel>("idleBody")->text(),
              QStringLiteral("Последняя активность в 09:05. Если не подтвердите, таймер остановится на этом моменте."));
    EXPECT_EQ(part<QPushButton>("idleStopButton")->text(), QStringLiteral("Остановить сейчас"));
    EXPECT_EQ(part<QPushButton>("idleOkButton")->text(), QStringLiteral("Всё нормально"));

    struct Step
    {
        int advance;
        const char* text;
        bool danger;
    };
    // Advances are cumulative: 0, 1, 49 and 50 seconds after opening leave 60, 59, 11 and 10
    // seconds. The colour turns to danger at 10 remaining, and 9 more seconds leave 00:01.
    const Step steps[] = {
        {0, "01:00", false}, {1, "00:59", false}, {48, "00:11", false}, {1, "00:10", true}, {9, "00:01", true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        seconds(s.advance);
        ASSERT_TRUE(overlayShown());
        EXPECT_EQ(part<QLabel>("idleCountdown")->text(), QString::fromLatin1(s.text));
        EXPECT_EQ(countdownColor(), s.danger ? wb::wb().danger : wb::wb().text);
    }

    // The countdown runs out: the overlay goes with the warning.
    seconds(1);
    // The sixtieth second after opening ends the countdown. The change callback's call may come
    // later than the overlay closing, hence the wait.
    EXPECT_FALSE(overlayShown());
    EXPECT_TRUE(waitUntil([this] { return m_pushes == 1; }));
}

// An idle answer below one second counts as activity. One tick later the overlay is gone, and the
// button is again what lies at that point.
TEST_F(IdleWarningHostTest, InputClosesTheOverlayAtOnce)
{
    raiseWarningAt0905();
    seconds(3);
    ASSERT_TRUE(overlayShown());
    m_idle = 0.4;
    seconds(1);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(m_host->childAt(m_below->mapTo(m_host.get(), QPoint(5, 5))), m_below);
}

// Clicks and a double click on the button, and a click on the host's centre, all land on the
// backdrop. None reaches the button and none closes the warning.
TEST_F(IdleWarningHostTest, BackdropSwallowsPointerPresses)
{
    const QPoint onBelow = m_below->mapTo(m_host.get(), m_below->rect().center());
    QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {}, onBelow);
    ASSERT_EQ(m_belowClicks, 1) << "reachable without a warning";

    raiseWarningAt0905();
    QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {}, onBelow);
    QTest::mouseDClick(m_host->windowHandle(), Qt::LeftButton, {}, onBelow);
    QTest::mouseClick(m_host->windowHandle(), Qt::LeftButton, {}, m_host->rect().center());
    EXPECT_EQ(m_belowClicks, 1);
    EXPECT_TRUE(overlayShown()) << "a press on the backdrop does not close the warning";
}

TEST_F(IdleWarningHostTest, ButtonsAnswerTheDetector)
{
    const Task task = startTask();
    m_idle = 600;
    seconds(1);
    ASSERT_TRUE(overlayShown());
    QTest::mouseClick(part<QPushButton>("idleOkButton"), Qt::LeftButton);
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(m_detector.state().visible);

    seconds(1);
    ASSERT_TRUE(overlayShown()) << "still idle: a new warning";
    QTest::mouseClick(part<QPushButton>("idleStopButton"), Qt::LeftButton);
    EXPECT_FALSE(overlayShown());
    ASSERT_TRUE(waitUntil([this] { return m_pushes == 1; }));
    const auto tasks = await(m_db.allTasks());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].status, TaskStatus::todo);
    EXPECT_EQ(tasks[0].uuid, task.uuid);
}

TEST_F(IdleWarningHostTest, IdleStartIsShownInLocalTime)
{
    // In this POSIX form the offset sign is reversed, so local time is three hours ahead of UTC:
    // 09:05 local is 06:05 UTC.
    test::ScopedTimeZone zone("WBT-3"); // UTC+3
    raiseWarningAt0905();
    ASSERT_EQ(m_detector.state().idleSince->toDateTime().toUTC().time().hour(), 6) << "the zone took effect";
    EXPECT_TRUE(part<QLabel>("idleBody")->text().contains(QStringLiteral(" 09:05.")));

    // No idle start gives an empty string. 21:07:59 shows as 21:07, so the seconds are cut off
    // rather than rounded up.
    EXPECT_EQ(idleSinceText(std::nullopt), QString());
    EXPECT_EQ(idleSinceText(Instant::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(21, 7, 59), Qt::LocalTime))),
              QStringLiteral("21:07"));
}

// Texts and colours change while the warning stays open, without reopening it. The countdown
// starts at 01:00; 50 seconds later it shows 00:10, the first danger value, and the danger colour
// then follows the theme back to light.
TEST_F(IdleWarningHostTest, FollowsLanguageAndTheme)
{
    raiseWarningAt0905();
    L10nContext::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(part<QLabel>("idleTitle")->text(), QStringLiteral("You seem to be away"));
    EXPECT_EQ(part<QLabel>("idleBody")->text(),
              QStringLiteral("Last activity at 09:05. If you don’t confirm, the timer will stop at that moment."));
    EXPECT_EQ(part<QPushButton>("idleStopButton")->text(), QStringLiteral("Stop now"));
    EXPECT_EQ(part<QPushButton>("idleOkButton")->text(), QStringLiteral("I’m here"));

    applyTheme(*qApp, Brightness::dark);
    EXPECT_EQ(countdownColor(), WbColors::dark().text);
    EXPECT_EQ(part<QLabel>("idleTitle")->palette().color(QPalette::WindowText), WbColors::dark().text);
    seconds(50);
    EXPECT_EQ(countdownColor(), WbColors::dark().danger);
    applyTheme(*qApp, Brightness::light);
    EXPECT_EQ(countdownColor(), WbColors::light().danger);
}

TEST_F(IdleWarningHostTest, DroppedDetectorTakesTheOverlayAlong)
{
    // This detector is separate from the fixture's and has an empty change callback. It shares the
    // channel and the fake timers, so m_idle and seconds() drive it too.
    auto detector = std::make_unique<IdleDetector>(m_store, IdleDetector::ChangeCallback{},
                                                   HostCalls(kIdleChannelName, m_registry), nullptr, &m_timers);
    auto host = std::make_unique<IdleWarningHost>(detector.get(), new QWidget);
    host->resize(600, 400);
    host->show();
    Task t = startedAnHourAgo(QStringLiteral("x"));
    detector->start();
    detector->setActiveTask(t);
    m_idle = 400;
    seconds(1);
    ASSERT_TRUE(host->overlay() && host->overlay()->isVisible());
    // Destroying the detector while its warning shows also removes the overlay from the host.
    detector.reset();
    EXPECT_EQ(host->overlay(), nullptr);
}

// The line edit joins the page so it can hold the focus. For each button, closing the warning must
// give the focus back to the field, and typing into whatever holds the focus then proves it.
TEST_F(IdleWarningHostTest, ClosingTheWarningGivesTheFocusBackToTheFieldThatHadIt)
{
    auto* field = new QLineEdit(m_below->parentWidget());
    field->setObjectName(QStringLiteral("titleField"));
    m_below->parentWidget()->layout()->addWidget(field);
    field->show();
    startTask();
    for (const char* button : {"idleOkButton", "idleStopButton"}) {
        SCOPED_TRACE(button);
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(m_host->focusWidget(), field);
        // Each pass sets 600 idle seconds again, so a single tick opens a fresh warning.
        m_idle = 600;
        seconds(1);
        ASSERT_TRUE(overlayShown());
        QTest::mouseClick(part<QPushButton>(button), Qt::LeftButton);
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(m_host->focusWidget(), field);
        // The keys of the returning user reach the field.
        field->clear();
        QTest::keyClicks(m_host->focusWidget(), QStringLiteral("ok"));
        EXPECT_EQ(field->text(), QStringLiteral("ok"));
    }
}

} // namespace idle_warning_host_test
