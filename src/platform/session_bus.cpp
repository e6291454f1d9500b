/*
 * Decides whether a D-Bus session bus can be found without starting one. When none can, it points
 * this process at an address no bus library connects to.
 */
#include "platform/session_bus.h"

#include <QFileInfo>

namespace wb {

namespace {

// Not a transport of any D-Bus library: connecting to it fails at once.
constexpr char kNoBus[] = "disabled:";

} // namespace

bool sessionBusFoundWithoutLaunch(const QByteArray& busAddress, const QString& runtimeDir)
{
    const QByteArray address = busAddress.trimmed();
    if (!address.isEmpty())
        return !address.startsWith("autolaunch:") && !address.startsWith(kNoBus);
    if (runtimeDir.isEmpty())
        return false;
    const QFileInfo bus(runtimeDir + QStringLiteral("/bus"));
    // The path must exist but be neither a folder nor a regular file, as a listening socket would
    // be.
    return bus.exists() && !bus.isDir() && !bus.isFile();
}

bool sessionBusFoundWithoutLaunch()
{
    return sessionBusFoundWithoutLaunch(qgetenv("DBUS_SESSION_BUS_ADDRESS"),
                                        QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR")));
}

void neverLaunchASessionBus()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!sessionBusFoundWithoutLaunch())
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(kNoBus));
#endif
}

} // namespace wb
