#pragma once

#include <QWidget>

#include <vector>

namespace wb {

// Whether Tab may stop at the widget now: shown, enabled and taking the focus by Tab.
bool isTabStop(const QWidget* widget);

// The widgets under `root` (and `root` itself) where Tab may stop now, in the order of the window's focus chain
// (the order they were made in, unless someone reordered it).
std::vector<QWidget*> tabStopsIn(QWidget* root);

// Moves the keyboard focus along `stops`, given in reading order, from the stop that holds it (or the innermost
// one it lies inside): to the next one, or with `next` false to the one before, wrapping at the ends. Focus
// that is on none of them goes to the first (or the last). A screen whose parts come and go (a list that makes
// its rows as they scroll into view) reads its order anew on each key, so the order is never stale. False when
// there is no stop, and when the focus is on a control being hidden (the toolkit asks for the next stop then
// too): the caller leaves that to the toolkit's own way.
bool stepFocus(const std::vector<QWidget*>& stops, bool next);

} // namespace wb
