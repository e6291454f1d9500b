#pragma once

#include "models/instant.h"

#include <functional>

namespace wb {

// The one source of "now" for the store, sync, idle detection and the live timers. Tests replace it.
class Clock
{
public:
    static Instant now();

    using Source = std::function<Instant()>;
    // An empty source restores the system clock.
    static void setSource(Source source);
};

} // namespace wb
