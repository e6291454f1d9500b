#pragma once

#include <QWidget>

namespace wb {

// The dynamic property that marks a widget as the body of a screen or dialog: the place the keyboard focus
// rests on while none of its controls may hold it. The shell sets it on every route page and dialog card.
inline constexpr const char* kFocusBodyProperty = "wbFocusBody";

// The nearest body around `widget` (the window when there is none).
QWidget* focusBodyOf(QWidget* widget);

// Enables or disables a control (a button that is busy while its request runs). Qt hands the focus of a
// control it disables on to the next control in the chain, which may be a destructive one or sit far down a
// scrolling page; here the focus rests on the body instead, and comes back to the control once it is enabled
// again, unless the user has put it elsewhere meanwhile.
void setControlEnabled(QWidget* control, bool enabled);

// Shows or hides a control the same way: the focus of a control that hides itself (a "remove" button whose
// work is done) rests on the body, not on whatever control follows it.
void setControlVisible(QWidget* control, bool visible);

// The first control of `area` (itself or inside it) that Tab stops at, in the window's focus order, passing over
// the areas that scroll controls; null when it has none.
QWidget* firstTabStopIn(QWidget* area);
// The first control after `widget` and everything inside it that Tab stops at, within the same body; null when
// the body has none. Where the keys go when a control and what it holds give way to what follows it.
QWidget* nextTabStopAfter(QWidget* widget);

} // namespace wb
