#pragma once

class QWidget;

namespace wb {

// A drop-down (or any control that turns the wheel into a change of value) inside a scrolling page only takes the
// wheel while it has the keyboard focus; otherwise the wheel scrolls the page, as the pointer passing over it
// must not change what the user chose.
void keepWheelForFocused(QWidget* control);

} // namespace wb
