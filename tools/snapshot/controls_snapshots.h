#pragma once

namespace wb::snapshot {

// The shared small controls and the language and theme switcher, in their states.
void registerControlSnapshots();

} // namespace wb::snapshot
