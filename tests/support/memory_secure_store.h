#pragma once

#include "state/secure_store.h"

#include <QMap>
#include <QString>

namespace wb::test {

// A key store in memory. It can be told to fail like a desktop without a Secret Service, per operation.
class MemorySecureStore final : public SecureStore
{
public:
    // The code and message qtkeychain gives when no session bus can be reached.
    static constexpr int kNoServiceCode = 7;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // What is stored, as a test sees it.
    QMap<QString, QString> values;

    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    // All three at once: no key store on this desktop.
    void setUnavailable(bool unavailable);

    int reads = 0;
    int writes = 0;
    int removes = 0;

private:
    [[noreturn]] static void fail();
};

} // namespace wb::test
