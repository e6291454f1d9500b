#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace wb {

// One call on a named channel between the library and the host program.
struct MethodCall
{
    QString method;
    QVariant arguments;
};

// What the host's handler answers: a value, an error, or that it does not know the method.
class MethodResult
{
public:
    enum class Kind
    {
        success,
        error,
        notImplemented
    };

    static MethodResult success(QVariant value = {});
    static MethodResult error(QString code, QString message = {}, QVariant details = {});
    static MethodResult notImplemented();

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
class MissingPluginException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The host's handler answered with an error.
class PlatformException : public std::runtime_error
{
public:
    PlatformException(QString code, QString message, QVariant details = {});
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

using MethodCallHandler = std::function<QCoro::Task<MethodResult>(MethodCall call)>;

// The host's handlers by channel name. The host registers its handlers here before the library makes its
// first call; everything runs on the interface thread.
class MethodChannelRegistry
{
public:
    // The registry the host program and the library share.
    static MethodChannelRegistry& instance();

    // Replaces the channel's handler; an empty handler removes it.
    void setHandler(const QString& channel, MethodCallHandler handler);
    bool hasHandler(const QString& channel) const;
    MethodCallHandler handler(const QString& channel) const;

private:
    QHash<QString, MethodCallHandler> m_handlers;
};

// The library's end of a named channel to the host.
class MethodChannel
{
public:
    explicit MethodChannel(QString name, MethodChannelRegistry& registry = MethodChannelRegistry::instance());

    const QString& name() const { return m_name; }

    // The handler's answer. Throws MissingPluginException when nobody answers the method, PlatformException
    // for an error answer, and whatever the handler itself throws.
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QString m_name;
    MethodChannelRegistry* m_registry;
};

inline const QString kIdleChannelName = QStringLiteral("hourloom/idle");
inline const QString kGetIdleSecondsMethod = QStringLiteral("getIdleSeconds");

} // namespace wb
