#include "platform/async.h"

#include <QDebug>

namespace wb {
namespace {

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
        handler()(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Uncaught: " << QString::fromUtf8(e.what());
    } catch (...) {
        qWarning().noquote() << "Uncaught: unknown error";
    }
}

void detach(QCoro::Task<> task)
{
    auto running = guard(std::move(task));
    (void)running;
}

} // namespace wb
