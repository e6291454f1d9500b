/*
 * Reads the session's idle time from the X screensaver extension over the running Qt application's
 * own display connection, answering none off the xcb platform, without the extension, or when the
 * query fails.
 */
#include "idle_source_xss.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace wb {

namespace {

Display* qtDisplay()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    // Without a QGuiApplication there is no native interface to ask, so no display is used.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

std::optional<double> queryIdleSeconds()
{
    Display* display = qtDisplay();
    if (!display)
        return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = static_cast<double>(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

} // namespace

QCoro::Task<std::optional<double>> XssIdleSource::idleSeconds()
{
    // A round trip to the local X server: short enough to make synchronously.
    co_return queryIdleSeconds();
}

} // namespace wb
