/*
 * Carries calls from the library to handlers the host registers under channel names, and turns
 * their answers into values or exceptions. HostCallRegistry maps channel names to handlers.
 * HostCalls::ask looks up its channel's handler at call time and awaits the HostAnswer it
 * produces. It then returns the value or throws HostCallFailed or HostCallUnanswered.
 */
#include "platform/host_calls.h"

namespace wb {

HostAnswer HostAnswer::success(QVariant value)
{
    HostAnswer r;
    r.m_kind = Kind::success;
    r.m_value = std::move(value);
    return r;
}

HostAnswer HostAnswer::error(QString code, QString message, QVariant details)
{
    HostAnswer r;
    r.m_kind = Kind::error;
    r.m_code = std::move(code);
    r.m_message = std::move(message);
    // The error's details are kept in the same slot as a success value, which errorDetails reads
    // back.
    r.m_value = std::move(details);
    return r;
}

HostAnswer HostAnswer::notImplemented()
{
    HostAnswer r;
    r.m_kind = Kind::notImplemented;
    return r;
}

namespace {
std::string failedWhat(const QString& code, const QString& message)
{
    // For example, code "denied" with message "no access" gives "PlatformException(denied, no
    // access)"; an empty message gives "PlatformException(denied)".
    QString text = QStringLiteral("PlatformException(") + code;
    if (!message.isEmpty())
        text += QStringLiteral(", ") + message;
    text += QLatin1Char(')');
    return text.toStdString();
}

std::string unansweredWhat(const QString& method, const QString& channel)
{
    const QString text =
        QStringLiteral("No implementation found for method ") + method + QStringLiteral(" on channel ") + channel;
    return text.toStdString();
}
} // namespace

HostCallFailed::HostCallFailed(QString code, QString message, QVariant details)
    : std::runtime_error(failedWhat(code, message)), m_code(std::move(code)), m_message(std::move(message)),
      m_details(std::move(details))
{
}

HostCallRegistry& HostCallRegistry::instance()
{
    static HostCallRegistry registry;
    return registry;
}

void HostCallRegistry::setHandler(const QString& channel, HostCallHandler handler)
{
    // The hash holds one entry per channel name, so inserting under an existing name replaces that
    // channel's handler.
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool HostCallRegistry::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

HostCallHandler HostCallRegistry::handler(const QString& channel) const
{
    // A channel without an entry yields an empty function, which ask treats as unanswered.
    return m_handlers.value(channel);
}

HostCalls::HostCalls(QString name, HostCallRegistry& registry) : m_name(std::move(name)), m_registry(&registry) {}

QCoro::Task<QVariant> HostCalls::ask(QString method, QVariant arguments) const
{
    // Copies: the channel object may go while the host is still answering.
    const QString channel = m_name;
    const HostCallHandler handler = m_registry->handler(channel);
    // The throw happens inside the coroutine, so the caller receives it when awaiting the task,
    // not when calling ask.
    if (!handler)
        throw HostCallUnanswered(unansweredWhat(method, channel));
    auto answering = handler(HostCall{method, std::move(arguments)});
    const HostAnswer result = co_await answering;
    switch (result.kind()) {
    case HostAnswer::Kind::success:
        co_return result.value();
    case HostAnswer::Kind::error:
        throw HostCallFailed(result.errorCode(), result.errorMessage(), result.errorDetails());
    case HostAnswer::Kind::notImplemented:
        // An unknown method leaves the switch and ends in the same unanswered exception as a
        // missing handler.
        break;
    }
    throw HostCallUnanswered(unansweredWhat(method, channel));
}

} // namespace wb
