/*
 * Implements the window controller and screen geometry on Qt widgets and screens. Every window
 * call goes through window(), which throws once the guarded widget is gone, and then reads or
 * edits the widget's window state. State changes set or clear one flag of windowState() and keep
 * the rest. The two coroutines finish at once, after checking the widget or creating its native
 * window. Screen geometry copies each QScreen's full and available rectangles into a DisplayInfo.
 */
#include "app/qt_window_controller.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace wb {

namespace {

DisplayInfo infoOf(const QScreen* screen)
{
    return {screen->geometry(), screen->availableGeometry()};
}

} // namespace

QtWindowController::QtWindowController(QWidget* window) : m_window(window) {}

QWidget& QtWindowController::window()
{
    // m_window is a QPointer, so it reads null once the widget is destroyed; every other window
    // method reaches the widget only through here.
    if (!m_window)
        throw std::runtime_error("the main window is gone");
    return *m_window;
}

QCoro::Task<> QtWindowController::ensureInitialized()
{
    // Called only for its check: the task fails with the runtime_error when the window is gone.
    window();
    co_return;
}

QCoro::Task<> QtWindowController::waitUntilReadyToShow()
{
    // Creating the native window is all a widget needs before it can be placed and shown.
    window().winId();
    co_return;
}

bool QtWindowController::isFullScreen()
{
    return window().isFullScreen();
}

void QtWindowController::setFullScreen(bool on)
{
    QWidget& w = window();
    // Only the full-screen bit changes, so a maximized bit set alongside it is kept when full
    // screen is left.
    w.setWindowState(on ? (w.windowState() | Qt::WindowFullScreen) : (w.windowState() & ~Qt::WindowFullScreen));
}

bool QtWindowController::isMaximized()
{
    return window().isMaximized();
}

void QtWindowController::unmaximize()
{
    QWidget& w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
}

bool QtWindowController::isMinimized()
{
    return window().isMinimized();
}

void QtWindowController::restore()
{
    QWidget& w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
}

QSize QtWindowController::size()
{
    return window().size();
}

void QtWindowController::setSize(QSize size)
{
    window().resize(size);
}

void QtWindowController::setPosition(QPoint topLeft)
{
    window().move(topLeft);
}

void QtWindowController::setMinimumSize(QSize size)
{
    window().setMinimumSize(size);
}

void QtWindowController::setTitle(const QString& title)
{
    window().setWindowTitle(title);
}

void QtWindowController::show()
{
    QWidget& w = window();
    // Clearing the minimized bit first lets show() bring the window back up rather than leaving it
    // minimized.
    if (w.isMinimized())
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
    w.raise();
    w.activateWindow();
}

void QtWindowController::focus()
{
    QWidget& w = window();
    w.activateWindow();
    w.setFocus(Qt::ActiveWindowFocusReason);
}

void QtWindowController::setAlwaysOnTop(bool on)
{
    QWidget& w = window();
    // Returns before touching the flag when it already matches, so an unchanged request never
    // hides and reshows the window.
    if (w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window flag hides the window; unpinning must not, so a visible window is shown again.
    const bool visible = w.isVisible();
    w.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible)
        w.show();
}

QList<DisplayInfo> QtScreenGeometry::displays() const
{
    QList<DisplayInfo> out;
    // One entry per screen in the order Qt lists them; empty when Qt reports no screens.
    for (const QScreen* screen : QGuiApplication::screens())
        out << infoOf(screen);
    return out;
}

std::optional<DisplayInfo> QtScreenGeometry::primaryDisplay() const
{
    // primaryScreen() can be null, which gives nullopt rather than a dereference.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return infoOf(screen);
    return std::nullopt;
}

QPoint QtScreenGeometry::pointerPosition() const
{
    return QCursor::pos();
}

} // namespace wb
