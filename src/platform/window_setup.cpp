/*
 * Prepares and places the main window. initWindow awaits the controller's initialisation, then
 * starts readyToShow without awaiting it. readyToShow waits for the native window, leaves
 * full-screen, maximised and minimised states, sizes the window and centres it on the display
 * under the pointer, then sets the minimum size and title and shows it. A failure after
 * initialisation goes to the given handler, or to reportUncaught when none is given.
 */
#include "platform/window_setup.h"

#include "platform/async.h"

#include <algorithm>

namespace wb {

namespace {

void showAndFocus(WindowController& window)
{
    window.show();
    window.focus();
}

QCoro::Task<> readyToShow(WindowController& window, const ScreenGeometry& screens, WindowErrorHandler onError)
{
    try {
        auto ready = window.waitUntilReadyToShow();
        co_await std::move(ready);
        if (window.isFullScreen())
            window.setFullScreen(false);
        if (window.isMaximized())
            window.unmaximize();
        if (window.isMinimized())
            window.restore();
        window.setSize(kMainWindowSize);
        // With no display at all (none under the pointer and no primary), the window keeps
        // whatever position the system gives it.
        if (const auto display = displayUnderPointer(screens))
            window.setPosition(centredTopLeft(window.size(), *display));
        window.setMinimumSize(kMainWindowMinimumSize);
        window.setTitle(QStringLiteral("Workbloom"));
        showAndFocus(window);
    } catch (...) {
        (onError ? onError : reportUncaught)(std::current_exception());
    }
}

} // namespace

std::optional<DisplayInfo> displayUnderPointer(const ScreenGeometry& screens)
{
    const QPoint pointer = screens.pointerPosition();
    const QList<DisplayInfo> all = screens.displays();
    const auto hit =
        std::find_if(all.begin(), all.end(), [&](const DisplayInfo& d) { return d.geometry.contains(pointer); });
    if (hit != all.end())
        return *hit;
    return screens.primaryDisplay();
}

QPoint centredTopLeft(QSize window, const DisplayInfo& display)
{
    const QRect area = display.visibleArea.isEmpty() ? display.geometry : display.visibleArea;
    // Example: a 1280 x 820 window in a 1024 x 768 visible area at (0, 25) gives x = (1024 - 1280)
    // / 2 = -128 and y = 25 + (768 - 820) / 2 = -1; both are raised to the area's corner (0, 25).
    const int x = area.left() + (area.width() - window.width()) / 2;
    const int y = area.top() + (area.height() - window.height()) / 2;
    return {std::max(x, area.left()), std::max(y, area.top())};
}

QCoro::Task<> initWindow(WindowController& window, const ScreenGeometry& screens, WindowErrorHandler onError)
{
    auto initialising = window.ensureInitialized();
    co_await std::move(initialising);
    // Deliberately not awaited: start-up goes on while the window is prepared. A QCoro task keeps running
    // after its handle is dropped.
    auto preparing = readyToShow(window, screens, std::move(onError));
}

QCoro::Task<> bringToFront(WindowController& window, bool pin)
{
    window.setAlwaysOnTop(pin);
    if (pin)
        showAndFocus(window);
    co_return;
}

} // namespace wb
