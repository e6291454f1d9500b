/*
 * Runs the window controller against a real QMainWindow. initWindow must turn a maximised window
 * into a shown, centred 1280×820 window with a 900×600 minimum and the app title. bringToFront
 * toggles the stays-on-top flag while the window stays visible, and a controller whose window was
 * deleted fails with runtime_error.
 */
#include "platform/window_setup.h"
#include "support/coro.h"
#include "app/qt_window_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

#include <gtest/gtest.h>

using namespace wb;
using wb::test::await;

namespace qt_window_controller_test {

TEST(QtWindowControllerTest, PreparesARealWindow)
{
    QMainWindow main;
    main.setWindowState(Qt::WindowMaximized);
    QtWindowController controller(&main);
    QtScreenGeometry screens;
    await(initWindow(controller, screens));
    // Lets queued show and geometry events settle before the window is inspected.
    QCoreApplication::processEvents();

    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(main.isMaximized());
    EXPECT_EQ(main.size(), QSize(1280, 820));
    EXPECT_EQ(main.minimumSize(), QSize(900, 600));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Workbloom"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The same available area is given for both members of the pair, so the expected point is
    // centred on the primary screen.
    const QPoint expected = centredTopLeft(QSize(1280, 820), {area, area});
    EXPECT_EQ(main.pos(), expected);

    // The window cannot be shrunk below its minimum.
    main.resize(400, 300);
    EXPECT_EQ(main.size(), QSize(900, 600));
}

TEST(QtWindowControllerTest, PinningKeepsTheWindowShown)
{
    QMainWindow main;
    QtWindowController controller(&main);
    main.show();
    // In Qt, changing a shown widget's window flags hides it, so visibility is checked after each
    // switch.
    await(bringToFront(controller, true));
    EXPECT_TRUE(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(main.isVisible());
    await(bringToFront(controller, false));
    EXPECT_FALSE(main.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(main.isVisible());
}

TEST(QtWindowControllerTest, AGoneWindowFails)
{
    auto* main = new QMainWindow;
    QtWindowController controller(main);
    delete main;
    // Both the initialisation and the pin must notice that the window is gone and throw, rather
    // than touch it.
    EXPECT_THROW(await(controller.ensureInitialized()), std::runtime_error);
    EXPECT_THROW(await(bringToFront(controller, true)), std::runtime_error);
}

} // namespace qt_window_controller_test
