#pragma once

#include "data/api_exception.h"
#include "models/account.h"
#include "models/json.h"
#include "platform/late_work.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace wb {

class Api;
class AppDb;
class SecureStore;
class SyncEngine;
class TimerSource;

// Who is signed in. A stored session that the server did not confirm carries the user name "offline" and no
// id or language; it works on local data until sign-out or the next start.
struct AuthState
{
    bool busy = false;
    bool ready = false;
    bool loggedIn = false;
    std::optional<QString> username;
    std::optional<std::int64_t> userId;
    std::optional<QString> locale;

    static AuthState initial() { return {}; }
    static AuthState signedOut();
    static AuthState signingIn();
    static AuthState signedIn(std::optional<QString> username, std::int64_t userId, std::optional<QString> locale);
    static AuthState offline();

    // Signed in with a session the server confirmed.
    bool online() const;

    bool operator==(const AuthState&) const = default;
};

// Holds the AuthState and its operations: restoring the stored session at start, signing in and out, taking
// over a session that another screen obtained, and storing the interface language on the server. The session
// token lives in the Api and in the key store under "hl_token", nowhere else.
class AuthNotifier : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kTokenKey = "hl_token";
    static constexpr const char* kOfflineName = "offline";

    // The engine is asked for only when it has to be stopped, so whoever owns it may build it lazily; it may
    // answer null when there is none.
    using SyncEngineAccess = std::function<SyncEngine*()>;

    // When local changes that never reached the server would be left behind.
    enum class UnsentCase
    {
        // The user signs out and the changes could not be sent first.
        signOut,
        // Another account signs in over the previous account's changes, which its sign-in deletes.
        otherAccount
    };
    // Asks the user whether to go on although `count` changes are unsent; true goes on. Without one, it goes on.
    using UnsentQuestion = std::function<QCoro::Task<bool>(int count, UnsentCase why)>;

    // How long a sign-out waits for the queued changes to reach the server before it asks about the rest.
    static constexpr int kSignOutPushMs = 10000;

    // Starts restoring the stored session; value() is the initial state until that has finished. The sign-out's
    // wait for the push is timed by `timers` (the system's when none is given).
    AuthNotifier(Api& api, SecureStore& storage, AppDb& db, SyncEngineAccess syncEngine, TimerSource* timers = nullptr,
                 QObject* parent = nullptr);

    const AuthState& value() const { return m_state; }

    // None on success, else the translation key of the failure. Failures that are not server answers (an
    // answer of the wrong shape, a database failure) are passed on; the state is never left busy.
    QCoro::Task<std::optional<QString>> login(QString username, QString password);
    // Takes over a session answer {"token", "id", "username", "locale"}. False when the user chose to keep
    // the previous account's unsent changes instead: nothing changed then.
    QCoro::Task<bool> acceptSession(Json session);
    // The same for a session already read; one that did not read throws TypeError.
    QCoro::Task<bool> acceptSession(AccountSession session);
    // Sends what is queued while the session still works, waiting kSignOutPushMs at most, then signs out without
    // waiting for the server to end the session. False when changes still waited and the user chose to stay
    // signed in.
    QCoro::Task<bool> logout();
    // True from the start of a sign-out until it has ended either way.
    bool signingOut() const { return m_signingOut; }
    // After the account was deleted on the server: signs out and empties the local database.
    QCoro::Task<> forget();
    // Stores the interface language on the server when a confirmed session holds another one.
    QCoro::Task<> syncLocale(QString locale);

    // True while the current session could not be put into the key store (no key store on this desktop, or
    // it refused): it lasts for this run only.
    bool sessionKeptInMemoryOnly() const { return m_memoryOnly; }
    // The server's failure behind the last "login.serverProblem" (an untrusted certificate, an address without
    // encryption, a redirect, a failure of the server or of a proxy), which the login screen words; none after
    // any other outcome.
    const std::optional<ApiException>& lastLoginProblem() const { return m_loginProblem; }

    void setUnsentQuestion(UnsentQuestion question) { m_unsentQuestion = std::move(question); }

Q_SIGNALS:
    // Every replacement of the state.
    void changed(const wb::AuthState& old, const wb::AuthState& now);
    // signingOut() changed.
    void signingOutChanged(bool signingOut);

private:
    QCoro::Task<> restore();
    enum class Owner
    {
        kept,
        // Another account's data was cleared while synchronisation was running for it.
        replacedWhileSyncing,
        replaced,
        // The user chose to keep the previous account's unsent changes; nothing was touched.
        declined
    };
    QCoro::Task<Owner> ensureOwner(std::int64_t userId);
    QCoro::Task<bool> askAboutUnsent(int count, UnsentCase why);
    // Removes a stored token where a failure must not stop the caller.
    QCoro::Task<> dropStoredToken();
    QCoro::Task<> removeStoredToken();
    // Returns whether the engine had been started.
    bool stopSyncEngine();
    void setState(AuthState next);
    void setSigningOut(bool on);
    // The pushes before a sign-out, for kSignOutPushMs at most; the number of changes still queued then.
    QCoro::Task<int> pushBeforeSignOut(SyncEngine& engine);
    // Ends a session on the server in the background: nobody waits for it, and a failure changes nothing,
    // since the server forgets sessions by itself.
    void endSessionQuietly(const QString& token);

    Api& m_api;
    SecureStore& m_storage;
    AppDb& m_db;
    SyncEngineAccess m_syncEngine;
    TimerSource& m_timers;
    UnsentQuestion m_unsentQuestion;
    AuthState m_state;
    bool m_signingOut = false;
    bool m_memoryOnly = false;
    std::optional<ApiException> m_loginProblem;
    // Moved on by every operation that decides the session, so the start-up restore or a stored language
    // never overrides one of them when its answer arrives later. Work that only has to outlive the notifier
    // asks its ticket whether the series has gone.
    WorkSeries m_session;
};

} // namespace wb
