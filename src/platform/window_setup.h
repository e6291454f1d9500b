#pragma once

#include "platform/window_controller.h"

#include <exception>
#include <functional>
#include <optional>

namespace wb {

inline constexpr QSize kMainWindowSize{1280, 820};
inline constexpr QSize kMainWindowMinimumSize{900, 600};

// Receives a failure of the background part of initWindow (the entry point passes its last-resort hook).
using WindowErrorHandler = std::function<void(std::exception_ptr)>;

// The display whose rectangle holds the pointer (the first one listed wins), else the primary display.
std::optional<DisplayInfo> displayUnderPointer(const ScreenGeometry& screens);

// The top-left corner that centres a window of this size in the display's visible area. A window larger
// than the area is kept from starting above or left of it, so its title bar stays reachable.
QPoint centredTopLeft(QSize window, const DisplayInfo& display);

// Awaits the controller's initialisation, then starts preparing the window (normal state, 1280 x 820 centred
// on the display under the pointer, minimum 900 x 600, title "Workbloom", shown and focused) and returns
// without waiting for that. Both objects must outlive the preparation. A failure of the initialisation
// propagates; a later one goes to onError (by default printed as uncaught).
QCoro::Task<> initWindow(WindowController& window, const ScreenGeometry& screens, WindowErrorHandler onError = {});

// Pins the window above all others and brings it forward, or only unpins it.
QCoro::Task<> bringToFront(WindowController& window, bool pin);

} // namespace wb
