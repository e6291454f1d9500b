#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace wb {

// One call on a named channel between the library and the host program.
struct HostCall
{
    QString method;
    QVariant arguments;
};

// What the host's handler answers: a value, an error, or that it does not know the method.
class HostAnswer
{
public:
    enum class Kind
    {
        success,
        error,
        notImplemented
    };

    static HostAnswer success(QVariant value = {});
    static HostAnswer error(QString code, QString message = {}, QVariant details = {});
    static HostAnswer notImplemented();

    Kind kind() const { return m_kind; }
    const QVariant& value() const { return m_value; }
    const QString& errorCode() const { return m_code; }
    const QString& errorMessage() const { return m_message; }
    const QVariant& errorDetails() const { return m_value; }

private:
    Kind m_kind = Kind::success;
    QVariant m_value; // the answer, or the error's details
    QString m_code;
    QString m_message;
};

// Nobody on the host's side answers: no handler for the channel, or the handler does not know the method.
class HostCallUnanswered : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The host's handler answered with an error.
class HostCallFailed : public std::runtime_error
{
public:
    HostCallFailed(QString code, QString message, QVariant details = {});
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

using HostCallHandler = std::function<QCoro::Task<HostAnswer>(HostCall call)>;

// The host's handlers by channel name. The host registers its handlers here before the library makes its
// first call; everything runs on the interface thread.
class HostCallRegistry
{
public:
    // The registry the host program and the library share.
    static HostCallRegistry& instance();

    // Replaces the channel's handler; an empty handler removes it.
    void setHandler(const QString& channel, HostCallHandler handler);
    bool hasHandler(const QString& channel) const;
    HostCallHandler handler(const QString& channel) const;

private:
    QHash<QString, HostCallHandler> m_handlers;
};

// The library's end of a named channel to the host.
class HostCalls
{
public:
    explicit HostCalls(QString name, HostCallRegistry& registry = HostCallRegistry::instance());

    const QString& name() const { return m_name; }

    // The handler's answer. Throws HostCallUnanswered when nobody answers the method, HostCallFailed for an
    // error answer, and whatever the handler itself throws.
    QCoro::Task<QVariant> ask(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
    HostCallRegistry* m_registry;
};

inline const QString kIdleChannelName = QStringLiteral("hourloom/idle");
inline const QString kGetIdleSecondsMethod = QStringLiteral("getIdleSeconds");

} // namespace wb
