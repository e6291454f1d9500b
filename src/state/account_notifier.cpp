/*
 * Keeps the account value in step with the sign-in state. The constructor and every AuthNotifier
 * change call recompute, which takes a new ticket from m_loads. It then shows no document when not
 * online, or shows loading and starts a detached load. load, refresh and set each check or cancel
 * the series, so only the newest outcome reaches changed.
 */
#include "state/account_notifier.h"

#include "data/api.h"
#include "platform/async.h"
#include "state/auth_notifier.h"

#include <utility>

namespace wb {

AccountNotifier::AccountNotifier(AuthNotifier& auth, Api& api, QObject* parent)
    : QObject(parent), m_auth(auth), m_api(api)
{
    connect(&m_auth, &AuthNotifier::changed, this, [this](const AuthState&, const AuthState& now) { recompute(now); });
    recompute(m_auth.value());
}

void AccountNotifier::setValue(AccountValue next)
{
    m_value = std::move(next);
    Q_EMIT changed(m_value);
}

void AccountNotifier::recompute(const AuthState& auth)
{
    // The ticket is taken before the online check, so even a sign-out makes any load still under
    // way stale.
    const WorkTicket work = m_loads.begin();
    if (!auth.online()) {
        setValue(AccountValue::dataValue(std::nullopt));
        return;
    }
    setValue(AccountValue::loadingValue());
    detach(load(work));
}

QCoro::Task<> AccountNotifier::load(WorkTicket work)
{
    std::optional<Account> document;
    std::exception_ptr failure;
    try {
        auto asking = m_api.me();
        document = Account::fromJson(co_await std::move(asking));
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is kept as the value instead of being thrown, since nobody awaits this detached
    // task.
    if (!work.live())
        co_return;
    setValue(failure ? AccountValue::errorValue(failure) : AccountValue::dataValue(std::move(document)));
}

QCoro::Task<> AccountNotifier::refresh()
{
    const WorkTicket work = m_loads.current();
    auto asking = m_api.me();
    Account document = Account::fromJson(co_await std::move(asking));
    // A change of the sign-in state meanwhile has started a load of its own, which is the one to show.
    if (!work.live())
        co_return;
    m_loads.cancel();
    setValue(AccountValue::dataValue(std::move(document)));
}

void AccountNotifier::set(std::optional<Account> account)
{
    m_loads.cancel();
    setValue(AccountValue::dataValue(std::move(account)));
}

bool isAdmin(const std::optional<Account>& account)
{
    return account && account->isAdmin;
}

} // namespace wb
