#pragma once

#include <QByteArray>
#include <QString>

namespace wb {

// Whether the session bus can be found without starting one: an address is given (and is neither "autolaunch:"
// nor "disabled:"), or
// the user's bus socket exists in the runtime folder. Without either, the D-Bus libraries would launch a bus
// daemon of their own (and, for the key store, a key ring) that outlive the program; whoever would use the bus
// does without it instead.
bool sessionBusFoundWithoutLaunch(const QByteArray& busAddress, const QString& runtimeDir);
// The same for this process's environment (DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR).
bool sessionBusFoundWithoutLaunch();
// Where none is found, gives DBUS_SESSION_BUS_ADDRESS an address that no D-Bus library connects to or launches
// from, so that every user of the bus in this process (Qt's accessibility and theme, the idle sources, the key
// store) finds none instead of launching one. Call before any thread starts: it changes the environment.
void neverLaunchASessionBus();

} // namespace wb
