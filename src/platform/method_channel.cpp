/*
 * Passes method calls from the library to handlers the host registers by channel name, and maps
 * each MethodResult to a returned value or an exception. MethodChannelRegistry holds the handlers.
 * MethodChannel::invokeMethod fetches its channel's handler on every call, so a handler set or
 * removed later takes effect from the next call on.
 */
#include "platform/method_channel.h"

namespace wb {

MethodResult MethodResult::success(QVariant value)
{
    MethodResult r;
    r.m_kind = Kind::success;
    r.m_value = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, QVariant details)
{
    MethodResult r;
    r.m_kind = Kind::error;
    r.m_code = std::move(code);
    r.m_message = std::move(message);
    // The details go in the same field as a success value, and errorDetails returns that field.
    r.m_value = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented()
{
    MethodResult r;
    r.m_kind = Kind::notImplemented;
    return r;
}

namespace {
std::string platformWhat(const QString& code, const QString& message)
{
    // For example, code "busy" and message "try later" yield "PlatformException(busy, try later)";
    // without a message the comma part is left out.
    QString text = QStringLiteral("PlatformException(") + code;
    if (!message.isEmpty())
        text += QStringLiteral(", ") + message;
    text += QLatin1Char(')');
    return text.toStdString();
}

std::string missingWhat(const QString& method, const QString& channel)
{
    const QString text =
        QStringLiteral("No implementation found for method ") + method + QStringLiteral(" on channel ") + channel;
    return text.toStdString();
}
} // namespace

PlatformException::PlatformException(QString code, QString message, QVariant details)
    : std::runtime_error(platformWhat(code, message)), m_code(std::move(code)), m_message(std::move(message)),
      m_details(std::move(details))
{
}

MethodChannelRegistry& MethodChannelRegistry::instance()
{
    static MethodChannelRegistry registry;
    return registry;
}

void MethodChannelRegistry::setHandler(const QString& channel, MethodCallHandler handler)
{
    // Passing an empty std::function removes the channel, so hasHandler then reports false for it.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool MethodChannelRegistry::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

MethodCallHandler MethodChannelRegistry::handler(const QString& channel) const
{
    return m_handlers.value(channel);
}

MethodChannel::MethodChannel(QString name, MethodChannelRegistry& registry)
    : m_name(std::move(name)), m_registry(&registry)
{
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Copies: the channel object may go while the host is still answering.
    const QString channel = m_name;
    // The handler is held as a copy in the coroutine frame, so replacing the registry entry during
    // the await does not affect this call.
    const MethodCallHandler handler = m_registry->handler(channel);
    if (!handler)
        throw MissingPluginException(missingWhat(method, channel));
    auto answering = handler(MethodCall{method, std::move(arguments)});
    const MethodResult result = co_await answering;
    switch (result.kind()) {
    case MethodResult::Kind::success:
        co_return result.value();
    case MethodResult::Kind::error:
        throw PlatformException(result.errorCode(), result.errorMessage(), result.errorDetails());
    case MethodResult::Kind::notImplemented:
        break;
    }
    // Reached for a notImplemented answer, which is treated the same as a channel with no handler.
    throw MissingPluginException(missingWhat(method, channel));
}

} // namespace wb
