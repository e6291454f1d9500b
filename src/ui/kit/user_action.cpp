#include "ui/kit/user_action.h"

#include "data/sync_engine.h"
#include "platform/async.h"
#include "ui/kit/error_text.h"
#include "ui/kit/shell.h"

namespace wb {

QCoro::Task<bool> runUserAction(SyncEngine& engine, QCoro::Task<> write)
{
    std::exception_ptr failure;
    try {
        co_await write;
        auto pushing = engine.push();
        co_await pushing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportActionFailure(failure);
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
