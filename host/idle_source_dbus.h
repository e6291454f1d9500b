#pragma once

#include "idle_source.h"

#include <QDBusConnection>

namespace wb {

// Idle time from a desktop service on the session bus. The call is asynchronous with a short timeout, so a
// service that hangs never stalls the interface.
class DBusIdleSource : public IdleSource
{
public:
    struct Endpoint
    {
        QString name;
        QString service;
        QString path;
        QString interface;
        QString method;
        // What one unit of the answer is worth in seconds.
        double secondsPerUnit = 1.0;
    };

    // org.freedesktop.ScreenSaver GetSessionIdleTime: whole seconds.
    static Endpoint freedesktopScreenSaver();
    // org.gnome.Mutter.IdleMonitor GetIdletime on the core monitor: milliseconds.
    static Endpoint mutterIdleMonitor();

    static constexpr int kCallTimeoutMs = 500;

    DBusIdleSource(Endpoint endpoint, QDBusConnection connection = QDBusConnection::sessionBus(),
                   int timeoutMs = kCallTimeoutMs);

    QString name() const override { return m_endpoint.name; }
    QCoro::Task<std::optional<double>> idleSeconds() override;

private:
    Endpoint m_endpoint;
    QDBusConnection m_connection;
    int m_timeoutMs;
};

} // namespace wb
