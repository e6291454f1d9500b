#pragma once

namespace wb {

// Puts the native services the library calls in place, in their fixed order, before the library starts.
void registerNativeServices();

} // namespace wb
