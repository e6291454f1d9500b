#include "idle_source.h"
#include "idle_source_dbus.h"

#include <QGuiApplication>

#if defined(WB_HAVE_XSS)
#include "idle_source_xss.h"
#endif

namespace wb {

IdleSourceList platformIdleSources()
{
    // The desktop's own services first: they also see input under Wayland, where the X server (if any) only
    // sees the input of X clients.
    IdleSourceList sources;
    sources.push_back(std::make_unique<DBusIdleSource>(DBusIdleSource::freedesktopScreenSaver()));
    sources.push_back(std::make_unique<DBusIdleSource>(DBusIdleSource::mutterIdleMonitor()));
#if defined(WB_HAVE_XSS)
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        sources.push_back(std::make_unique<XssIdleSource>());
#endif
    return sources;
}

} // namespace wb
