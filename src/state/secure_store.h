#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace wb {

// A failure of the system's key store. `code` is the backend's own error number (for qtkeychain its
// QKeychain::Error); the message never holds a stored value.
class SecureStoreException : public std::exception
{
public:
    SecureStoreException(int code_, QString message_)
        : code(code_), message(std::move(message_)),
          m_what("SecureStoreException(" + std::to_string(code_) + "): " + message.toStdString())
    {
    }

    int code = 0;
    QString message;

    const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

// The system's store for secrets: one text value per key. Every operation completes on the event loop and
// fails with SecureStoreException.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    // The stored value, or none when the key holds nothing.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The desktop's key store through qtkeychain (the Secret Service on Linux, the Keychain on macOS). Values
// never fall back to a plain file when no key store is reachable: the operation fails instead. On Linux it is
// missing when no session bus is found without launching one (platform/session_bus.h).
class KeychainSecureStore final : public SecureStore
{
public:
    static constexpr const char* kServiceName = "Workbloom";

    explicit KeychainSecureStore(QString service = QString::fromLatin1(kServiceName));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace wb
