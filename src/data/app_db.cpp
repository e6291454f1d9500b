/*
 * Runs the local database's reads and writes on the worker thread and hands them out as
 * coroutines. Each AppDbTxn method takes the prepared statement kept under a name, binds, steps
 * and resets it, and ORs its table's bit into m_touched. AppDb::execute opens the file when needed
 * and runs one piece of work, optionally between BEGIN IMMEDIATE and COMMIT. run and transaction
 * resume the caller on the AppDb's thread and report the touched tables so live queries re-read
 * them. nextSeq, appendOp, allOps and removeOps number, queue, read and drop outbox changes;
 * syncRows and countRows give the pull its light view of rows.
 */
#include "data/app_db.h"

#include "data/app_db_connection.h"
#include "data/app_db_rows.h"
#include "data/meta_keys.h"
#include "models/errors.h"

#include <QUuid>

#include <QSet>

#include <cstring>
#include <limits>
#include <stdexcept>

namespace wb {

std::vector<Task> AppDbTxn::allTasks()
{
    return dbrows::readAll<Task>(statement("allTasks", [] { return dbrows::selectSql("tasks"); }), "tasks",
                                 dbrows::readTask, m_c.reported);
}

std::vector<Task> AppDbTxn::runningTasks()
{
    return dbrows::readAll<Task>(
        statement("runningTasks", [] { return dbrows::selectSql("tasks", schema::kRunningTasksTail); }), "tasks",
        dbrows::readTask, m_c.reported);
}

std::vector<Project> AppDbTxn::allProjects()
{
    return dbrows::readAll<Project>(statement("allProjects", [] { return dbrows::selectSql("projects"); }), "projects",
                                    dbrows::readProject, m_c.reported);
}

std::vector<Employer> AppDbTxn::allEmployers()
{
    return dbrows::readAll<Employer>(statement("allEmployers", [] { return dbrows::selectSql("employers"); }),
                                     "employers", dbrows::readEmployer, m_c.reported);
}

std::optional<Task> AppDbTxn::taskByUuid(const QString& uuid)
{
    SqliteStatement& st = statement("taskByUuid", [] { return dbrows::selectSql("tasks", " WHERE \"uuid\" = ?"); });
    st.bind(1, uuid);
    std::optional<Task> out;
    // The kept statement is reset on every path, including a throw while reading the row, so the
    // next call can bind it again.
    try {
        if (st.step())
            out = dbrows::readRow<Task>(st, "tasks", dbrows::readTask, m_c.reported);
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return out;
}

namespace {

// The columns the pull's rules read, from `table`, with `tail` after the table's name.
std::string syncRowsSql(const char* table, const char* tail)
{
    // Only tasks have "active_since"; the other tables select NULL in its place, so column 4
    // always exists and appendSyncRow reads one layout for all three.
    const bool tasks = std::strcmp(table, "tasks") == 0;
    return std::string("SELECT \"uuid\", \"pending\", \"updated_at\", \"v\", ") +
           (tasks ? "\"active_since\"" : "NULL") + " FROM \"" + table + "\"" + tail;
}

// Appends the row `st` stands on, unless its times cannot be read.
void appendSyncRow(const SqliteStatement& st, std::vector<AppDbTxn::SyncRow>& out)
{
    AppDbTxn::SyncRow row;
    row.uuid = st.text(0);
    row.pending = st.int64(1) != 0;
    row.v = st.int64(3);
    // A FormatError from either time drops the whole row without a trace; any other failure
    // propagates.
    try {
        row.updatedAt = Instant::parseStored(st.text(2));
        if (!st.isNull(4))
            row.activeSince = Instant::parseStored(st.text(4));
    } catch (const FormatError&) {
        return;
    }
    out.push_back(std::move(row));
}

const char* syncedTable(const char* table)
{
    // Returns the matching literal rather than the caller's pointer, so only these three names are
    // ever pasted into SQL text or statement keys; any other name throws std::logic_error.
    for (const char* t : {"tasks", "employers", "projects"})
        if (std::strcmp(table, t) == 0)
            return t;
    throw std::logic_error("no synchronised table");
}

} // namespace

std::vector<AppDbTxn::SyncRow> AppDbTxn::syncRows(const char* table)
{
    table = syncedTable(table);
    // The table name is part of the key, so each table keeps its own prepared statement.
    SqliteStatement& st =
        statement((std::string("syncRows ") + table).c_str(), [table] { return syncRowsSql(table, ""); });
    std::vector<SyncRow> out;
    try {
        while (st.step())
            appendSyncRow(st, out);
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return out;
}

std::vector<AppDbTxn::SyncRow> AppDbTxn::syncRows(const char* table, const std::vector<QString>& uuids)
{
    table = syncedTable(table);
    if (uuids.empty())
        return {};
    // Looking rows up one by one costs several times what reading them in a row does: a list that names a good
    // share of the table reads the table.
    constexpr std::size_t kFewRows = 64;
    // Example: 100 uuids against 300 rows: 100 > 64 and 400 >= 300, so every row is read,
    // including rows not asked for. 100 uuids against 500 rows: 400 < 500, so they are looked up
    // one by one. 64 or fewer never count the table.
    if (uuids.size() > kFewRows && static_cast<std::int64_t>(uuids.size()) * 4 >= countRows(table))
        return syncRows(table);
    SqliteStatement& st = statement((std::string("syncRow ") + table).c_str(),
                                    [table] { return syncRowsSql(table, " WHERE \"uuid\" = ?"); });
    std::vector<SyncRow> out;
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(uuids.size()));
    for (const QString& uuid : uuids) {
        // A uuid named twice is looked up once, so no row appears twice in the answer.
        if (seen.contains(uuid))
            continue;
        seen.insert(uuid);
        st.bind(1, uuid);
        try {
            if (st.step())
                appendSyncRow(st, out);
        } catch (...) {
            st.reset();
            throw;
        }
        st.reset();
    }
    return out;
}

std::int64_t AppDbTxn::countRows(const char* table)
{
    table = syncedTable(table);
    SqliteStatement& count = statement((std::string("countRows ") + table).c_str(),
                                       [table] { return std::string("SELECT COUNT(*) FROM \"") + table + "\""; });
    // COUNT(*) always yields one row; the 0 covers a step that yields none.
    const std::int64_t rows = count.step() ? count.int64(0) : 0;
    count.reset();
    return rows;
}

void AppDbTxn::upsertTask(const Task& t)
{
    SqliteStatement& st = statement("upsertTask", [] { return dbrows::upsertSql("tasks"); });
    dbrows::bindTask(st, t);
    // The bit is set before the write, so a failing write still reports its table as touched.
    m_touched |= kTasksTable;
    // The kept live task list notes the written uuid so refreshActiveTasks can re-read just that
    // task; when noteWritten reports false, the list is dropped and read whole next time.
    if (m_c.active.valid && !m_c.active.noteWritten(t.uuid))
        m_c.active = {};
    st.step();
    st.reset();
}

void AppDbTxn::upsertProject(const Project& p)
{
    SqliteStatement& st = statement("upsertProject", [] { return dbrows::upsertSql("projects"); });
    dbrows::bindProject(st, p);
    m_touched |= kProjectsTable;
    st.step();
    st.reset();
}

void AppDbTxn::upsertEmployer(const Employer& e)
{
    SqliteStatement& st = statement("upsertEmployer", [] { return dbrows::upsertSql("employers"); });
    dbrows::bindEmployer(st, e);
    m_touched |= kEmployersTable;
    st.step();
    st.reset();
}

std::optional<QString> AppDbTxn::getMeta(const QString& key)
{
    SqliteStatement& st = statement("getMeta", [] { return dbrows::selectSql("meta", " WHERE \"key\" = ?"); });
    st.bind(1, key);
    std::optional<QString> out;
    if (st.step())
        out = dbrows::RowReader(st, "meta").text("value");
    st.reset();
    return out;
}

void AppDbTxn::setMeta(const QString& key, const QString& value)
{
    SqliteStatement& st = statement("setMeta", [] { return dbrows::upsertSql("meta"); });
    dbrows::RowBinder row(st, "meta");
    row.bind("key", key);
    row.bind("value", value);
    row.finish();
    m_touched |= kMetaTable;
    st.step();
    st.reset();
}

std::int64_t AppDbTxn::nextSeq()
{
    bool ok = false;
    // A missing counter reads as "0"; text that is not a number also falls back to 0.
    std::int64_t last = getMeta(metakey::kNextSeq).value_or(QStringLiteral("0")).toLongLong(&ok);
    if (!ok)
        last = 0;
    // A damaged or rewound counter must not hand out a number still queued: every later change would fail on
    // the outbox's key. The highest queued number is a floor whatever the counter says.
    SqliteStatement& highest =
        statement("highestSeq", [] { return std::string("SELECT MAX(\"seq\") FROM \"outbox\""); });
    // MAX over an empty outbox gives NULL, which optInt64 turns into none.
    const std::optional<std::int64_t> queued = highest.step() ? highest.optInt64(0) : std::nullopt;
    highest.reset();
    constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
    // Example: counter at the maximum with seq 7 queued gives last 7 and next 8; with nothing
    // queued, last becomes 0, a new client id is stored, and next is 1.
    if (last == kLast && queued.value_or(0) < kLast) {
        // A counter at its end (damaged, since nobody queues that many changes) would block every change for
        // good. Numbering goes on after what is queued, so push order stays the order of queuing; with nothing
        // queued it starts again from 1 under a new client id, so the server never takes a new change for one
        // it has already applied under the same number.
        last = queued.value_or(0);
        if (!queued)
            setMeta(metakey::kClientId, QUuid::createUuid().toString(QUuid::Id128));
    }
    // Example: the counter says 3 but seq 10 is queued, so next is 11.
    if (queued && *queued > last)
        last = *queued;
    if (last == kLast)
        throw UserError(QStringLiteral("error.seqUsedUp"), "The sequence numbers of queued changes are used up");
    const std::int64_t next = last + 1;
    // The new counter is stored before returning; AppDb::nextSeq runs this inside a transaction,
    // so reading, raising and storing the counter is one all-or-nothing step.
    setMeta(metakey::kNextSeq, QString::number(next));
    return next;
}

void AppDbTxn::appendOp(const SyncOp& op)
{
    // No conflict handling: a number already queued fails the insert.
    SqliteStatement& st = statement("appendOp", [] { return dbrows::insertSql("outbox"); });
    dbrows::RowBinder row(st, "outbox");
    row.bind("seq", op.seq);
    row.bind("type", op.type);
    row.bind("client_ts", op.clientTs);
    // The payload is stored as compact JSON text.
    row.bind("payload_json", compact(op.payload));
    row.finish();
    m_touched |= kOutboxTable;
    st.step();
    st.reset();
}

std::vector<SyncOp> AppDbTxn::allOps()
{
    SqliteStatement& st = statement("allOps", [] { return dbrows::selectSql("outbox", " ORDER BY \"seq\" ASC"); });
    std::vector<SyncOp> out;
    try {
        while (st.step()) {
            // An unreadable change stays where it is: it is never sent and never removed, and the readable ones
            // behind it still go out.
            if (auto op = dbrows::readRow<SyncOp>(st, "outbox", dbrows::readOp, m_c.reported, "queued change, seq"))
                out.push_back(std::move(*op));
        }
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return out;
}

void AppDbTxn::removeOps(const std::vector<std::int64_t>& seqs)
{
    if (seqs.empty())
        return;
    // One placeholder per number: three seqs build "IN (?, ?, ?)". The text varies with the count,
    // so this statement is built each time rather than kept.
    std::string sql = "DELETE FROM \"outbox\" WHERE \"seq\" IN (";
    for (size_t i = 0; i < seqs.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ")";
    SqliteStatement st(m_c.db, sql);
    for (size_t i = 0; i < seqs.size(); ++i)
        st.bind(static_cast<int>(i + 1), seqs[i]);
    m_touched |= kOutboxTable;
    st.step();
}

void AppDbTxn::clearAll()
{
    // Each table's rows are deleted; the kept live task list is dropped too, as the tasks it holds
    // are gone.
    for (const char* t : {"tasks", "employers", "projects", "outbox", "meta"})
        m_c.db.exec(std::string("DELETE FROM \"") + t + "\"");
    m_c.active = {};
    m_touched |= kAllTables;
}

AppDb::AppDb(DirectoryProvider directory, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_conn(std::make_unique<AppDbTxn::Connection>()),
      m_worker(std::make_unique<DbWorker>())
{
}

AppDb::~AppDb()
{
    // The worker is released before any other member is destroyed, since the work it runs reaches
    // m_conn and the live queries through this object.
    m_worker.reset();
}

void AppDb::execute(const std::function<void(AppDbTxn&)>& work, bool inTransaction, unsigned& touched)
{
    openIfNeeded();
    AppDbTxn txn(*m_conn);
    // Without a transaction, touched is passed on even when work throws, so tables written before
    // the failure still make their live queries re-read.
    if (!inTransaction) {
        try {
            work(txn);
        } catch (...) {
            touched = txn.touched();
            throw;
        }
        touched = txn.touched();
        return;
    }
    // IMMEDIATE takes SQLite's write lock at the start, so work that reads and then writes, like
    // nextSeq, cannot fail later when it first writes.
    m_conn->db.exec("BEGIN IMMEDIATE");
    try {
        work(txn);
        m_conn->db.exec("COMMIT");
    } catch (...) {
        // The ROLLBACK's own result is ignored, so the exception rethrown below is always the one
        // the work raised.
        sqlite3_exec(m_conn->db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        // The kept task list may hold rows read inside the step that is now undone.
        m_conn->active = {};
        throw;
    }
    // After a rollback touched stays as the caller set it, since nothing written was kept.
    touched = txn.touched();
}

void AppDb::submit(std::function<void(AppDbTxn&)> work, std::function<void(std::exception_ptr)> onError)
{
    m_worker->post([this, work = std::move(work), onError = std::move(onError)] {
        unsigned touched = 0;
        try {
            // The touched tables are dropped here: submit serves live query selects, and no
            // tablesChanged call follows them.
            execute(work, false, touched);
        } catch (...) {
            // onError runs on the worker thread; LiveQuery::runSelect's handler queues the failure
            // to the query's own thread.
            onError(std::current_exception());
        }
    });
}

QCoro::Task<std::vector<Task>> AppDb::allTasks()
{
    return run([](AppDbTxn& t) { return t.allTasks(); });
}

QCoro::Task<std::vector<Project>> AppDb::allProjects()
{
    return run([](AppDbTxn& t) { return t.allProjects(); });
}

QCoro::Task<std::vector<Employer>> AppDb::allEmployers()
{
    return run([](AppDbTxn& t) { return t.allEmployers(); });
}

QCoro::Task<> AppDb::upsertTask(Task task)
{
    return run([task = std::move(task)](AppDbTxn& t) { t.upsertTask(task); });
}

QCoro::Task<> AppDb::upsertProject(Project p)
{
    return run([p = std::move(p)](AppDbTxn& t) { t.upsertProject(p); });
}

QCoro::Task<> AppDb::upsertEmployer(Employer e)
{
    return run([e = std::move(e)](AppDbTxn& t) { t.upsertEmployer(e); });
}

QCoro::Task<std::optional<QString>> AppDb::getMeta(QString key)
{
    return run([key = std::move(key)](AppDbTxn& t) { return t.getMeta(key); });
}

QCoro::Task<> AppDb::setMeta(QString key, QString value)
{
    return run([key = std::move(key), value = std::move(value)](AppDbTxn& t) { t.setMeta(key, value); });
}

QCoro::Task<std::int64_t> AppDb::nextSeq()
{
    return transaction([](AppDbTxn& t) { return t.nextSeq(); });
}

QCoro::Task<> AppDb::appendOp(SyncOp op)
{
    return run([op = std::move(op)](AppDbTxn& t) { t.appendOp(op); });
}

QCoro::Task<std::vector<SyncOp>> AppDb::allOps()
{
    return run([](AppDbTxn& t) { return t.allOps(); });
}

QCoro::Task<> AppDb::removeOps(std::vector<std::int64_t> seqs)
{
    // An empty list finishes at once, without opening the database or posting to the worker.
    if (seqs.empty())
        return []() -> QCoro::Task<> { co_return; }();
    return run([seqs = std::move(seqs)](AppDbTxn& t) { t.removeOps(seqs); });
}

// clearAll runs inside transaction rather than run, so its five deletes are all undone together if
// any one of them fails.
QCoro::Task<> AppDb::clearAll()
{
    // One transaction, so a switch of account never leaves one user's rows beside another's bookkeeping.
    return transaction([](AppDbTxn& t) { t.clearAll(); });
}

} // namespace wb
