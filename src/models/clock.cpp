/*
 * Gives "now" from a replaceable source, or else from the system clock in microseconds since the
 * Unix epoch.
 */
#include "models/clock.h"

#include <chrono>

namespace wb {
namespace {
Clock::Source& source()
{
    static Clock::Source s;
    return s;
}
} // namespace

Instant Clock::now()
{
    // An empty std::function tests false, so a cleared source falls through.
    if (const auto& s = source())
        return s();
    const auto us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
    return Instant::fromMicros(us.count());
}

void Clock::setSource(Source s)
{
    source() = std::move(s);
}

} // namespace wb
