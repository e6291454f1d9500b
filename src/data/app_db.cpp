#include "data/app_db.h"

#include "data/schema.h"
#include "models/errors.h"

#include <QDir>
#include <QLoggingCategory>

#include <set>

namespace wb {

namespace {

Q_LOGGING_CATEGORY(lcDb, "wb.db")

constexpr int kMinRequeryGapMs = 30;

std::string columnList(const char* table)
{
    std::string out;
    for (const schema::Column& c : schema::table(table).columns) {
        if (!out.empty())
            out += ", ";
        out += std::string("\"") + c.name + "\"";
    }
    return out;
}

std::string selectSql(const char* table, const std::string& tail = {})
{
    return "SELECT " + columnList(table) + " FROM \"" + table + "\"" + tail;
}

std::string upsertSql(const char* table)
{
    const schema::Table& t = schema::table(table);
    std::string placeholders;
    std::string updates;
    for (const schema::Column& c : t.columns) {
        if (!placeholders.empty()) {
            placeholders += ", ";
            updates += ", ";
        }
        placeholders += "?";
        updates += std::string("\"") + c.name + "\" = excluded.\"" + c.name + "\"";
    }
    return "INSERT INTO \"" + std::string(table) + "\" (" + columnList(table) + ") VALUES (" + placeholders +
           ") ON CONFLICT(\"" + t.key + "\") DO UPDATE SET " + updates;
}

std::optional<Instant> optTime(const SqliteStatement& st, int col)
{
    if (st.isNull(col))
        return std::nullopt;
    return Instant::parseStored(st.text(col));
}

Instant time(const SqliteStatement& st, int col)
{
    return Instant::parseStored(st.text(col));
}

std::optional<QString> optTimeText(const std::optional<Instant>& t)
{
    return t ? std::optional(t->toText()) : std::nullopt;
}

Task readTask(const SqliteStatement& st)
{
    Task t;
    t.uuid = st.text(0);
    t.id = st.optInt64(1);
    t.number = st.optInt64(2);
    t.v = st.int64(3);
    t.title = st.text(4);
    t.description = st.text(5);
    t.status = TaskStatusX::fromApi(st.utf8(6));
    t.employerId = st.optInt64(7);
    t.employerUuid = st.optText(8);
    t.projectId = st.optInt64(9);
    t.projectUuid = st.optText(10);
    t.projectName = st.optText(11);
    t.projectColor = st.optText(12);
    t.projectCode = st.optText(13);
    t.createdAt = time(st, 14);
    t.updatedAt = time(st, 15);
    t.archivedAt = optTime(st, 16);
    t.deletedAt = optTime(st, 17);
    t.pending = st.int64(18) != 0;
    t.totalSeconds = st.real(19);
    t.activeSince = optTime(st, 20);
    t.paidAt = optTime(st, 21);
    t.rejectedAt = optTime(st, 22);
    t.rejectComment = st.optText(23);
    t.urgency = st.real(24);
    t.earned = st.optReal(25);
    t.earnedSeconds = st.real(26);
    return t;
}

Project readProject(const SqliteStatement& st)
{
    Project p;
    p.uuid = st.text(0);
    p.id = st.optInt64(1);
    p.v = st.int64(2);
    p.employerUuid = st.optText(3);
    p.employerId = st.optInt64(4);
    p.name = st.text(5);
    p.color = st.text(6);
    p.code = st.text(7);
    p.createdAt = time(st, 8);
    p.updatedAt = time(st, 9);
    p.deletedAt = optTime(st, 10);
    p.pending = st.int64(11) != 0;
    return p;
}

Employer readEmployer(const SqliteStatement& st)
{
    Employer e;
    e.uuid = st.text(0);
    e.id = st.optInt64(1);
    e.v = st.int64(2);
    e.name = st.text(3);
    e.hourlyRate = st.real(4);
    e.color = st.text(5);
    e.createdAt = time(st, 6);
    e.updatedAt = time(st, 7);
    e.deletedAt = optTime(st, 8);
    e.pending = st.int64(9) != 0;
    return e;
}

// One row that cannot be turned into its record (a time text that does not parse, say) is left out and named
// in the log by its key, the first column, so it never hides the rows around it. A failing step is the file's
// fault and still fails.
// Keys of unreadable rows already named in the log: a live list re-reads them after every write.
using Reported = std::set<std::string>;

template <typename T, typename Reader>
std::optional<T> readRow(const SqliteStatement& st, Reader read, Reported& reported, const char* what = "row, uuid")
{
    std::string why;
    try {
        return read(st);
    } catch (const FormatError& e) {
        why = e.what();
    } catch (const TypeError& e) {
        why = e.what();
    }
    const QString key = st.text(0);
    if (reported.insert(what + (" " + key.toStdString())).second)
        qCWarning(lcDb).noquote() << "Skipped an unreadable" << what << key << "-" << QString::fromStdString(why);
    return std::nullopt;
}

template <typename T, typename Reader> std::vector<T> readAll(SqliteStatement& st, Reader read, Reported& reported)
{
    std::vector<T> out;
    try {
        while (st.step())
            if (auto row = readRow<T>(st, read, reported))
                out.push_back(std::move(*row));
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return out;
}

// The queued change of one outbox row (seq, type, client_ts, payload_json); the payload must be a JSON object.
SyncOp readOp(const SqliteStatement& st)
{
    SyncOp op;
    op.seq = st.int64(0);
    op.type = st.text(1);
    op.clientTs = Instant::parseStored(st.text(2));
    Json payload = parseJson(st.utf8(3));
    if (payload.is_discarded())
        throw FormatError("outbox payload of seq " + std::to_string(op.seq) + " is not JSON or nested too deeply");
    if (!payload.is_object())
        throw TypeError("outbox payload of seq " + std::to_string(op.seq) + " is not an object");
    op.payload = std::move(payload);
    return op;
}

} // namespace

// The worker's side of the database: the connection, its prepared statements and a remembered opening failure.
struct AppDbTxn::Connection
{
    SqliteConnection db;
    std::map<std::string, std::unique_ptr<SqliteStatement>> statements;
    std::optional<std::string> openError;
    int errorCode = 0;
    Reported reported;
};

SqliteStatement& AppDbTxn::statement(const char* key, const std::string& sql)
{
    auto& slot = m_c.statements[key];
    if (!slot)
        slot = std::make_unique<SqliteStatement>(m_c.db, sql);
    slot->reset();
    return *slot;
}

std::vector<Task> AppDbTxn::allTasks()
{
    return readAll<Task>(statement("allTasks", selectSql("tasks")), readTask, m_c.reported);
}

std::vector<Task> AppDbTxn::runningTasks()
{
    return readAll<Task>(statement("runningTasks", selectSql("tasks", " WHERE \"status\" = 'in_progress' AND "
                                                                      "\"deleted_at\" IS NULL ORDER BY rowid")),
                         readTask, m_c.reported);
}

std::vector<Project> AppDbTxn::allProjects()
{
    return readAll<Project>(statement("allProjects", selectSql("projects")), readProject, m_c.reported);
}

std::vector<Employer> AppDbTxn::allEmployers()
{
    return readAll<Employer>(statement("allEmployers", selectSql("employers")), readEmployer, m_c.reported);
}

std::vector<Task> AppDbTxn::activeTasks()
{
    return readAll<Task>(
        statement("activeTasks", selectSql("tasks", " WHERE \"deleted_at\" IS NULL AND "
                                                    "\"archived_at\" IS NULL ORDER BY \"created_at\" ASC")),
        readTask, m_c.reported);
}

std::vector<Task> AppDbTxn::archivedTasks()
{
    return readAll<Task>(statement("archivedTasks", selectSql("tasks", " WHERE \"deleted_at\" IS NULL AND "
                                                                       "\"archived_at\" IS NOT NULL ORDER BY "
                                                                       "\"archived_at\" DESC")),
                         readTask, m_c.reported);
}

std::vector<Project> AppDbTxn::liveProjects()
{
    return readAll<Project>(
        statement("liveProjects", selectSql("projects", " WHERE \"deleted_at\" IS NULL ORDER BY \"name\" ASC")),
        readProject, m_c.reported);
}

std::vector<Employer> AppDbTxn::liveEmployers()
{
    return readAll<Employer>(
        statement("liveEmployers", selectSql("employers", " WHERE \"deleted_at\" IS NULL ORDER BY \"name\" ASC")),
        readEmployer, m_c.reported);
}

std::optional<Task> AppDbTxn::taskByUuid(const QString& uuid)
{
    SqliteStatement& st = statement("taskByUuid", selectSql("tasks", " WHERE \"uuid\" = ?"));
    st.bind(1, uuid);
    std::optional<Task> out;
    try {
        if (st.step())
            out = readRow<Task>(st, readTask, m_c.reported);
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    return out;
}

void AppDbTxn::upsertTask(const Task& t)
{
    SqliteStatement& st = statement("upsertTask", upsertSql("tasks"));
    int i = 1;
    st.bind(i++, t.uuid);
    st.bind(i++, t.id);
    st.bind(i++, t.number);
    st.bind(i++, t.v);
    st.bind(i++, t.title);
    st.bind(i++, t.description);
    st.bind(i++, std::string(TaskStatusX::apiLatin1(t.status)));
    st.bind(i++, t.employerId);
    st.bind(i++, t.employerUuid);
    st.bind(i++, t.projectId);
    st.bind(i++, t.projectUuid);
    st.bind(i++, t.projectName);
    st.bind(i++, t.projectColor);
    st.bind(i++, t.projectCode);
    st.bind(i++, t.createdAt.toText());
    st.bind(i++, t.updatedAt.toText());
    st.bind(i++, optTimeText(t.archivedAt));
    st.bind(i++, optTimeText(t.deletedAt));
    st.bind(i++, t.pending);
    st.bind(i++, t.totalSeconds);
    st.bind(i++, optTimeText(t.activeSince));
    st.bind(i++, optTimeText(t.paidAt));
    st.bind(i++, optTimeText(t.rejectedAt));
    st.bind(i++, t.rejectComment);
    st.bind(i++, t.urgency);
    st.bind(i++, t.earned);
    st.bind(i++, t.earnedSeconds);
    m_touched |= kTasksTable;
    st.step();
    st.reset();
}

void AppDbTxn::upsertProject(const Project& p)
{
    SqliteStatement& st = statement("upsertProject", upsertSql("projects"));
    int i = 1;
    st.bind(i++, p.uuid);
    st.bind(i++, p.id);
    st.bind(i++, p.v);
    st.bind(i++, p.employerUuid);
    st.bind(i++, p.employerId);
    st.bind(i++, p.name);
    st.bind(i++, p.color);
    st.bind(i++, p.code);
    st.bind(i++, p.createdAt.toText());
    st.bind(i++, p.updatedAt.toText());
    st.bind(i++, optTimeText(p.deletedAt));
    st.bind(i++, p.pending);
    m_touched |= kProjectsTable;
    st.step();
    st.reset();
}

void AppDbTxn::upsertEmployer(const Employer& e)
{
    SqliteStatement& st = statement("upsertEmployer", upsertSql("employers"));
    int i = 1;
    st.bind(i++, e.uuid);
    st.bind(i++, e.id);
    st.bind(i++, e.v);
    st.bind(i++, e.name);
    st.bind(i++, e.hourlyRate);
    st.bind(i++, e.color);
    st.bind(i++, e.createdAt.toText());
    st.bind(i++, e.updatedAt.toText());
    st.bind(i++, optTimeText(e.deletedAt));
    st.bind(i++, e.pending);
    m_touched |= kEmployersTable;
    st.step();
    st.reset();
}

std::optional<QString> AppDbTxn::getMeta(const QString& key)
{
    SqliteStatement& st = statement("getMeta", "SELECT \"value\" FROM \"meta\" WHERE \"key\" = ?");
    st.bind(1, key);
    std::optional<QString> out;
    if (st.step())
        out = st.text(0);
    st.reset();
    return out;
}

void AppDbTxn::setMeta(const QString& key, const QString& value)
{
    SqliteStatement& st = statement("setMeta", "INSERT INTO \"meta\" (\"key\", \"value\") VALUES (?, ?) "
                                               "ON CONFLICT(\"key\") DO UPDATE SET \"value\" = excluded.\"value\"");
    st.bind(1, key);
    st.bind(2, value);
    m_touched |= kMetaTable;
    st.step();
    st.reset();
}

std::int64_t AppDbTxn::nextSeq()
{
    bool ok = false;
    std::int64_t last = getMeta(QStringLiteral("next_seq")).value_or(QStringLiteral("0")).toLongLong(&ok);
    if (!ok)
        last = 0;
    const std::int64_t next = last + 1;
    setMeta(QStringLiteral("next_seq"), QString::number(next));
    return next;
}

void AppDbTxn::appendOp(const SyncOp& op)
{
    SqliteStatement& st = statement("appendOp", "INSERT INTO \"outbox\" (\"seq\", \"type\", \"client_ts\", "
                                                "\"payload_json\") VALUES (?, ?, ?, ?)");
    st.bind(1, op.seq);
    st.bind(2, op.type);
    st.bind(3, op.clientTs.toText());
    st.bind(4, compact(op.payload));
    m_touched |= kOutboxTable;
    st.step();
    st.reset();
}

std::vector<SyncOp> AppDbTxn::allOps()
{
    SqliteStatement& st =
        statement("allOps", "SELECT \"seq\", \"type\", \"client_ts\", \"payload_json\" FROM \"outbox\" ORDER BY "
                            "\"seq\" ASC");
    std::vector<SyncOp> out;
    try {
        while (st.step()) {
            // An unreadable change stays where it is: it is never sent and never removed, and the readable ones
            // behind it still go out.
            if (auto op = readRow<SyncOp>(st, readOp, m_c.reported, "queued change, seq"))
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
    for (const char* t : {"tasks", "employers", "projects", "outbox", "meta"})
        m_c.db.exec(std::string("DELETE FROM \"") + t + "\"");
    m_touched |= kAllTables;
}

LiveQueryBase::LiveQueryBase(AppDb* db, unsigned table) : QObject(db), m_db(db), m_table(table)
{
    m_throttle.setSingleShot(true);
    connect(&m_throttle, &QTimer::timeout, this, &LiveQueryBase::schedule);
}

void LiveQueryBase::listen()
{
    if (m_listening)
        return;
    m_listening = true;
    markDirty();
}

void LiveQueryBase::markDirty()
{
    if (!m_listening)
        return;
    m_dirty = true;
    schedule();
}

void LiveQueryBase::schedule()
{
    if (!m_dirty || m_inFlight || m_throttle.isActive())
        return;
    // One select in flight at a time, and at most one per short gap: a burst of writes costs a few selects, and
    // the one that runs after the last write shows the final state.
    if (m_lastRun.isValid() && m_lastRun.elapsed() < kMinRequeryGapMs) {
        m_throttle.start(kMinRequeryGapMs - static_cast<int>(m_lastRun.elapsed()));
        return;
    }
    m_dirty = false;
    m_inFlight = true;
    m_lastRun.start();
    runSelect();
}

void LiveQueryBase::delivered()
{
    m_inFlight = false;
    Q_EMIT updated();
    schedule();
}

void LiveQueryBase::failed(const QString& error)
{
    m_error = error;
    delivered();
}

AppDb::AppDb(DirectoryProvider directory, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_conn(std::make_unique<AppDbTxn::Connection>()),
      m_worker(std::make_unique<DbWorker>())
{
}

AppDb::~AppDb()
{
    m_worker.reset();
}

LiveQuery<Task>* AppDb::watchTasks()
{
    if (!m_tasks) {
        m_tasks = new LiveQuery<Task>(this, kTasksTable, [](AppDbTxn& t) { return t.activeTasks(); });
        m_queries.push_back(m_tasks);
    }
    return m_tasks;
}

LiveQuery<Task>* AppDb::watchArchivedTasks()
{
    if (!m_archived) {
        m_archived = new LiveQuery<Task>(this, kTasksTable, [](AppDbTxn& t) { return t.archivedTasks(); });
        m_queries.push_back(m_archived);
    }
    return m_archived;
}

LiveQuery<Project>* AppDb::watchProjects()
{
    if (!m_projects) {
        m_projects = new LiveQuery<Project>(this, kProjectsTable, [](AppDbTxn& t) { return t.liveProjects(); });
        m_queries.push_back(m_projects);
    }
    return m_projects;
}

LiveQuery<Employer>* AppDb::watchEmployers()
{
    if (!m_employers) {
        m_employers = new LiveQuery<Employer>(this, kEmployersTable, [](AppDbTxn& t) { return t.liveEmployers(); });
        m_queries.push_back(m_employers);
    }
    return m_employers;
}

void AppDb::tablesChanged(unsigned tables)
{
    if (!tables)
        return;
    for (LiveQueryBase* q : m_queries)
        if (q->table() & tables)
            q->markDirty();
}

void AppDb::openIfNeeded()
{
    auto& c = *m_conn;
    if (c.openError)
        throw DbError(c.errorCode, *c.openError);
    if (c.db.isOpen())
        return;
    try {
        const QString dir = m_directory ? m_directory() : QString();
        if (dir.isEmpty())
            throw DbError(0, "Unable to get application support directory");
        if (!QDir().mkpath(dir))
            throw DbError(0, "Unable to create the data directory " + dir.toStdString());
        const std::string path = QDir(dir).filePath(QString::fromLatin1(kFileName)).toStdString();
        c.db.open(path);
        if (c.db.isReadOnly())
            throw DbError(SQLITE_READONLY, "The database file is read-only: " + path);

        // WAL keeps readers and the writer apart; synchronous=FULL makes every committed step survive not only a
        // killed process but also a power cut, which matters more here than write latency.
        c.db.exec("PRAGMA journal_mode = WAL");
        c.db.exec("PRAGMA synchronous = FULL");
        const std::int64_t version = c.db.userVersion();
        if (version != schema::kVersion) {
            // Creation or upgrade and the new version form one transaction, so a failure leaves the old version
            // and the next start runs the same steps again.
            c.db.exec("BEGIN IMMEDIATE");
            try {
                if (version == 0) {
                    for (const schema::Table& t : schema::tables())
                        c.db.exec(schema::createTableSql(t));
                } else if (version < schema::kVersion) {
                    for (const std::string& sql : schema::upgradeStatements(static_cast<int>(version)))
                        c.db.exec(sql);
                }
                c.db.exec("PRAGMA user_version = " + std::to_string(schema::kVersion));
                c.db.exec("COMMIT");
            } catch (...) {
                sqlite3_exec(c.db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
        c.db.exec("PRAGMA foreign_keys = ON");
    } catch (const DbError& e) {
        c.openError = e.what();
        c.errorCode = e.code();
        c.statements.clear();
        c.db.close();
        throw;
    }
}

void AppDb::execute(const std::function<void(AppDbTxn&)>& work, bool inTransaction, unsigned& touched)
{
    openIfNeeded();
    AppDbTxn txn(*m_conn);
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
    m_conn->db.exec("BEGIN IMMEDIATE");
    try {
        work(txn);
        m_conn->db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_conn->db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    touched = txn.touched();
}

void AppDb::submit(std::function<void(AppDbTxn&)> work, std::function<void(std::exception_ptr)> onError)
{
    m_worker->post([this, work = std::move(work), onError = std::move(onError)] {
        unsigned touched = 0;
        try {
            execute(work, false, touched);
        } catch (...) {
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
    if (seqs.empty())
        return []() -> QCoro::Task<> { co_return; }();
    return run([seqs = std::move(seqs)](AppDbTxn& t) { t.removeOps(seqs); });
}

QCoro::Task<> AppDb::clearAll()
{
    // One transaction, so a switch of account never leaves one user's rows beside another's bookkeeping.
    return transaction([](AppDbTxn& t) { t.clearAll(); });
}

} // namespace wb
