/*
 * Each read, write and remove first counts the call, then waits one event-loop turn through a
 * zero-length sleep, and only then checks its fail flag and touches the map. So the caller always
 * resumes later, and the counter records an attempt even when it fails. Every failure throws the
 * same exception with the no-service code.
 */
#include "support/memory_secure_store.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace wb::test {

void MemorySecureStore::fail()
{
    throw SecureStoreException(kNoServiceCode, QStringLiteral("Cannot autolaunch D-Bus without X11 $DISPLAY"));
}

namespace {

// A real key store answers through the event loop, never before the caller has gone on.
QCoro::Task<> laterTurn()
{
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
}

} // namespace

void MemorySecureStore::setUnavailable(bool unavailable)
{
    // Passing false clears all three flags, including any that were set one by one.
    failReads = failWrites = failRemoves = unavailable;
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    ++reads;
    auto turn = laterTurn();
    co_await std::move(turn);
    if (failReads)
        fail();
    // A missing key gives an empty optional, not an exception.
    const auto it = values.constFind(key);
    if (it == values.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    ++writes;
    auto turn = laterTurn();
    co_await std::move(turn);
    if (failWrites)
        fail();
    values.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    ++removes;
    auto turn = laterTurn();
    co_await std::move(turn);
    if (failRemoves)
        fail();
    values.remove(key);
}

} // namespace wb::test
