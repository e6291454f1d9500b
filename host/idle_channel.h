#pragma once

#include "idle_source.h"

#include "platform/host_calls.h"

#include <memory>

namespace wb {

// The host's end of the "hourloom/idle" channel: "getIdleSeconds" answers the session's idle seconds as a real
// number, every other method is not implemented, and no call is ever answered with an error.
class IdleChannel
{
public:
    static HostCallHandler handler(std::shared_ptr<IdleSourceChain> sources);

    // Opens the channel when one of the sources answers; otherwise leaves it without a handler, so the library
    // takes the machine as always active. Returns whether the channel has a handler now.
    static QCoro::Task<bool> open(HostCallRegistry& registry, std::shared_ptr<IdleSourceChain> sources);
};

} // namespace wb
