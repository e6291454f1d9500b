/*
 * Asks one session-bus service for the idle time and turns its integer answer into seconds; the
 * endpoint names the service, method and unit, and each call is made asynchronously under the
 * timeout given at construction.
 */
#include "idle_source_dbus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <qcoro/qcorodbus.h>

namespace wb {

DBusIdleSource::Endpoint DBusIdleSource::freedesktopScreenSaver()
{
    return {QStringLiteral("screensaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("GetSessionIdleTime"),
            1.0};
}

DBusIdleSource::Endpoint DBusIdleSource::mutterIdleMonitor()
{
    return {QStringLiteral("mutter"),
            QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
            QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("GetIdletime"),
            0.001};
}

DBusIdleSource::DBusIdleSource(Endpoint endpoint, QDBusConnection connection, int timeoutMs)
    : m_endpoint(std::move(endpoint)), m_connection(std::move(connection)), m_timeoutMs(timeoutMs)
{
}

QCoro::Task<std::optional<double>> DBusIdleSource::idleSeconds()
{
    // Without a connection the chain moves on to its next source at once, with no bus traffic.
    if (!m_connection.isConnected())
        co_return std::nullopt;
    const QDBusMessage request =
        QDBusMessage::createMethodCall(m_endpoint.service, m_endpoint.path, m_endpoint.interface, m_endpoint.method);
    const double scale = m_endpoint.secondsPerUnit;
    QDBusPendingCall pending = m_connection.asyncCall(request, m_timeoutMs);
    // A timeout, an absent service or a D-Bus error arrives as a non-reply message and is taken as
    // no answer.
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    // Services differ in the integer width they answer with; anything but a non-negative integer is no answer.
    const QVariant value = reply.arguments().constFirst();
    switch (value.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // Example: Mutter answering 2500 milliseconds with a scale of 0.001 gives 2.5 seconds.
        co_return static_cast<double>(value.toULongLong()) * scale;
    case QMetaType::Int:
    case QMetaType::LongLong:
        // A negative signed value is no answer, so the chain tries the next source instead of
        // reporting negative idle time.
        if (value.toLongLong() >= 0)
            co_return static_cast<double>(value.toLongLong()) * scale;
        break;
    default:
        break;
    }
    co_return std::nullopt;
}

} // namespace wb
