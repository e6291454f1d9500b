#pragma once

#include <QAccessible>

class QWidget;

namespace wb {

// What a screen reader is told beyond the toolkit's own reading, installed once for the application (calling it
// again does nothing): widgets given a role by setAccessibleRole are read with it, and a drop-down is named like
// any other field, by its accessible name or else the label whose buddy it is, its choice being its value. (On
// this platform the toolkit names a drop-down by its current choice, so a screen reader hears "Без клиента" where
// the field is "Клиент".) A tab of a tab bar is focused only while its bar holds the keyboard focus and it is the
// current tab (the toolkit calls the current tab focused wherever the focus is).
void installAccessibleReadings();

// Gives a custom-painted widget the role a screen reader should announce (a dialog, a button) in place of the
// plain grouping a bare widget gets. Call it before the widget is first read (in its constructor): the reading
// is cached per widget. The name stays the widget's accessible name.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

} // namespace wb
