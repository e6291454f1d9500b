#pragma once

#include <QWidget>

#include <functional>

namespace wb {

// Gives the keyboard to a page's first field the first time the page shows with `target` naming one (null while
// there is nothing to type in yet, such as a form already sent). After that the page leaves the focus where the
// user put it, however often it shows again.
void focusOnFirstShow(QWidget* page, std::function<QWidget*()> target);

} // namespace wb
