#include "idle_source_mac.h"

#include <CoreGraphics/CoreGraphics.h>

namespace wb {

QCoro::Task<std::optional<double>> MacIdleSource::idleSeconds()
{
    // kCGAnyInputEventType: every keyboard, mouse and other input event counts.
    co_return CGEventSourceSecondsSinceLastEventType(kCGEventSourceStateCombinedSessionState, kCGAnyInputEventType);
}

IdleSourceList platformIdleSources()
{
    IdleSourceList sources;
    sources.push_back(std::make_unique<MacIdleSource>());
    return sources;
}

} // namespace wb
