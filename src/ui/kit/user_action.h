#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <utility>

namespace wb {

class SyncEngine;

// Runs a change the user asked for: waits for its Store write, then for SyncEngine::push(). When either fails
// the rest is skipped, the error's text (errorText) appears in the window's message bar and the error goes on
// to the last-resort handler's log. Answers whether everything succeeded.
//
// The engine is a reference into the application scope, which outlives every screen: the screen that started
// the action may be gone before the write completes.
QCoro::Task<bool> runUserAction(SyncEngine& engine, QCoro::Task<> write);

template <typename T> QCoro::Task<bool> runUserAction(SyncEngine& engine, QCoro::Task<T> write)
{
    struct Local
    {
        static QCoro::Task<> discard(QCoro::Task<T> task) { co_await task; }
    };
    return runUserAction(engine, Local::discard(std::move(write)));
}

// What a failed user action does with its error: the message bar, then the log.
void reportActionFailure(std::exception_ptr error);

} // namespace wb
