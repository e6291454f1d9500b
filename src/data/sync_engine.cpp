#include "data/sync_engine.h"

#include "data/api.h"
#include "data/api_exception.h"
#include "data/meta_keys.h"
#include "models/clock.h"
#include "models/errors.h"
#include "models/json_read.h"
#include "platform/async.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>

namespace wb {

namespace {

Q_LOGGING_CATEGORY(lcSync, "wb.sync")

// Why a server copy could not be read, for the log. Type errors name only the key and the kinds; other
// messages may quote the value, which stays out of the log.
QString unreadableReason(const std::exception& e)
{
    if (dynamic_cast<const TypeError*>(&e))
        return exceptionText(e);
    if (dynamic_cast<const FormatError*>(&e))
        return QStringLiteral("a value that cannot be read");
    return QStringLiteral("a value out of range");
}

QSet<QString> queuedUuids(const std::vector<SyncOp>& ops)
{
    QSet<QString> out;
    out.reserve(static_cast<qsizetype>(ops.size()));
    for (const SyncOp& op : ops) {
        if (!op.payload.is_object())
            continue;
        const auto it = op.payload.find("uuid");
        if (it != op.payload.end() && it->is_string())
            out.insert(fromStd(it->get_ref<const std::string&>()));
    }
    return out;
}

// One server copy, read before any database work so that an unreadable one is skipped on its own.
template <typename Record> struct ServerCopy
{
    Record record; // pending false
    bool hasUpdatedAt = false;
    // Tasks: the copy shows the task stopped ("todo" and no timer start).
    bool showsStopped = false;
};

template <typename Record> Record readServerRecord(const Json& obj)
{
    Record r = Record::fromJson(obj);
    r.pending = false;
    if constexpr (std::is_same_v<Record, Task>) {
        // A server copy that claims to run without a start time cannot be timed here.
        if (r.status == TaskStatus::inProgress && !r.activeSince)
            r.status = TaskStatus::todo;
    }
    return r;
}

template <typename Record> void readCopy(const Json& obj, const char* kind, std::vector<ServerCopy<Record>>& out)
{
    if (!obj.is_object()) {
        qCWarning(lcSync) << "Skipped a" << kind << "of the server that is not an object";
        return;
    }
    const auto uuid = obj.find("uuid");
    if (uuid == obj.end() || !uuid->is_string())
        return;
    try {
        ServerCopy<Record> copy{readServerRecord<Record>(obj)};
        copy.hasUpdatedAt = jsonread::field(obj, "updated_at") != nullptr;
        if constexpr (std::is_same_v<Record, Task>) {
            const auto status = obj.find("status");
            copy.showsStopped = !jsonread::field(obj, "active_since") && status != obj.end() && status->is_string() &&
                                status->get_ref<const std::string&>() == "todo";
        }
        out.push_back(std::move(copy));
    } catch (const std::exception& e) {
        qCWarning(lcSync).noquote() << "Skipped an unreadable" << kind << "of the server,"
                                    << fromStd(uuid->get_ref<const std::string&>()) << "-" << unreadableReason(e);
    }
}

// A pull or full-download answer, or a batch of its copies.
struct PullCopies
{
    std::vector<ServerCopy<Task>> tasks;
    std::vector<ServerCopy<Employer>> employers;
    std::vector<ServerCopy<Project>> projects;
    QString serverTime;
    // The last of an answer's batches: what was read, the server time included.
    bool complete = false;
    // How long the server said each list is, where it said so before its copies: how many rows the copies will
    // name in all.
    std::size_t tasksListed = 0;
    std::size_t employersListed = 0;
    std::size_t projectsListed = 0;

    std::size_t size() const { return tasks.size() + employers.size() + projects.size(); }
};

// How one of the answer's lists arrived; the last of two equal keys counts.
enum class ListMember
{
    absent,
    null,
    list,
    other,
};

// The most copies of one list given room before they are read.
constexpr std::size_t kMaxCopiesAhead = 100'000;

// A list of the answer began again after copies of it had been handed over to be written (a key given twice):
// those copies no longer count, so the answer is read again whole before anything is written.
struct ListRestarted : std::runtime_error
{
    ListRestarted() : std::runtime_error("a list of the pull answer began again") {}
};

// Copies handed over in one batch while the answer is still being read.
constexpr std::size_t kCopiesPerBatch = 512;

// The answer is read one record at a time straight into server copies: ten thousand tasks never exist as one
// JSON value, and an unreadable record (a number beyond range, say) is skipped on its own. With `hand`, the
// copies go to it in batches as they are read and `out` ends with the last of them; `wanted` returning false
// reads past the rest of the records without building them.
void readPullAnswer(const QByteArray& bytes, bool incremental, PullCopies& out,
                    const std::function<void(PullCopies&&)>& hand = {}, const std::function<bool()>& wanted = {})
{
    ListMember tasks = ListMember::absent;
    ListMember employers = ListMember::absent;
    ListMember projects = ListMember::absent;
    // Copies of each list handed over so far; a restart of a list with some is a ListRestarted.
    std::size_t handedTasks = 0;
    std::size_t handedEmployers = 0;
    std::size_t handedProjects = 0;
    bool restarted = false;
    std::size_t listedTasks = 0;
    std::size_t listedEmployers = 0;
    std::size_t listedProjects = 0;
    const auto noteListed = [&] {
        out.tasksListed = listedTasks;
        out.employersListed = listedEmployers;
        out.projectsListed = listedProjects;
    };
    Json serverTime = Json::object();
    // A list whose length is known is given its room at once: growing a list of ten thousand copies moves every
    // copy made so far into new memory, again and again. The length is the server's: room for more than a
    // plausible account's records is not taken ahead.
    const auto restart = [&](const std::string& key, ListMember how, std::size_t listed = 0) {
        const std::size_t count = std::min<std::size_t>(listed, hand ? kCopiesPerBatch : kMaxCopiesAhead);
        if (key == "tasks") {
            tasks = how;
            listedTasks = listed;
            restarted = restarted || handedTasks > 0;
            out.tasks.clear();
            out.tasks.reserve(count);
        } else if (key == "employers") {
            employers = how;
            listedEmployers = listed;
            restarted = restarted || handedEmployers > 0;
            out.employers.clear();
            out.employers.reserve(count);
        } else if (key == "projects") {
            projects = how;
            listedProjects = listed;
            restarted = restarted || handedProjects > 0;
            out.projects.clear();
            out.projects.reserve(count);
        }
    };
    JsonMembers members;
    members.onList = [&](const std::string& key, std::size_t count) { restart(key, ListMember::list, count); };
    members.onItem = [&](const std::string& key, Json&& item) {
        if (key == "tasks")
            readCopy<Task>(item, "task", out.tasks);
        else if (key == "employers")
            readCopy<Employer>(item, "client", out.employers);
        else if (key == "projects")
            readCopy<Project>(item, "project", out.projects);
        if (hand && out.size() >= kCopiesPerBatch) {
            handedTasks += out.tasks.size();
            handedEmployers += out.employers.size();
            handedProjects += out.projects.size();
            noteListed();
            hand(std::exchange(out, PullCopies{}));
        }
    };
    members.onValue = [&](const std::string& key, Json&& value) {
        if (key == "server_time")
            serverTime[key] = std::move(value);
        else
            restart(key, value.is_null() ? ListMember::null : ListMember::other);
    };
    if (hand || wanted)
        members.wantsItem = [&](const std::string&, std::size_t) { return !restarted && (!wanted || wanted()); };
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    switch (streamJsonMembers(text, members)) {
    case JsonStreamEnd::complete:
        break;
    case JsonStreamEnd::tooDeep:
        throw FormatError("pull answer is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    case JsonStreamEnd::notObject:
        throw TypeError("pull answer: expected an object");
    case JsonStreamEnd::notJson:
        throw FormatError("pull answer is not JSON");
    }
    if (restarted)
        throw ListRestarted();
    if (tasks != ListMember::list)
        throw TypeError("pull answer: \"tasks\" must be a list");
    if (employers != ListMember::list)
        throw TypeError("pull answer: \"employers\" must be a list");
    if (projects == ListMember::other)
        throw TypeError("pull answer: \"projects\" must be a list");
    if (incremental)
        out.serverTime = jsonread::text(serverTime, "server_time");
    noteListed();
    out.complete = true;
}

// Batches of copies from the thread that reads an answer to the database step that writes them.
class CopyPipe
{
public:
    void put(PullCopies&& batch)
    {
        {
            std::lock_guard lock(m_mutex);
            m_batches.push_back(std::move(batch));
        }
        m_ready.notify_one();
    }
    void end(std::exception_ptr failure)
    {
        {
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_failure = std::move(failure);
        }
        m_ready.notify_one();
    }
    // The next batch, waiting for it; none once the reading has ended and every batch was taken. A failure of
    // the reading is thrown after the batches read before it.
    std::optional<PullCopies> next()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_ended || !m_batches.empty(); });
        if (!m_batches.empty()) {
            PullCopies batch = std::move(m_batches.front());
            m_batches.pop_front();
            return batch;
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        return std::nullopt;
    }
    // The writing has ended early: the rest is read past, not built.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<PullCopies> m_batches;
    bool m_ended = false;
    std::exception_ptr m_failure;
    std::atomic<bool> m_stopped = false;
};

// Hands the answer's copies to `take`, on this thread, and returns the answer's server time. With `overlapped`,
// a thread of its own reads the answer while `take` writes what has been read, batch by batch, so that the
// reading and the writing of tens of thousands of records take about as long as the longer of the two, and a
// batch is freed as soon as it is written; a ListRestarted then means that the copies taken no longer count.
template <typename Take> QString takeCopies(const QByteArray& body, bool incremental, bool overlapped, Take take)
{
    if (!overlapped) {
        PullCopies all;
        readPullAnswer(body, incremental, all);
        take(all);
        return all.serverTime;
    }
    CopyPipe pipe;
    std::thread reader([&pipe, &body, incremental] {
        try {
            PullCopies rest;
            readPullAnswer(
                body, incremental, rest, [&pipe](PullCopies&& batch) { pipe.put(std::move(batch)); },
                [&pipe] { return !pipe.stopped(); });
            pipe.put(std::move(rest));
            pipe.end(nullptr);
        } catch (...) {
            pipe.end(std::current_exception());
        }
    });
    // However the writing ends, the reader is done with the answer before it goes.
    struct Join
    {
        CopyPipe& pipe;
        std::thread& thread;
        ~Join()
        {
            pipe.stop();
            thread.join();
        }
    } join{pipe, reader};
    QString serverTime;
    while (std::optional<PullCopies> batch = pipe.next()) {
        take(*batch);
        if (batch->complete)
            serverTime = batch->serverTime;
    }
    return serverTime;
}

// The local rows of one table that a merge's rules compare the server's copies with, as they were before the
// merge wrote any of them. Only the rows the copies name are read, batch by batch, until the copies have named a
// good share of the table: then the table is read once and whole.
class LocalRows
{
public:
    LocalRows(AppDbTxn& txn, const char* table) : m_txn(txn), m_table(table) {}

    // Reads the rows of those uuids that are not known yet; `listed` is how many the copies will name in all, when
    // known.
    void lookUp(const std::vector<QString>& uuids, std::size_t listed)
    {
        if (m_whole)
            return;
        std::vector<QString> unknown;
        for (const QString& uuid : uuids)
            if (!m_known.contains(uuid))
                unknown.push_back(uuid);
        if (unknown.empty())
            return;
        m_named += unknown.size();
        if (m_rows < 0)
            m_rows = m_txn.countRows(m_table);
        // Looking rows up one by one costs several times what reading them in a row does.
        if (static_cast<std::int64_t>(std::max(m_named, listed)) * 4 >= m_rows) {
            m_whole = true;
            keep(m_txn.syncRows(m_table));
            return;
        }
        keep(m_txn.syncRows(m_table, unknown));
        // Known to have no row (or none that can be read) before this merge, also once a copy has written one.
        for (QString& uuid : unknown)
            m_known.emplace(std::move(uuid), std::nullopt);
    }

    // The row as it was before the merge; none when there was none.
    const AppDbTxn::SyncRow* find(const QString& uuid) const
    {
        const auto it = m_known.find(uuid);
        return it != m_known.end() && it->second ? &*it->second : nullptr;
    }

private:
    // Rows known already stay as they were first read: a row read again may hold a copy this merge wrote.
    void keep(std::vector<AppDbTxn::SyncRow>&& rows)
    {
        for (AppDbTxn::SyncRow& r : rows) {
            QString uuid = r.uuid;
            m_known.emplace(std::move(uuid), std::move(r));
        }
    }

    AppDbTxn& m_txn;
    const char* m_table;
    std::unordered_map<QString, std::optional<AppDbTxn::SyncRow>> m_known;
    std::size_t m_named = 0;
    std::int64_t m_rows = -1;
    bool m_whole = false;
};

// The incremental pull's rules, one kind of record: skip copies with a queued change and copies that are
// neither clearly newer nor of a later version (and, for tasks, a stop that predates the local timer start);
// write the rest. A row that is still marked pending but has no change queued any more (the server refused the
// change, or its answer could not be read) holds nothing that will ever be sent: the server's copy replaces it,
// or the two installations would stay apart for good.
template <typename Record, typename Upsert>
void mergeCopies(const std::vector<ServerCopy<Record>>& copies, std::size_t listed, const QSet<QString>& queued,
                 LocalRows& local, Upsert upsert)
{
    // Only the local rows the copies name are read: a pull that brings nothing reads nothing.
    std::vector<QString> named;
    named.reserve(copies.size());
    for (const ServerCopy<Record>& copy : copies)
        if (!queued.contains(copy.record.uuid))
            named.push_back(copy.record.uuid);
    local.lookUp(named, listed);
    for (const ServerCopy<Record>& copy : copies) {
        const Record& rec = copy.record;
        if (queued.contains(rec.uuid))
            continue;
        const AppDbTxn::SyncRow* row = local.find(rec.uuid);
        if (row && !row->pending) {
            // Two installations may change a record within the two seconds; the server's version number
            // still tells which copy is later, so they converge instead of staying apart for good.
            if (copy.hasUpdatedAt && rec.updatedAt.plusSeconds(-SyncEngine::kNewerBySeconds) < row->updatedAt &&
                rec.v <= row->v)
                continue;
            // A timer that runs here is not stopped by a copy from before it started. A stop made after the
            // start on another installation is taken, or that installation's stop would never show here and
            // the timer would run on for ever.
            if (row->activeSince && copy.showsStopped && rec.updatedAt < *row->activeSince)
                continue;
        }
        upsert(rec);
    }
}

// The full download's rule, one kind of record: every copy but those with a change still queued.
template <typename Record, typename Upsert>
void writeUnlessQueued(const std::vector<ServerCopy<Record>>& copies, const QSet<QString>& queued, Upsert upsert)
{
    for (const ServerCopy<Record>& copy : copies)
        if (!queued.contains(copy.record.uuid))
            upsert(copy.record);
}

// One result of a push, read before the database is touched.
struct PushResult
{
    std::int64_t seq = 0;
    bool conflict = false;
    std::variant<std::monostate, Task, Employer, Project> copy;
    QString uuid;
};

std::vector<PushResult> readPushResults(const Json& answer)
{
    jsonread::requireObject(answer, "sync answer");
    const auto resultsIt = answer.find("results");
    if (resultsIt == answer.end() || !resultsIt->is_array())
        throw TypeError("sync answer: \"results\" must be a list");
    std::vector<PushResult> out;
    out.reserve(resultsIt->size());
    for (const Json& r : *resultsIt) {
        std::optional<std::int64_t> seq;
        std::optional<QString> status;
        try {
            jsonread::requireObject(r, "sync result");
            seq = jsonread::optInt(r, "seq");
            status = jsonread::optText(r, "status");
        } catch (const std::exception&) {
        }
        if (!seq || !status) {
            // Without its sequence number nothing can be removed; the change goes again with the next push.
            qCWarning(lcSync) << "Skipped an unreadable result of the server";
            continue;
        }
        PushResult result;
        result.seq = *seq;
        result.conflict = *status == QLatin1String("conflict");
        const Json* value = jsonread::field(r, "server_value");
        const Json* entity = jsonread::field(r, "entity");
        if (value && entity) {
            try {
                if (!value->is_object())
                    throw TypeError("\"server_value\": expected an object");
                if (!entity->is_string())
                    throw TypeError("\"entity\": expected text");
                const std::string& name = entity->get_ref<const std::string&>();
                if (name == "task")
                    result.copy = readServerRecord<Task>(*value);
                else if (name == "employer")
                    result.copy = readServerRecord<Employer>(*value);
                else if (name == "project")
                    result.copy = readServerRecord<Project>(*value);
                std::visit(
                    [&result](const auto& rec) {
                        if constexpr (!std::is_same_v<std::decay_t<decltype(rec)>, std::monostate>)
                            result.uuid = rec.uuid;
                    },
                    result.copy);
            } catch (const std::exception& e) {
                // The change was answered all the same: it leaves the outbox, only its copy is not written.
                result.copy = std::monostate{};
                qCWarning(lcSync).noquote()
                    << "Skipped the unreadable server copy of change" << result.seq << "-" << unreadableReason(e);
            }
        }
        out.push_back(std::move(result));
    }
    return out;
}

// Explicit, because an empty optional<QString> would otherwise read as "not given".
// What a push sends, read in one step with the bookkeeping it goes with.
struct Outbox
{
    std::vector<SyncOp> ops;
    // The account the changes belong to; the answer is only applied while the database still holds it.
    std::optional<QString> owner;
    std::optional<QString> clientId;
};

Outbox readOutbox(AppDbTxn& t)
{
    return Outbox{t.allOps(), t.getMeta(metakey::kOwnerId), t.getMeta(metakey::kClientId)};
}

bool anyConflict(const std::vector<PushResult>& results)
{
    return std::any_of(results.begin(), results.end(), [](const PushResult& r) { return r.conflict; });
}

// The outbox as one step of the database sees it: the record each queued change is about and how many changes
// wait per record. Inside that step only the removals of answered changes change the outbox, so it is read once
// and kept up to date instead of being read again for every result.
class QueuedRecords
{
public:
    explicit QueuedRecords(AppDbTxn& txn)
    {
        for (const SyncOp& op : txn.allOps()) {
            if (!op.payload.is_object())
                continue;
            const auto u = op.payload.find("uuid");
            if (u == op.payload.end() || !u->is_string())
                continue;
            const QString uuid = fromStd(u->get_ref<const std::string&>());
            m_bySeq.emplace(op.seq, uuid);
            ++m_count[uuid];
        }
    }

    // The change numbered seq has left the outbox.
    void removed(std::int64_t seq)
    {
        if (const auto it = m_bySeq.find(seq); it != m_bySeq.end()) {
            --m_count[it->second];
            m_bySeq.erase(it);
        }
    }

    bool waiting(const QString& uuid) const { return m_count.value(uuid) > 0; }

private:
    std::unordered_map<std::int64_t, QString> m_bySeq;
    QHash<QString, int> m_count;
};

void writeServerCopy(AppDbTxn& txn, const PushResult& r)
{
    if (const Task* t = std::get_if<Task>(&r.copy))
        txn.upsertTask(*t);
    else if (const Employer* e = std::get_if<Employer>(&r.copy))
        txn.upsertEmployer(*e);
    else if (const Project* p = std::get_if<Project>(&r.copy))
        txn.upsertProject(*p);
}

// Takes a push's answer in: every answered change leaves the outbox and the server's copy is written, unless the
// database belongs to another account by now (nothing is touched, false).
bool applyPushResults(AppDbTxn& txn, const std::vector<PushResult>& results, const std::optional<QString>& owner)
{
    if (txn.getMeta(metakey::kOwnerId) != owner)
        return false;
    QueuedRecords queued(txn);
    for (const PushResult& r : results) {
        txn.removeOps({r.seq});
        queued.removed(r.seq);
        if (std::holds_alternative<std::monostate>(r.copy))
            continue;
        // While a later change of the same record waits, the local row keeps the local state.
        if (queued.waiting(r.uuid))
            continue;
        writeServerCopy(txn, r);
    }
    return true;
}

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
    if (p.offlineCause)
        s.offlineCause = *p.offlineCause;
    if (p.sessionRefused)
        s.sessionRefused = *p.sessionRefused;
    return s;
}

SyncEngine::SyncEngine(Api& api, AppDb& db, Store& store, TimerSource& timers, QObject* parent)
    : QObject(parent), m_api(api), m_db(db), m_store(store), m_timers(timers)
{
}

SyncEngine::~SyncEngine()
{
    dispose();
}

void SyncEngine::setState(const SyncState& s)
{
    const SyncState old = m_state;
    m_state = s;
    Q_EMIT stateChanged(old, m_state);
}

void SyncEngine::setDownloading(bool downloading)
{
    if (downloading == m_downloading)
        return;
    m_downloading = downloading;
    Q_EMIT downloadingChanged();
}

void SyncEngine::noteSession(bool refused)
{
    if (m_state.sessionRefused != refused)
        setState(m_state.copyWith({.sessionRefused = refused}));
}

QCoro::Task<> SyncEngine::start()
{
    if (m_started)
        co_return;
    m_started = true;
    setDownloading(true);
    const WorkTicket session = m_session.current();
    auto stillStarted = [this, session] { return session.live() && m_started; };
    // However this start ends (a failing database too), the screens stop waiting for a download of this session.
    struct DownloadEnd
    {
        SyncEngine* engine;
        WorkTicket session;
        ~DownloadEnd()
        {
            if (session.live())
                engine->setDownloading(false);
        }
    } downloadEnd{this, session};
    // A new signed-in period carries a session of its own.
    noteSession(false);

    auto clientIdStep = m_store.clientId();
    const QString clientId = co_await clientIdStep;
    if (!stillStarted())
        co_return;
    m_cachedClientId = clientId;

    // Read before the server is asked: a folder downloaded before shows its records at once, however long the
    // server takes to answer.
    auto flag = m_db.getMeta(metakey::kBootstrapped);
    const bool bootstrapped = (co_await flag) == QStringLiteral("1");
    if (!stillStarted())
        co_return;
    if (bootstrapped)
        setDownloading(false);

    m_healthTimer = m_timers.makeTimer();
    m_healthTimer->onTimeout = [this] { detach(checkHealth()); };
    m_healthTimer->start(kHealthIntervalMs, true);
    m_pushTimer = m_timers.makeTimer();
    m_pushTimer->onTimeout = [this] { detach(tryPushIfPending()); };
    m_pushTimer->start(kPushIntervalMs, true);
    m_pullTimer = m_timers.makeTimer();
    m_pullTimer->onTimeout = [this] { detach(pullIncremental()); };
    m_pullTimer->start(kPullIntervalMs, true);

    auto health = checkHealth();
    co_await health;
    if (!stillStarted())
        co_return;

    if (m_state.online) {
        if (!bootstrapped) {
            auto download = bootstrapFull();
            // Only a download that succeeded counts: a new installation whose first attempt hit a server
            // hiccup tries again at the next start instead of never receiving the account's tasks.
            const bool downloaded = co_await download;
            if (!stillStarted())
                co_return;
            setDownloading(false);
            if (downloaded) {
                auto mark = m_db.setMeta(metakey::kBootstrapped, QStringLiteral("1"));
                co_await mark;
                if (!stillStarted())
                    co_return;
            }
        }
        auto cursor = m_db.setMeta(metakey::kLastPullAt, Clock::now().toText());
        co_await cursor;
    }
    if (!stillStarted())
        co_return;
    // Not reachable: the folder's own records are all there is for now.
    setDownloading(false);

    auto pending = refreshPending();
    co_await pending;
    auto pushing = push();
    co_await pushing;
    auto pulling = pullIncremental();
    co_await pulling;
    if (!stillStarted())
        co_return;
    detach(startSSE(m_cachedClientId));
}

QCoro::Task<> SyncEngine::checkHealth()
{
    const WorkTicket session = m_session.current();
    auto checking = m_api.checkHealth();
    HealthCheck check = co_await checking;
    if (!session.live())
        co_return;
    const bool online = check.ok;
    const auto causeText = [](const std::optional<ApiException>& e) { return e ? e->text() : QString(); };
    if (online != m_state.online || causeText(check.failure) != causeText(m_state.offlineCause))
        setState(m_state.copyWith({.online = online, .offlineCause = std::move(check.failure)}));
}

QCoro::Task<> SyncEngine::refreshPending()
{
    const WorkTicket session = m_session.current();
    auto count = m_db.run([](AppDbTxn& t) { return t.allOps().size(); });
    const std::size_t queued = co_await count;
    if (!session.live())
        co_return;
    setState(m_state.copyWith({.pending = static_cast<int>(queued)}));
}

QCoro::Task<> SyncEngine::tryPushIfPending()
{
    const WorkTicket session = m_session.current();
    auto count = m_db.run([](AppDbTxn& t) { return t.allOps().size(); });
    const std::size_t queued = co_await count;
    if (queued > 0 && session.live()) {
        auto pushing = push();
        co_await pushing;
    }
}

QCoro::Task<> SyncEngine::push()
{
    if (m_pushing || !m_state.online)
        co_return;
    // Everything below belongs to the account signed in now: after a sign-out or a change of account the
    // answer is dropped, or a late answer for sequence 1 would remove the next account's own first change.
    const WorkTicket session = m_session.current();
    m_pushing = true;
    bool pullAfter = false;
    try {
        auto sending = pushBatch(session);
        pullAfter = co_await sending;
    } catch (...) {
        if (!session.live())
            co_return;
        setState(m_state.copyWith({.lastError = errorValue(exceptionText(std::current_exception()))}));
        try {
            throw;
        } catch (const ApiException& e) {
            if (e.status == 401)
                noteSession(true);
        } catch (...) {
        }
        pullAfter = true;
    }
    if (!session.live())
        co_return;
    m_pushing = false;
    if (!pullAfter)
        co_return;
    try {
        auto pulling = pullIncremental();
        co_await pulling;
    } catch (...) {
    }
}

QCoro::Task<bool> SyncEngine::pushBatch(WorkTicket session)
{
    auto read = m_db.run(readOutbox);
    Outbox outbox = co_await read;
    if (!session.live())
        co_return false;
    if (outbox.ops.empty()) {
        auto pending = refreshPending();
        co_await pending;
        co_return false;
    }
    // The changes are numbered per client id, so they go with the id stored beside them.
    QString clientId = outbox.clientId && !outbox.clientId->isEmpty() ? *outbox.clientId : m_cachedClientId;
    if (clientId.isEmpty()) {
        auto id = m_store.clientId();
        clientId = co_await id;
        if (!session.live())
            co_return false;
    }
    if (outbox.ops.size() > static_cast<size_t>(kBatchSize))
        outbox.ops.resize(kBatchSize);

    auto request = m_api.sync(clientId, std::move(outbox.ops));
    Json answer = co_await request;
    if (!session.live())
        co_return false;
    std::vector<PushResult> results = readPushResults(answer);
    const bool conflict = anyConflict(results);

    // Removing an answered change and writing the server's copy are one step: a crash between them can
    // neither lose the copy nor send the change twice.
    auto apply = m_db.transaction([results = std::move(results), owner = std::move(outbox.owner)](AppDbTxn& txn) {
        return applyPushResults(txn, results, owner);
    });
    const bool applied = co_await apply;
    // Not applied: another account's database by now; its answer is dropped and nothing else is reported.
    if (!session.live() || !applied)
        co_return false;

    SyncState::Patch patch{.lastError =
                               errorValue(conflict ? std::optional<QString>(QStringLiteral("conflict")) : std::nullopt),
                           .lastSyncAt = Clock::now(),
                           .sessionRefused = false};
    setState(m_state.copyWith(patch));
    auto pending = refreshPending();
    co_await pending;
    co_return true;
}

QCoro::Task<int> SyncEngine::pushAll()
{
    auto counting = m_db.allOps();
    int waiting = static_cast<int>((co_await counting).size());
    // A round that sends nothing (offline, a refused answer, a push already under way) ends the attempt.
    int before = -1;
    while (waiting > 0 && waiting != before) {
        before = waiting;
        auto pushing = push();
        co_await pushing;
        auto recounting = m_db.allOps();
        waiting = static_cast<int>((co_await recounting).size());
    }
    co_return waiting;
}

QCoro::Task<> SyncEngine::pullIncremental()
{
    if (!m_state.online)
        co_return;
    const WorkTicket session = m_session.current();
    try {
        auto read = m_db.run(
            [](AppDbTxn& t) { return std::pair(t.getMeta(metakey::kLastPullAt), t.getMeta(metakey::kOwnerId)); });
        const auto bookkeeping = co_await read;
        const std::optional<QString>& cursor = bookkeeping.first;
        const std::optional<QString> owner = bookkeeping.second;
        if (!session.live())
            co_return;
        std::optional<QString> since;
        if (cursor) {
            try {
                since = Instant::parseServer(*cursor).plusSeconds(-kCursorOverlapSeconds).toText();
            } catch (const FormatError&) {
                since = *cursor;
            }
        }
        auto fetch = m_api.fetchPull(since, kMaxPullBytes);
        ApiRawAnswer answer = co_await fetch;
        if (!session.live())
            co_return;
        if (answer.status == 401 || answer.status == 200)
            noteSession(answer.status == 401);
        if (answer.status != 200)
            co_return;
        // The whole merge is one step on the database worker, which also reads the answer (parsing a large one
        // would freeze the window): the local rows the copies name are read once, the decisions are made in
        // memory, and one commit ends it however many rows the server sent.
        const auto body = std::make_shared<const QByteArray>(std::move(answer.body));
        const auto merging = [body, owner](bool overlapped) {
            return [body, owner, overlapped](AppDbTxn& txn) {
                if (txn.getMeta(metakey::kOwnerId) != owner)
                    return;
                const QSet<QString> queued = queuedUuids(txn.allOps());
                LocalRows tasks(txn, "tasks");
                LocalRows employers(txn, "employers");
                LocalRows projects(txn, "projects");
                const QString serverTime = takeCopies(*body, true, overlapped, [&](const PullCopies& copies) {
                    mergeCopies(copies.tasks, copies.tasksListed, queued, tasks,
                                [&txn](const Task& t) { txn.upsertTask(t); });
                    mergeCopies(copies.employers, copies.employersListed, queued, employers,
                                [&txn](const Employer& e) { txn.upsertEmployer(e); });
                    mergeCopies(copies.projects, copies.projectsListed, queued, projects,
                                [&txn](const Project& p) { txn.upsertProject(p); });
                });
                txn.setMeta(metakey::kLastPullAt, serverTime);
            };
        };
        bool restarted = false;
        try {
            auto merge = m_db.transaction(merging(true));
            co_await merge;
        } catch (const ListRestarted&) {
            restarted = true;
        }
        if (restarted && session.live()) {
            auto merge = m_db.transaction(merging(false));
            co_await merge;
        }
    } catch (...) {
        // A failed pull changes nothing; the next one asks again from the same cursor.
    }
}

QCoro::Task<bool> SyncEngine::bootstrapFull()
{
    const WorkTicket session = m_session.current();
    try {
        auto read = m_db.getMeta(metakey::kOwnerId);
        const std::optional<QString> owner = co_await read;
        if (!session.live())
            co_return false;
        auto fetch = m_api.fetchPull(std::nullopt, kMaxPullBytes);
        ApiRawAnswer answer = co_await fetch;
        if (!session.live())
            co_return false;
        if (answer.status == 401 || answer.status == 200)
            noteSession(answer.status == 401);
        if (answer.status != 200)
            throw ApiException(answer.status, QString::fromUtf8(answer.body));
        const auto body = std::make_shared<const QByteArray>(std::move(answer.body));
        const auto writing = [body, owner](bool overlapped) {
            return [body, owner, overlapped](AppDbTxn& txn) {
                if (txn.getMeta(metakey::kOwnerId) != owner)
                    return false;
                const QSet<QString> queued = queuedUuids(txn.allOps());
                takeCopies(*body, false, overlapped, [&](const PullCopies& copies) {
                    writeUnlessQueued(copies.employers, queued, [&txn](const Employer& e) { txn.upsertEmployer(e); });
                    writeUnlessQueued(copies.projects, queued, [&txn](const Project& p) { txn.upsertProject(p); });
                    writeUnlessQueued(copies.tasks, queued, [&txn](const Task& t) { txn.upsertTask(t); });
                });
                return true;
            };
        };
        bool written = false;
        bool restarted = false;
        try {
            auto write = m_db.transaction(writing(true));
            written = co_await write;
        } catch (const ListRestarted&) {
            restarted = true;
        }
        if (restarted && session.live()) {
            auto write = m_db.transaction(writing(false));
            written = co_await write;
        }
        co_return written&& session.live();
    } catch (...) {
        if (!session.live())
            co_return false;
        setState(m_state.copyWith({.lastError = errorValue(exceptionText(std::current_exception()))}));
        co_return false;
    }
}

void SyncEngine::onStreamEvent(const QString& name, const QString& data, const QString& clientId)
{
    if (name != QLatin1String("sync"))
        return;
    Json payload = Json::object();
    if (!data.isEmpty()) {
        payload = parseJson(data.toStdString());
        if (payload.is_discarded() || !payload.is_object())
            return;
    }
    const auto source = payload.find("source");
    if (source != payload.end() && !source->is_null()) {
        if (!source->is_string())
            return;
        if (fromStd(source->get_ref<const std::string&>()) == clientId)
            return;
    }
    debouncedPull();
}

QCoro::Task<> SyncEngine::startSSE(QString clientId)
{
    if (m_streaming)
        co_return;
    m_streaming = true;
    const WorkTicket streamWork = m_streams.begin();
    auto wanted = [this, streamWork] { return streamWork.live() && m_streaming; };

    while (wanted()) {
        auto stream = std::make_shared<EventStream>(*m_api.networkManager(), m_timers);
        m_currentStream = stream;
        const QUrl url(m_api.baseUrl() + QStringLiteral("/sync/events"));
        try {
            auto listening =
                stream->listen([this, clientId](const QString& n, const QString& d) { onStreamEvent(n, d, clientId); },
                               [this] { debouncedPull(); }, m_api.token(), url);
            co_await listening;
        } catch (...) {
            // The stream's failures only mean: reconnect.
        }
        if (streamWork.seriesGone())
            co_return;
        if (streamWork.live() && (stream->status() == 401 || stream->status() == 200))
            noteSession(stream->status() == 401);
        stream->close();
        if (m_currentStream == stream)
            m_currentStream.reset();
        if (!wanted())
            co_return;
        auto pause = m_timers.delay(kReconnectMs);
        co_await pause;
    }
}

void SyncEngine::debouncedPull()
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
    m_streams.cancel();
    if (auto stream = std::move(m_currentStream))
        stream->close();
    if (m_debounceTimer)
        m_debounceTimer->stop();
}

void SyncEngine::dispose()
{
    m_started = false;
    setDownloading(false);
    m_session.cancel();
    // A push still waiting for its answer belongs to the old session and no longer holds the next one back.
    m_pushing = false;
    m_cachedClientId.clear();
    for (auto* t : {&m_healthTimer, &m_pushTimer, &m_pullTimer})
        if (*t)
            (*t)->stop();
    stopSSE();
}

} // namespace wb
