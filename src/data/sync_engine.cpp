#include "data/sync_engine.h"

#include "data/api.h"
#include "data/api_exception.h"
#include "models/clock.h"
#include "models/errors.h"
#include "models/json_read.h"
#include "platform/async.h"

#include <QNetworkReply>
#include <QPointer>

#include <qcoro/qcoronetworkreply.h>

#include <unordered_map>
#include <unordered_set>

namespace wb {

namespace {

QString errorText(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

std::optional<std::string> uuidOf(const Json& obj)
{
    if (!obj.is_object())
        return std::nullopt;
    const auto it = obj.find("uuid");
    if (it == obj.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::unordered_set<std::string> queuedUuids(const std::vector<SyncOp>& ops)
{
    std::unordered_set<std::string> out;
    for (const SyncOp& op : ops)
        if (auto u = uuidOf(op.payload))
            out.insert(*u);
    return out;
}

const Json& requireList(const Json& answer, const char* key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_array())
        throw TypeError(std::string("pull answer: \"") + key + "\" must be a list");
    return *it;
}

const Json& optionalList(const Json& answer, const char* key)
{
    static const Json empty = Json::array();
    const auto it = answer.find(key);
    if (it == answer.end() || it->is_null())
        return empty;
    if (!it->is_array())
        throw TypeError(std::string("pull answer: \"") + key + "\" must be a list");
    return *it;
}

// A server copy is taken only when it is clearly newer than the local row.
bool serverCopyIsOlder(const Json& obj, Instant localUpdatedAt)
{
    const auto updated = jsonread::optTime(obj, "updated_at");
    return updated && updated->plusSeconds(-SyncEngine::kNewerBySeconds) < localUpdatedAt;
}

template <typename Record> Record serverRecord(const Json& obj);

Task normalisedServerTask(const Json& obj)
{
    Task t = serverRecord<Task>(obj);
    // A server copy that claims to run without a start time cannot be timed here.
    if (t.status == TaskStatus::inProgress && !t.activeSince)
        t.status = TaskStatus::todo;
    return t;
}

template <typename Record> Record serverRecord(const Json& obj)
{
    Record r = Record::fromJson(obj);
    r.pending = false;
    return r;
}

// The incremental pull's rules, one kind of record: skip objects without uuid or with a queued change, skip
// pending local rows and copies that are not clearly newer (and whatever `keepLocal` says), write the rest.
template <typename Record, typename Write>
void mergeRecords(const Json& objects, const std::unordered_set<std::string>& queued, std::vector<Record> rows,
                  Write write, bool (*keepLocal)(const Record&, const Json&) = nullptr)
{
    std::unordered_map<std::string, Record> local;
    for (Record& r : rows)
        local.emplace(r.uuid.toStdString(), std::move(r));
    for (const Json& obj : objects) {
        const auto uuid = uuidOf(obj);
        if (!uuid || queued.count(*uuid))
            continue;
        if (const auto it = local.find(*uuid); it != local.end()) {
            const Record& row = it->second;
            if (row.pending || serverCopyIsOlder(obj, row.updatedAt) || (keepLocal && keepLocal(row, obj)))
                continue;
        }
        write(serverRecord<Record>(obj));
    }
}

// The full download's rule, one kind of record: every object but those whose local row is pending.
template <typename Record, typename Write>
void writeUnlessPending(const Json& objects, const std::vector<Record>& rows, Write write)
{
    std::unordered_set<std::string> pending;
    for (const Record& r : rows)
        if (r.pending)
            pending.insert(r.uuid.toStdString());
    for (const Json& obj : objects) {
        const auto uuid = uuidOf(obj);
        if (uuid && !pending.count(*uuid))
            write(serverRecord<Record>(obj));
    }
}

// Explicit, because an empty optional<QString> would otherwise read as "not given".
std::optional<std::optional<QString>> errorValue(std::optional<QString> e)
{
    return std::optional<std::optional<QString>>(std::in_place, std::move(e));
}

} // namespace

SyncState SyncState::copyWith(const Patch& p) const
{
    SyncState s = *this;
    if (p.online)
        s.online = *p.online;
    if (p.pending)
        s.pending = *p.pending;
    if (p.lastError)
        s.lastError = *p.lastError;
    if (p.lastSyncAt)
        s.lastSyncAt = p.lastSyncAt;
    return s;
}

struct SyncEngine::PullAnswer
{
    int status = 0;
    std::optional<Json> body; // set for status 200
};

SyncEngine::SyncEngine(Api& api, AppDb& db, Store& store, TimerSource& timers, QObject* parent)
    : QObject(parent), m_api(api), m_db(db), m_store(store), m_timers(timers)
{
}

SyncEngine::~SyncEngine()
{
    *m_alive = false;
    dispose();
}

void SyncEngine::setState(const SyncState& s)
{
    const SyncState old = m_state;
    m_state = s;
    Q_EMIT stateChanged(old, m_state);
}

QCoro::Task<> SyncEngine::start()
{
    if (m_started)
        co_return;
    m_started = true;
    const unsigned generation = ++m_startGeneration;
    const std::weak_ptr<bool> alive = m_alive;
    auto stillStarted = [this, alive, generation] { return !alive.expired() && m_started && m_startGeneration == generation; };

    auto clientIdStep = m_store.clientId();
    m_cachedClientId = co_await clientIdStep;
    if (!stillStarted())
        co_return;

    m_healthTimer = m_timers.makeTimer();
    m_healthTimer->onTimeout = [this] { detach(_checkHealth()); };
    m_healthTimer->start(kHealthIntervalMs, true);
    m_pushTimer = m_timers.makeTimer();
    m_pushTimer->onTimeout = [this] { detach(_tryPushIfPending()); };
    m_pushTimer->start(kPushIntervalMs, true);
    m_pullTimer = m_timers.makeTimer();
    m_pullTimer->onTimeout = [this] { detach(pullIncremental()); };
    m_pullTimer->start(kPullIntervalMs, true);

    auto health = _checkHealth();
    co_await health;
    if (!stillStarted())
        co_return;

    if (m_state.online) {
        auto flag = m_db.getMeta(QStringLiteral("bootstrapped"));
        const auto bootstrapped = co_await flag;
        if (bootstrapped != QStringLiteral("1")) {
            auto download = bootstrapFull();
            // Only a download that succeeded counts: a new installation whose first attempt hit a server
            // hiccup tries again at the next start instead of never receiving the account's tasks.
            const bool downloaded = co_await download;
            if (downloaded) {
                auto mark = m_db.setMeta(QStringLiteral("bootstrapped"), QStringLiteral("1"));
                co_await mark;
            }
        }
        auto cursor = m_db.setMeta(QStringLiteral("last_pull_at"), Clock::now().toText());
        co_await cursor;
    }
    if (!stillStarted())
        co_return;

    auto pending = _refreshPending();
    co_await pending;
    auto pushing = push();
    co_await pushing;
    auto pulling = pullIncremental();
    co_await pulling;
    if (!stillStarted())
        co_return;
    detach(startSSE(m_cachedClientId));
}

QCoro::Task<> SyncEngine::_checkHealth()
{
    auto check = m_api.health();
    const bool online = co_await check;
    if (online != m_state.online)
        setState(m_state.copyWith({.online = online}));
}

QCoro::Task<> SyncEngine::_refreshPending()
{
    auto read = m_db.allOps();
    const auto ops = co_await read;
    setState(m_state.copyWith({.pending = static_cast<int>(ops.size())}));
}

QCoro::Task<> SyncEngine::_tryPushIfPending()
{
    auto read = m_db.allOps();
    const auto ops = co_await read;
    if (!ops.empty()) {
        auto pushing = push();
        co_await pushing;
    }
}

QCoro::Task<> SyncEngine::push()
{
    if (m_pushing || !m_state.online)
        co_return;
    m_pushing = true;
    try {
        auto read = m_db.allOps();
        std::vector<SyncOp> ops = co_await read;
        if (ops.empty()) {
            auto pending = _refreshPending();
            co_await pending;
            m_pushing = false;
            co_return;
        }
        QString clientId = m_cachedClientId;
        if (clientId.isEmpty()) {
            auto id = m_store.clientId();
            clientId = co_await id;
        }
        if (ops.size() > static_cast<size_t>(kBatchSize))
            ops.resize(kBatchSize);

        auto request = m_api.sync(clientId, ops);
        const Json answer = co_await request;
        jsonread::requireObject(answer, "sync answer");
        const auto resultsIt = answer.find("results");
        if (resultsIt == answer.end() || !resultsIt->is_array())
            throw TypeError("sync answer: \"results\" must be a list");

        struct Result
        {
            std::int64_t seq;
            bool conflict;
            std::optional<Json> serverValue;
            std::string entity;
        };
        // Read every result before touching the database, so a malformed answer changes nothing.
        std::vector<Result> results;
        for (const Json& r : *resultsIt) {
            jsonread::requireObject(r, "sync result");
            const auto seq = jsonread::optInt(r, "seq");
            if (!seq)
                throw TypeError("sync result: \"seq\" is required");
            const QString status = jsonread::text(r, "status");
            const auto entity = jsonread::optText(r, "entity");
            const Json* value = jsonread::field(r, "server_value");
            if (value && !value->is_object())
                throw TypeError("sync result: \"server_value\" must be an object");
            results.push_back({*seq, status == QLatin1String("conflict"),
                               value && entity ? std::optional<Json>(*value) : std::nullopt,
                               entity ? entity->toStdString() : std::string()});
        }

        bool conflict = false;
        for (const Result& r : results)
            conflict = conflict || r.conflict;

        // Removing an answered change and writing the server's copy are one step: a crash between them can
        // neither lose the copy nor send the change twice.
        auto apply = m_db.transaction([results = std::move(results)](AppDbTxn& txn) {
            // Inside this one step only the removals below change the outbox, so it is read once and kept up
            // to date here instead of being read again for every result.
            std::unordered_map<std::int64_t, std::string> queuedBySeq;
            std::unordered_map<std::string, int> queuedCount;
            for (const SyncOp& op : txn.allOps())
                if (auto u = uuidOf(op.payload)) {
                    queuedBySeq.emplace(op.seq, *u);
                    ++queuedCount[*u];
                }
            for (const Result& r : results) {
                txn.removeOps({r.seq});
                if (const auto it = queuedBySeq.find(r.seq); it != queuedBySeq.end()) {
                    --queuedCount[it->second];
                    queuedBySeq.erase(it);
                }
                if (!r.serverValue)
                    continue;
                // While a later change of the same record waits, the local row keeps the local state.
                if (const auto uuid = uuidOf(*r.serverValue); uuid && queuedCount[*uuid] > 0)
                    continue;
                if (r.entity == "task")
                    txn.upsertTask(normalisedServerTask(*r.serverValue));
                else if (r.entity == "employer")
                    txn.upsertEmployer(serverRecord<Employer>(*r.serverValue));
                else if (r.entity == "project")
                    txn.upsertProject(serverRecord<Project>(*r.serverValue));
            }
        });
        co_await apply;

        SyncState::Patch patch{
            .lastError = errorValue(conflict ? std::optional<QString>(QStringLiteral("conflict")) : std::nullopt),
            .lastSyncAt = Clock::now()};
        setState(m_state.copyWith(patch));
        auto pending = _refreshPending();
        co_await pending;
    } catch (...) {
        setState(m_state.copyWith({.lastError = errorValue(errorText(std::current_exception()))}));
    }
    m_pushing = false;
    try {
        auto pulling = pullIncremental();
        co_await pulling;
    } catch (...) {
    }
}

QCoro::Task<SyncEngine::PullAnswer> SyncEngine::fetchPull(std::optional<QString> since)
{
    ApiQuery query;
    if (since)
        query.append({QStringLiteral("since"), *since});
    QNetworkRequest request = m_api.authorizedRequest(QStringLiteral("/sync/pull"), query);
    request.setTransferTimeout(m_api.transferTimeout());
    QNetworkReply* reply = m_api.networkManager()->get(request);
    auto finished = qCoro(reply).waitForFinished();
    co_await finished;
    reply->deleteLater();

    PullAnswer out;
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (out.status == 0)
        throw ApiException(0, QStringLiteral("Network error: ") + reply->errorString());
    const QByteArray bytes = reply->readAll();
    if (out.status != 200) {
        // Kept for the report of a failed full download.
        out.body = Json(QString::fromUtf8(bytes).toStdString());
        co_return out;
    }
    Json body = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (body.is_discarded())
        throw FormatError("pull answer is not JSON");
    jsonread::requireObject(body, "pull answer");
    out.body = std::move(body);
    co_return out;
}

QCoro::Task<> SyncEngine::pullIncremental()
{
    if (!m_state.online)
        co_return;
    try {
        auto cursorRead = m_db.getMeta(QStringLiteral("last_pull_at"));
        const auto cursor = co_await cursorRead;
        std::optional<QString> since;
        if (cursor) {
            try {
                since = Instant::parseServer(*cursor).plusSeconds(-kCursorOverlapSeconds).toText();
            } catch (const FormatError&) {
                since = *cursor;
            }
        }
        auto fetch = fetchPull(since);
        PullAnswer answer = co_await fetch;
        if (answer.status != 200)
            co_return;
        const Json& body = *answer.body;
        const Json& tasks = requireList(body, "tasks");
        const Json& employers = requireList(body, "employers");
        const Json& projects = optionalList(body, "projects");
        const QString serverTime = jsonread::text(body, "server_time");

        // The whole merge is one step on the database worker: one read of the local rows, in-memory decisions,
        // and one commit for however many rows the server sent.
        auto merge = m_db.transaction([&tasks, &employers, &projects, serverTime](AppDbTxn& txn) {
            const auto queued = queuedUuids(txn.allOps());
            mergeRecords(tasks, queued, txn.allTasks(), [&txn](const Task& t) { txn.upsertTask(t); },
                         +[](const Task& row, const Json& obj) {
                             // A timer that runs here is not stopped by a copy from before it started. A stop
                             // made after the start on another installation is taken, or that installation's
                             // stop would never show here and the timer would run on for ever.
                             return row.activeSince && !jsonread::field(obj, "active_since") &&
                                    jsonread::optText(obj, "status") == QStringLiteral("todo") &&
                                    jsonread::optTime(obj, "updated_at").value_or(jsonread::time(obj, "created_at")) <
                                        *row.activeSince;
                         });
            mergeRecords(employers, queued, txn.allEmployers(), [&txn](const Employer& e) { txn.upsertEmployer(e); });
            mergeRecords(projects, queued, txn.allProjects(), [&txn](const Project& p) { txn.upsertProject(p); });
            txn.setMeta(QStringLiteral("last_pull_at"), serverTime);
        });
        co_await merge;
    } catch (...) {
        // A failed pull changes nothing; the next one asks again from the same cursor.
    }
}

QCoro::Task<bool> SyncEngine::bootstrapFull()
{
    try {
        auto fetch = fetchPull(std::nullopt);
        PullAnswer answer = co_await fetch;
        if (answer.status != 200)
            throw ApiException(answer.status, QString::fromStdString(answer.body->get<std::string>()));
        const Json& body = *answer.body;
        const Json& tasks = requireList(body, "tasks");
        const Json& employers = requireList(body, "employers");
        const Json& projects = optionalList(body, "projects");

        auto write = m_db.transaction([&tasks, &employers, &projects](AppDbTxn& txn) {
            writeUnlessPending(employers, txn.allEmployers(), [&txn](const Employer& e) { txn.upsertEmployer(e); });
            writeUnlessPending(projects, txn.allProjects(), [&txn](const Project& p) { txn.upsertProject(p); });
            writeUnlessPending(tasks, txn.allTasks(), [&txn](const Task& t) { txn.upsertTask(t); });
        });
        co_await write;
        co_return true;
    } catch (...) {
        setState(m_state.copyWith({.lastError = errorValue(errorText(std::current_exception()))}));
        co_return false;
    }
}

void SyncEngine::onStreamEvent(const QString& name, const QString& data, const QString& clientId)
{
    if (name != QLatin1String("sync"))
        return;
    Json payload = Json::object();
    if (!data.isEmpty()) {
        payload = Json::parse(data.toStdString(), nullptr, false);
        if (payload.is_discarded() || !payload.is_object())
            return;
    }
    const auto source = payload.find("source");
    if (source != payload.end() && !source->is_null()) {
        if (!source->is_string())
            return;
        if (QString::fromStdString(source->get<std::string>()) == clientId)
            return;
    }
    _debouncedPull();
}

QCoro::Task<> SyncEngine::startSSE(QString clientId)
{
    if (m_streaming)
        co_return;
    m_streaming = true;
    const unsigned generation = ++m_streamGeneration;
    const std::weak_ptr<bool> alive = m_alive;
    auto wanted = [this, alive, generation] { return !alive.expired() && m_streaming && m_streamGeneration == generation; };

    while (wanted()) {
        auto stream = std::make_shared<EventStream>(*m_api.networkManager(), m_timers);
        m_currentStream = stream;
        const QUrl url(m_api.baseUrl() + QStringLiteral("/sync/events"));
        try {
            auto listening = stream->listen([this, clientId](const QString& n, const QString& d) { onStreamEvent(n, d, clientId); },
                                            [this] { _debouncedPull(); }, m_api.token(), url);
            co_await listening;
        } catch (...) {
            // The stream's failures only mean: reconnect.
        }
        if (alive.expired())
            co_return;
        stream->close();
        if (m_currentStream == stream)
            m_currentStream.reset();
        if (!wanted())
            co_return;
        auto pause = m_timers.delay(kReconnectMs);
        co_await pause;
    }
}

void SyncEngine::_debouncedPull()
{
    if (!m_debounceTimer) {
        m_debounceTimer = m_timers.makeTimer();
        m_debounceTimer->onTimeout = [this] { detach(pullIncremental()); };
    }
    m_debounceTimer->start(kDebounceMs, false);
}

void SyncEngine::stopSSE()
{
    m_streaming = false;
    ++m_streamGeneration;
    if (auto stream = std::move(m_currentStream))
        stream->close();
    if (m_debounceTimer)
        m_debounceTimer->stop();
}

void SyncEngine::dispose()
{
    m_started = false;
    ++m_startGeneration;
    for (auto* t : {&m_healthTimer, &m_pushTimer, &m_pullTimer})
        if (*t)
            (*t)->stop();
    stopSSE();
}

} // namespace wb
