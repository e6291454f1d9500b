/*
 * Sends failures of coroutine work that nobody awaits to one replaceable handler, which by default
 * prints the error with a stack trace. detach wraps a task in guard, whose catch passes any
 * exception to reportUncaught. NextTurn resumes its waiting coroutine from a zero-delay timer on
 * the application object.
 */
#include "platform/async.h"

#include "models/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QTimer>

#include <execinfo.h>

#include <cstdlib>

namespace wb {
namespace {

QString stackTrace()
{
    void* frames[64];
    // At most 64 frames are captured, so deeper stacks are cut off at that depth.
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return QString();
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QString::fromLocal8Bit(symbols[i]));
    // backtrace_symbols returns a single malloc'd block, so one free releases every string in it.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

UncaughtHandler& handler()
{
    static UncaughtHandler h;
    return h;
}

QCoro::Task<> guard(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
        reportUncaught(std::current_exception());
    }
}

} // namespace

void setUncaughtHandler(UncaughtHandler h)
{
    handler() = std::move(h);
}

void reportUncaught(std::exception_ptr error)
{
    if (handler()) {
        // An installed handler replaces the printed report entirely; printUncaught runs only when
        // no handler is set.
        handler()(error);
        return;
    }
    printUncaught(error);
}

void printUncaught(std::exception_ptr error)
{
    qWarning().noquote() << (QStringLiteral("Uncaught: ") + exceptionText(error) + QLatin1Char('\n') + stackTrace());
}

void detach(QCoro::Task<> task)
{
    auto running = guard(std::move(task));
    (void)running;
}

void NextTurn::await_suspend(std::coroutine_handle<> waiter) const
{
    QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
}

} // namespace wb
