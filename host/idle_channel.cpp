#include "idle_channel.h"

#include <QDebug>

#include <exception>

namespace wb {

namespace {

QCoro::Task<HostAnswer> answer(std::shared_ptr<IdleSourceChain> sources, HostCall call)
{
    if (call.method != kGetIdleSecondsMethod)
        co_return HostAnswer::notImplemented();
    std::optional<double> seconds;
    try {
        auto asking = sources->idleSeconds();
        seconds = co_await asking;
    } catch (const std::exception& e) {
        qWarning().noquote() << "idle source failed:" << e.what();
    }
    // A source that has stopped answering leaves the machine looking active rather than failing the caller.
    co_return HostAnswer::success(seconds.value_or(0.0));
}

} // namespace

HostCallHandler IdleChannel::handler(std::shared_ptr<IdleSourceChain> sources)
{
    // Not a coroutine lambda: the call's coroutine owns its own reference, whatever happens to this function
    // object while it runs.
    return [sources = std::move(sources)](HostCall call) { return answer(sources, std::move(call)); };
}

QCoro::Task<bool> IdleChannel::open(HostCallRegistry& registry, std::shared_ptr<IdleSourceChain> sources)
{
    auto probing = sources->probe();
    const bool answers = co_await probing;
    if (answers) {
        qDebug().noquote() << "idle time from" << sources->activeName();
        registry.setHandler(kIdleChannelName, handler(std::move(sources)));
    } else {
        qDebug().noquote() << "no idle time source answers; the machine counts as always active";
        registry.setHandler(kIdleChannelName, {});
    }
    co_return answers;
}

} // namespace wb
