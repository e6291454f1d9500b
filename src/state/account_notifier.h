#pragma once

#include "models/account.h"
#include "platform/late_work.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace wb {

class Api;
class AuthNotifier;
struct AuthState;

// The account document of the signed-in user as the screens see it: loading, the document (none while
// signed out or in an offline session) or the failure of loading it.
struct AccountValue
{
    bool loading = false;
    std::optional<Account> data;
    std::exception_ptr error;

    static AccountValue loadingValue() { return {true, std::nullopt, nullptr}; }
    static AccountValue dataValue(std::optional<Account> document) { return {false, std::move(document), nullptr}; }
    static AccountValue errorValue(std::exception_ptr e) { return {false, std::nullopt, std::move(e)}; }

    bool hasError() const { return error != nullptr; }
};

// The cached account document, loaded again from GET "/auth/me" whenever the AuthState changes while a
// confirmed session exists. Only the answer for the latest AuthState is ever shown.
class AccountNotifier : public QObject
{
    Q_OBJECT
public:
    AccountNotifier(AuthNotifier& auth, Api& api, QObject* parent = nullptr);

    const AccountValue& value() const { return m_value; }

    // Loads the document again; a failure is passed on and the value stays.
    QCoro::Task<> refresh();
    // Shows the given document at once (for example the answer of a profile change).
    void set(std::optional<Account> account);

Q_SIGNALS:
    void changed(const wb::AccountValue& now);

private:
    void recompute(const AuthState& auth);
    QCoro::Task<> load(WorkTicket work);
    void setValue(AccountValue next);

    AuthNotifier& m_auth;
    Api& m_api;
    AccountValue m_value;
    // Moved on by every recompute and set; an answer to an older load is dropped.
    WorkSeries m_loads;
};

// True only for an account document whose "is_admin" is exactly true.
bool isAdmin(const std::optional<Account>& account);

} // namespace wb
