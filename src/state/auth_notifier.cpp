#include "state/auth_notifier.h"

#include "data/api.h"
#include "data/api_exception.h"
#include "data/app_db.h"
#include "data/meta_keys.h"
#include "data/sync_engine.h"
#include "models/errors.h"
#include "models/json_read.h"
#include "platform/async.h"
#include "platform/timer_source.h"
#include "state/secure_store.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <coroutine>
#include <utility>

namespace wb {

namespace {

Q_LOGGING_CATEGORY(lcAuth, "wb.auth")

QString tokenKey()
{
    return QString::fromLatin1(AuthNotifier::kTokenKey);
}

// The user an account document or a session names; anything missing or of another kind throws TypeError.
struct Identity
{
    std::optional<QString> username;
    std::int64_t id = 0;
    std::optional<QString> locale;
};

std::int64_t requiredId(const Json& obj)
{
    const auto id = jsonread::optInt(obj, "id");
    if (!id)
        throw TypeError("\"id\" is required");
    return *id;
}

// Failures whose cause is the server or its address, not the user's name or password: the login screen words
// them from the failure itself.
bool isServerProblem(const ApiException& e)
{
    if (e.refusal != ApiRefusal::none || e.status >= 500)
        return true;
    // An error page (a proxy's, or a web server's where the API should be) says nothing of the sign-in.
    const QString start = e.body.left(512).trimmed();
    return e.status >= 400 && start.startsWith(QLatin1Char('<'));
}

QString loginFailureKey(const ApiException& e)
{
    if (isServerProblem(e))
        return QStringLiteral("login.serverProblem");
    switch (e.status) {
    case 401:
        return QStringLiteral("login.invalid");
    case 403:
        return QStringLiteral("auth.notVerified");
    case 429:
        return QStringLiteral("login.tooMany");
    case 0:
        return QStringLiteral("login.noConnection");
    default:
        return QStringLiteral("login.error");
    }
}

// Resumes the one coroutine that waits on it (`co_await first.wait()`) at the first fire(), from the event loop,
// so the waiter never runs inside whoever fired (a finishing push, a timer).
class FirstOf
{
public:
    FirstOf() = default;
    FirstOf(const FirstOf&) = delete;
    FirstOf& operator=(const FirstOf&) = delete;

    // The awaiter is a handle on this object: the coroutine machinery may copy it.
    struct Waiting
    {
        FirstOf* first;
        bool await_ready() const noexcept { return first->m_fired; }
        void await_suspend(std::coroutine_handle<> waiter) const noexcept { first->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };
    Waiting wait() { return Waiting{this}; }

    void fire()
    {
        if (m_fired)
            return;
        m_fired = true;
        if (auto waiter = std::exchange(m_waiter, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiter;
};

} // namespace

// ----- AuthState --------------------------------------------------------------------------------------------

AuthState AuthState::signedOut()
{
    AuthState s;
    s.ready = true;
    return s;
}

AuthState AuthState::signingIn()
{
    AuthState s = signedOut();
    s.busy = true;
    return s;
}

AuthState AuthState::signedIn(std::optional<QString> username, std::int64_t userId, std::optional<QString> locale)
{
    AuthState s = signedOut();
    s.loggedIn = true;
    s.username = std::move(username);
    s.userId = userId;
    s.locale = std::move(locale);
    return s;
}

AuthState AuthState::offline()
{
    AuthState s = signedOut();
    s.loggedIn = true;
    s.username = QString::fromLatin1(AuthNotifier::kOfflineName);
    return s;
}

bool AuthState::online() const
{
    return loggedIn && username != QString::fromLatin1(AuthNotifier::kOfflineName);
}

// ----- AuthNotifier -----------------------------------------------------------------------------------------

AuthNotifier::AuthNotifier(Api& api, SecureStore& storage, AppDb& db, SyncEngineAccess syncEngine, TimerSource* timers,
                           QObject* parent)
    : QObject(parent), m_api(api), m_storage(storage), m_db(db), m_syncEngine(std::move(syncEngine)),
      m_timers(timers ? *timers : TimerSource::system())
{
    detach(restore());
}

void AuthNotifier::setState(AuthState next)
{
    AuthState old = std::exchange(m_state, std::move(next));
    Q_EMIT changed(old, m_state);
}

QCoro::Task<> AuthNotifier::restore()
{
    // Live only while no other operation has decided the session in the meantime.
    const WorkTicket session = m_session.current();

    std::optional<QString> token;
    bool storeFailed = false;
    try {
        auto reading = m_storage.read(tokenKey());
        token = co_await std::move(reading);
    } catch (const std::exception& e) {
        qCWarning(lcAuth).noquote() << "The stored session could not be read:" << exceptionText(e);
        storeFailed = true;
    }
    if (!session.live())
        co_return;
    if (storeFailed) {
        auto dropping = dropStoredToken();
        co_await std::move(dropping);
        if (session.live())
            setState(AuthState::signedOut());
        co_return;
    }
    if (!token || token->isEmpty()) {
        setState(AuthState::signedOut());
        co_return;
    }

    m_api.setToken(*token);
    std::optional<Identity> who;
    std::optional<int> serverStatus;
    try {
        auto asking = m_api.me();
        const Json me = co_await std::move(asking);
        Identity id;
        id.username = jsonread::text(me, "username");
        id.id = requiredId(me);
        id.locale = jsonread::optText(me, "locale");
        who = std::move(id);
    } catch (const ApiException& e) {
        serverStatus = e.status;
    } catch (const std::exception&) {
        qCWarning(lcAuth) << "The stored session was dropped: the account answer could not be read";
    }
    if (!session.live())
        co_return;

    if (who) {
        setState(AuthState::signedIn(who->username, who->id, who->locale));
    } else if (serverStatus && *serverStatus != 401) {
        // Kept in the Api and the key store, so synchronisation works as soon as the server answers.
        setState(AuthState::offline());
    } else {
        auto dropping = dropStoredToken();
        co_await std::move(dropping);
        if (!session.live())
            co_return;
        m_api.setToken(std::nullopt);
        setState(AuthState::signedOut());
    }
}

QCoro::Task<> AuthNotifier::dropStoredToken()
{
    try {
        auto removing = m_storage.remove(tokenKey());
        co_await std::move(removing);
    } catch (const std::exception& e) {
        qCWarning(lcAuth).noquote() << "The stored session could not be removed:" << exceptionText(e);
    }
}

QCoro::Task<> AuthNotifier::removeStoredToken()
{
    try {
        auto removing = m_storage.remove(tokenKey());
        co_await std::move(removing);
    } catch (const SecureStoreException&) {
        // A session that never reached the key store leaves nothing there to remove; otherwise the
        // failure must stop the sign-out so that no token outlives it.
        if (!m_memoryOnly)
            throw;
    }
}

QCoro::Task<std::optional<QString>> AuthNotifier::login(QString username, QString password)
{
    m_session.cancel();
    m_loginProblem.reset();
    setState(AuthState::signingIn());
    std::optional<QString> failureKey;
    try {
        auto asking = m_api.login(std::move(username), std::move(password));
        Json session = co_await std::move(asking);
        auto accepting = acceptSession(std::move(session));
        if (co_await std::move(accepting))
            co_return std::nullopt;
        failureKey = QStringLiteral("login.keptUnsent");
    } catch (const ApiException& e) {
        failureKey = loginFailureKey(e);
        if (isServerProblem(e))
            m_loginProblem = e;
    } catch (...) {
        // The server may have handed out a token already; a signed-out client must not carry it on.
        m_api.setToken(std::nullopt);
        setState(AuthState::signedOut());
        throw;
    }
    m_api.setToken(std::nullopt);
    setState(AuthState::signedOut());
    co_return failureKey;
}

QCoro::Task<bool> AuthNotifier::acceptSession(Json session)
{
    return acceptSession(AccountSession::fromJson(session));
}

QCoro::Task<bool> AuthNotifier::acceptSession(AccountSession session)
{
    m_session.cancel();
    if (session.fault)
        throw TypeError(*session.fault);
    const QString token = session.token;
    const std::int64_t userId = session.userId;
    const auto username = session.username;
    const auto locale = session.locale;

    // The owner is settled before the token is kept anywhere: a stored token must never be restored over
    // another user's local data.
    auto owning = ensureOwner(userId);
    const Owner owner = co_await std::move(owning);
    if (owner == Owner::declined) {
        // The server opened this session already; kept unused, it would stay valid there.
        endSessionQuietly(token);
        co_return false;
    }
    const bool restartSync = owner == Owner::replacedWhileSyncing;

    m_api.setToken(token);
    m_memoryOnly = false;
    std::optional<QString> storeFailure;
    try {
        auto writing = m_storage.write(tokenKey(), token);
        co_await std::move(writing);
    } catch (const SecureStoreException& e) {
        storeFailure = e.message;
    }
    if (storeFailure) {
        // Without a usable key store (no Secret Service, a refused unlock) the user still works signed in
        // for this run; the next start asks to sign in again. An older stored token must not come back then.
        qCWarning(lcAuth) << "The session could not be kept in the key store and lasts for this run only:"
                          << *storeFailure;
        m_memoryOnly = true;
        auto dropping = dropStoredToken();
        co_await std::move(dropping);
    }

    setState(AuthState::signedIn(username, userId, locale));
    // The shell starts synchronisation only when a user becomes signed in; a change of account while signed
    // in would otherwise leave it stopped.
    if (restartSync) {
        if (SyncEngine* engine = m_syncEngine ? m_syncEngine() : nullptr)
            detach(engine->start());
    }
    co_return true;
}

QCoro::Task<AuthNotifier::Owner> AuthNotifier::ensureOwner(std::int64_t userId)
{
    const QString owner = QString::number(userId);
    auto reading = m_db.getMeta(metakey::kOwnerId);
    const std::optional<QString> stored = co_await std::move(reading);
    Owner result = Owner::kept;
    if (stored && *stored != owner) {
        // The previous account's session is gone by now, so what it left unsent can only be deleted; the user
        // decides that, since nobody else could tell them.
        auto counting = m_db.allOps();
        const int unsent = static_cast<int>((co_await std::move(counting)).size());
        if (unsent > 0) {
            auto asking = askAboutUnsent(unsent, UnsentCase::otherAccount);
            if (!co_await std::move(asking))
                co_return Owner::declined;
        }
        // The old account's requests still under way must not land in the new account's database, and its
        // cached client id must not number the new account's changes.
        result = stopSyncEngine() ? Owner::replacedWhileSyncing : Owner::replaced;
        auto clearing = m_db.clearAll();
        co_await std::move(clearing);
    }
    auto writing = m_db.setMeta(metakey::kOwnerId, owner);
    co_await std::move(writing);
    co_return result;
}

QCoro::Task<bool> AuthNotifier::askAboutUnsent(int count, UnsentCase why)
{
    if (!m_unsentQuestion)
        co_return true;
    auto asking = m_unsentQuestion(count, why);
    co_return co_await std::move(asking);
}

bool AuthNotifier::stopSyncEngine()
{
    try {
        if (SyncEngine* engine = m_syncEngine ? m_syncEngine() : nullptr) {
            const bool wasStarted = engine->started();
            engine->stopSSE();
            engine->dispose();
            return wasStarted;
        }
    } catch (const std::exception& e) {
        qCWarning(lcAuth).noquote() << "Stopping synchronisation failed:" << exceptionText(e);
    }
    return false;
}

void AuthNotifier::setSigningOut(bool on)
{
    if (m_signingOut == on)
        return;
    m_signingOut = on;
    Q_EMIT signingOutChanged(on);
}

void AuthNotifier::endSessionQuietly(const QString& token)
{
    if (token.isEmpty())
        return;
    detach([](Api& api, QString token) -> QCoro::Task<> {
        try {
            auto ending = api.endSession(std::move(token));
            co_await std::move(ending);
        } catch (const std::exception& e) {
            qCInfo(lcAuth).noquote() << "The server did not end the session:" << exceptionText(e);
        }
    }(m_api, token));
}

QCoro::Task<int> AuthNotifier::pushBeforeSignOut(SyncEngine& engine)
{
    struct Race
    {
        std::optional<int> left;
        std::exception_ptr failure;
        FirstOf done;
    };
    const WorkTicket session = m_session.current();
    auto race = std::make_shared<Race>();
    detach([](SyncEngine& engine, std::shared_ptr<Race> race) -> QCoro::Task<> {
        try {
            auto sending = engine.pushAll();
            race->left = co_await std::move(sending);
        } catch (...) {
            race->failure = std::current_exception();
        }
        race->done.fire();
    }(engine, race));
    std::unique_ptr<Timer> bound = m_timers.makeTimer();
    bound->onTimeout = [race] { race->done.fire(); };
    bound->start(kSignOutPushMs, false);
    co_await race->done.wait();
    bound->stop();
    if (race->failure)
        std::rethrow_exception(race->failure);
    if (race->left)
        co_return *race->left;
    if (session.seriesGone())
        co_return 0;
    // The server is slow to answer: what it has not answered yet counts as unsent, and the user decides.
    qCInfo(lcAuth) << "The push before signing out got no answer in time";
    auto counting = m_db.allOps();
    co_return static_cast<int>((co_await std::move(counting)).size());
}

QCoro::Task<bool> AuthNotifier::logout()
{
    // A second press while the first one still sends or asks is the same sign-out.
    if (m_signingOut)
        co_return false;
    const WorkTicket session = m_session.current();
    setSigningOut(true);
    bool leave = true;
    try {
        // While the token still works: after the sign-out nobody can send these until the same user is back.
        int unsent = 0;
        if (SyncEngine* engine = m_syncEngine ? m_syncEngine() : nullptr) {
            auto sending = pushBeforeSignOut(*engine);
            unsent = co_await std::move(sending);
        } else {
            auto counting = m_db.allOps();
            unsent = static_cast<int>((co_await std::move(counting)).size());
        }
        if (session.seriesGone())
            co_return false;
        if (unsent > 0) {
            auto asking = askAboutUnsent(unsent, UnsentCase::signOut);
            leave = co_await std::move(asking);
        }
    } catch (const std::exception& e) {
        // Counting failed: what waits cannot be told, and signing out must still work.
        qCWarning(lcAuth).noquote() << "The unsent changes could not be counted before signing out:"
                                    << exceptionText(e);
    }
    if (session.seriesGone())
        co_return false;
    if (!leave) {
        setSigningOut(false);
        co_return false;
    }
    m_session.cancel();
    // The server forgets the session by itself; signing out here must neither depend on reaching it nor wait
    // for a slow answer.
    endSessionQuietly(m_api.token().value_or(QString()));
    try {
        stopSyncEngine();
        auto removing = removeStoredToken();
        co_await std::move(removing);
    } catch (...) {
        if (!session.seriesGone())
            setSigningOut(false);
        throw;
    }
    setSigningOut(false);
    m_api.setToken(std::nullopt);
    m_memoryOnly = false;
    setState(AuthState::signedOut());
    co_return true;
}

QCoro::Task<> AuthNotifier::forget()
{
    m_session.cancel();
    stopSyncEngine();
    auto removing = removeStoredToken();
    co_await std::move(removing);
    auto clearing = m_db.clearAll();
    co_await std::move(clearing);
    m_api.setToken(std::nullopt);
    m_memoryOnly = false;
    setState(AuthState::signedOut());
}

QCoro::Task<> AuthNotifier::syncLocale(QString locale)
{
    if (!m_state.online() || m_state.locale == locale)
        co_return;
    const WorkTicket session = m_session.current();
    try {
        auto storing = m_api.setLocale(locale);
        co_await std::move(storing);
    } catch (const std::exception&) {
        // Tried again on the next call.
        co_return;
    }
    if (!session.live() || !m_state.online())
        co_return;
    AuthState next = m_state;
    next.locale = locale;
    next.busy = false;
    setState(std::move(next));
}

} // namespace wb
