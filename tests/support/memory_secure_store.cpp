#include "support/memory_secure_store.h"

namespace wb::test {

void MemorySecureStore::fail()
{
    throw SecureStoreException(kNoServiceCode, QStringLiteral("Cannot autolaunch D-Bus without X11 $DISPLAY"));
}

void MemorySecureStore::setUnavailable(bool unavailable)
{
    failReads = failWrites = failRemoves = unavailable;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    ++reads;
    if (failReads)
        fail();
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    ++writes;
    if (failWrites)
        fail();
    values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    ++removes;
    if (failRemoves)
        fail();
    values.remove(key);
    co_return;
}

} // namespace wb::test
