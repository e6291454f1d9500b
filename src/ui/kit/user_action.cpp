#include "ui/kit/user_action.h"

#include "data/sync_engine.h"
#include "platform/async.h"
#include "ui/kit/error_text.h"
#include "ui/kit/server_call.h"
#include "ui/kit/shell.h"

namespace wb {

QCoro::Task<bool> runUserAction(SyncEngine& engine, QCoro::Task<> write)
{
    // The failure goes on to the action's own report, which logs it through the last-resort handler.
    auto acting = attemptCall([&]() -> QCoro::Task<> {
        co_await write;
        auto pushing = engine.push();
        co_await pushing;
    });
    const CallResult<void> done = co_await std::move(acting);
    if (!done) {
        reportActionFailure(done.failure());
        co_return false;
    }
    co_return true;
}

void reportActionFailure(std::exception_ptr error)
{
    showSnack(errorText(error));
    reportUncaught(error);
}

} // namespace wb
