#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>

namespace wb {

// Where failures of work that nobody awaits end up. The application installs its last-resort handler here;
// the default is printUncaught.
using UncaughtHandler = std::function<void(std::exception_ptr)>;
void setUncaughtHandler(UncaughtHandler handler);
void reportUncaught(std::exception_ptr error);

// The last-resort report on the debug console: "Uncaught: ", the error's text, a line break and the stack
// trace. The trace is the one at the moment of reporting: a coroutine's failure has already unwound to its
// detach point by then, so it shows where the work was let go.
void printUncaught(std::exception_ptr error);

// Lets a started task run on by itself; a failure goes to the uncaught handler instead of vanishing.
void detach(QCoro::Task<> task);

// Hands the event loop one turn (`co_await NextTurn{};`), so long work runs in slices between the window's own
// events.
struct NextTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) const;
    void await_resume() const noexcept {}
};

} // namespace wb
