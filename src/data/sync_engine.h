#pragma once

#include "data/api_exception.h"
#include "data/app_db.h"
#include "data/event_stream.h"
#include "data/store.h"
#include "models/instant.h"
#include "platform/late_work.h"
#include "platform/timer_source.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace wb {

class Api;

// The synchronisation's condition as the board's banner shows it.
struct SyncState
{
    bool online = true;
    int pending = 0;
    std::optional<QString> lastError;
    std::optional<Instant> lastSyncAt;
    // Why the last health check failed, when it was a failure of the request (none while online).
    std::optional<ApiException> offlineCause;
    // The server refused the session's token (401) since this signed-in period began and has not taken it
    // since. Nothing signs the user out: the user decides.
    bool sessionRefused = false;

    struct Patch
    {
        std::optional<bool> online;
        std::optional<int> pending;
        // Given as none, it clears the error; not given, it keeps it.
        std::optional<std::optional<QString>> lastError;
        std::optional<Instant> lastSyncAt;
        std::optional<std::optional<ApiException>> offlineCause;
        std::optional<bool> sessionRefused;
    };
    SyncState copyWith(const Patch& p) const;
};

// Keeps the local database and the server in step while a user is signed in: pushes the outbox, pulls what
// changed elsewhere, downloads everything once for a fresh database, watches the server's health and keeps
// the event stream open so another installation's change arrives within half a second.
class SyncEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHealthIntervalMs = 15000;
    static constexpr int kPushIntervalMs = 10000;
    static constexpr int kPullIntervalMs = 60000;
    static constexpr int kDebounceMs = 500;
    static constexpr int kReconnectMs = 3000;
    static constexpr int kBatchSize = 100;
    static constexpr int kCursorOverlapSeconds = 300;
    static constexpr int kNewerBySeconds = 2;
    // A pull or full-download answer beyond this fails as a network error instead of filling the memory.
    static constexpr qint64 kMaxPullBytes = 64 * 1024 * 1024;

    SyncEngine(Api& api, AppDb& db, Store& store, TimerSource& timers = TimerSource::system(),
               QObject* parent = nullptr);
    ~SyncEngine() override;

    const SyncState& state() const { return m_state; }

    QCoro::Task<> start();
    QCoro::Task<> push();
    // Pushes batch after batch while the server takes them; returns how many changes still wait.
    QCoro::Task<int> pushAll();
    QCoro::Task<> pullIncremental();
    // Never throws; returns whether the download succeeded.
    QCoro::Task<bool> bootstrapFull();
    QCoro::Task<> startSSE(QString clientId);
    void stopSSE();
    void dispose();

    bool started() const { return m_started; }
    // From start until it is known that this data folder holds the account's records: its first full download
    // has ended, it was made before, or the server cannot be reached. Screens show that they are loading
    // meanwhile rather than an empty list.
    bool downloading() const { return m_downloading; }
    bool pushing() const { return m_pushing; }
    bool streaming() const { return m_streaming; }
    const QString& cachedClientId() const { return m_cachedClientId; }

Q_SIGNALS:
    // Every replacement of the state, also when no field changed.
    void stateChanged(const wb::SyncState& old, const wb::SyncState& now);
    void downloadingChanged();

private:
    QCoro::Task<> checkHealth();
    QCoro::Task<> refreshPending();
    QCoro::Task<> tryPushIfPending();
    // Sends one batch of the outbox and takes the answer in; returns whether a pull follows (not when nothing
    // waited, the work was dropped, or the database belongs to another account by now).
    QCoro::Task<bool> pushBatch(WorkTicket session);
    void debouncedPull();
    void setState(const SyncState& s);
    void setDownloading(bool downloading);
    // What an answer told of the session: refused (401) or taken (an answer that needed it succeeded).
    void noteSession(bool refused);
    void onStreamEvent(const QString& name, const QString& data, const QString& clientId);

    Api& m_api;
    AppDb& m_db;
    Store& m_store;
    TimerSource& m_timers;
    SyncState m_state;
    bool m_started = false;
    bool m_pushing = false;
    bool m_streaming = false;
    bool m_downloading = false;
    // Every step of a session joins it; dispose (sign-out, change of account) ends it, so an answer to a request
    // begun before is dropped. Destroying the engine ends it too.
    WorkSeries m_session;
    // Each stream loop begins its own work; stopSSE ends it, so a loop begun before ends.
    WorkSeries m_streams;
    QString m_cachedClientId;
    std::unique_ptr<Timer> m_healthTimer;
    std::unique_ptr<Timer> m_pushTimer;
    std::unique_ptr<Timer> m_pullTimer;
    std::unique_ptr<Timer> m_debounceTimer;
    std::shared_ptr<EventStream> m_currentStream;
};

} // namespace wb
