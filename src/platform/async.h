#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace wb {

// Where failures of work that nobody awaits end up. The application installs its last-resort handler here;
// the default prints "Uncaught: " with the error.
using UncaughtHandler = std::function<void(std::exception_ptr)>;
void setUncaughtHandler(UncaughtHandler handler);
void reportUncaught(std::exception_ptr error);

// Lets a started task run on by itself; a failure goes to the uncaught handler instead of vanishing.
void detach(QCoro::Task<> task);

} // namespace wb
