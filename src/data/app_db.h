#pragma once

#include "data/db_worker.h"
#include "data/sqlite.h"
#include "models/errors.h"
#include "models/records.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace wb {

class AppDb;

// The tables a statement touched; live queries re-run when their table is among them.
enum DbTable : unsigned
{
    kTasksTable = 1u << 0,
    kEmployersTable = 1u << 1,
    kProjectsTable = 1u << 2,
    kOutboxTable = 1u << 3,
    kMetaTable = 1u << 4,
    kAllTables = 0x1f,
};

// Synchronous access to the open database, handed to work that runs on the database worker. Everything one
// piece of work does through it is seen by other callers as one step; with AppDb::transaction it is also
// all-or-nothing.
class AppDbTxn
{
public:
    std::vector<Task> allTasks();
    // Tasks marked in progress and not deleted, in row order.
    std::vector<Task> runningTasks();
    std::vector<Project> allProjects();
    std::vector<Employer> allEmployers();
    std::vector<Task> activeTasks();
    // The same list, shared: a list unchanged since the last read is the same object.
    std::shared_ptr<const std::vector<Task>> activeTaskList();
    std::vector<Task> archivedTasks();
    std::vector<Project> liveProjects();
    std::vector<Employer> liveEmployers();
    std::optional<Task> taskByUuid(const QString& uuid);

    // What the pull's rules need of one local row, read without building the whole record.
    struct SyncRow
    {
        QString uuid;
        bool pending = false;
        Instant updatedAt;
        std::int64_t v = 0;
        std::optional<Instant> activeSince; // tasks only
    };
    // Every row of "tasks", "employers" or "projects"; a row whose times cannot be read is left out, as the
    // record lists leave it out.
    std::vector<SyncRow> syncRows(const char* table);
    // The rows among them whose uuid is in `uuids` (each once, in no defined order); a list that names a good
    // share of the table may be answered with every row.
    std::vector<SyncRow> syncRows(const char* table, const std::vector<QString>& uuids);
    // How many rows "tasks", "employers" or "projects" holds.
    std::int64_t countRows(const char* table);

    void upsertTask(const Task& t);
    void upsertProject(const Project& p);
    void upsertEmployer(const Employer& e);

    std::optional<QString> getMeta(const QString& key);
    void setMeta(const QString& key, const QString& value);

    std::int64_t nextSeq();
    void appendOp(const SyncOp& op);
    std::vector<SyncOp> allOps();
    void removeOps(const std::vector<std::int64_t>& seqs);
    void clearAll();

    unsigned touched() const { return m_touched; }

private:
    friend class AppDb;
    struct Connection;
    explicit AppDbTxn(Connection& c) : m_c(c) {}
    // The prepared statement kept under `key`; its SQL text is only built (by makeSql) the first time.
    template <typename MakeSql> SqliteStatement& statement(const char* key, MakeSql makeSql);
    // Brings the kept live task list up to date by reading again only the tasks written since it was read;
    // false when it cannot be kept and has been dropped.
    bool refreshActiveTasks();
    // The whole live task list, read from the table.
    std::shared_ptr<const std::vector<Task>> readActiveTasks(bool keep, std::int64_t version);

    Connection& m_c;
    unsigned m_touched = 0;
};

// A list the screens watch: the select runs when it is first listened to and again after every write to its
// table. Bursts of writes are coalesced, but the last emission always reflects the final state.
class LiveQueryBase : public QObject
{
    Q_OBJECT
public:
    bool hasValue() const { return m_hasValue; }
    bool hasError() const { return m_error.has_value(); }
    // The failure in the program's words, for the log; failure() is the error itself, for the user's sentence.
    QString error() const { return m_error.value_or(QString()); }
    std::exception_ptr failure() const { return m_failure; }
    unsigned table() const { return m_table; }
    // A write has changed its table and the list it holds is being read again.
    bool refreshing() const { return m_dirty || m_inFlight; }

    // Starts the query when it has not run yet; later writes re-run it.
    void listen();

Q_SIGNALS:
    void updated();

protected:
    LiveQueryBase(AppDb* db, unsigned table);
    virtual void runSelect() = 0;
    void delivered();
    void failed(const QString& error, std::exception_ptr failure);

    AppDb* m_db;
    bool m_hasValue = false;
    std::optional<QString> m_error;
    std::exception_ptr m_failure;

private:
    friend class AppDb;
    void markDirty();
    void schedule();

    unsigned m_table;
    bool m_listening = false;
    bool m_inFlight = false;
    bool m_dirty = false;
    QElapsedTimer m_lastRun;
    QTimer m_throttle;
};

template <typename T> class LiveQuery : public LiveQueryBase
{
public:
    using Rows = std::shared_ptr<const std::vector<T>>;
    using Select = std::function<Rows(AppDbTxn&)>;

    LiveQuery(AppDb* db, unsigned table, Select select) : LiveQueryBase(db, table), m_select(std::move(select)) {}
    Rows rows() const { return m_rows; }

protected:
    void runSelect() override;

private:
    Select m_select;
    Rows m_rows = std::make_shared<const std::vector<T>>();
};

// The local database: tasks, clients, projects, the outbox and bookkeeping in one SQLite file. The file is
// opened by the first operation; statements run one after another on a background worker and their results
// come back on the thread that owns the AppDb.
class AppDb : public QObject
{
    Q_OBJECT
public:
    // Returns the directory that holds the file, or an empty text when there is none.
    using DirectoryProvider = std::function<QString()>;
    static constexpr const char* kFileName = "hourloom.sqlite";

    explicit AppDb(DirectoryProvider directory, QObject* parent = nullptr);
    ~AppDb() override;

    LiveQuery<Task>* watchTasks();
    LiveQuery<Task>* watchArchivedTasks();
    LiveQuery<Project>* watchProjects();
    LiveQuery<Employer>* watchEmployers();

    QCoro::Task<std::vector<Task>> allTasks();
    QCoro::Task<std::vector<Project>> allProjects();
    QCoro::Task<std::vector<Employer>> allEmployers();
    QCoro::Task<> upsertTask(Task t);
    QCoro::Task<> upsertProject(Project p);
    QCoro::Task<> upsertEmployer(Employer e);
    QCoro::Task<std::optional<QString>> getMeta(QString key);
    QCoro::Task<> setMeta(QString key, QString value);
    QCoro::Task<std::int64_t> nextSeq();
    QCoro::Task<> appendOp(SyncOp op);
    QCoro::Task<std::vector<SyncOp>> allOps();
    QCoro::Task<> removeOps(std::vector<std::int64_t> seqs);
    QCoro::Task<> clearAll();

    // Runs fn(AppDbTxn&) on the worker as one step, without (run) or inside (transaction) an SQLite transaction.
    template <typename F> auto run(F fn) -> QCoro::Task<std::invoke_result_t<F, AppDbTxn&>>
    {
        return call<std::invoke_result_t<F, AppDbTxn&>>(std::move(fn), false);
    }
    template <typename F> auto transaction(F fn) -> QCoro::Task<std::invoke_result_t<F, AppDbTxn&>>
    {
        return call<std::invoke_result_t<F, AppDbTxn&>>(std::move(fn), true);
    }

    // Posts work to the worker with the database open; for work that delivers its own result (live queries).
    void submit(std::function<void(AppDbTxn&)> work, std::function<void(std::exception_ptr)> onError);

private:
    struct Unit
    {
    };
    template <typename R> struct Call;
    template <typename R, typename F> QCoro::Task<R> call(F fn, bool inTransaction);
    void execute(const std::function<void(AppDbTxn&)>& work, bool inTransaction, unsigned& touched);
    void tablesChanged(unsigned tables);
    void openIfNeeded();

    DirectoryProvider m_directory;
    std::unique_ptr<AppDbTxn::Connection> m_conn; // worker thread only
    std::vector<LiveQueryBase*> m_queries;
    LiveQuery<Task>* m_tasks = nullptr;
    LiveQuery<Task>* m_archived = nullptr;
    LiveQuery<Project>* m_projects = nullptr;
    LiveQuery<Employer>* m_employers = nullptr;
    std::unique_ptr<DbWorker> m_worker; // last member: joined first, while the rest still exists
};

template <typename R> struct AppDb::Call
{
    AppDb* db;
    std::function<R(AppDbTxn&)> fn;
    bool inTransaction;
    std::optional<R> result;
    std::exception_ptr error;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        db->m_worker->post([this, h] {
            unsigned touched = 0;
            try {
                db->execute([this](AppDbTxn& t) { result.emplace(fn(t)); }, inTransaction, touched);
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                db,
                [db = db, h, touched] {
                    db->tablesChanged(touched);
                    h.resume();
                },
                Qt::QueuedConnection);
        });
    }
    R await_resume()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
};

template <typename R, typename F> QCoro::Task<R> AppDb::call(F fn, bool inTransaction)
{
    // Named awaiters and tasks: g++ 12 destroys some temporaries of a co_await expression twice.
    if constexpr (std::is_void_v<R>) {
        Call<Unit> c{this,
                     [fn = std::move(fn)](AppDbTxn& t) mutable {
                         fn(t);
                         return Unit{};
                     },
                     inTransaction,
                     {},
                     {}};
        co_await c;
    } else {
        Call<R> c{this, std::move(fn), inTransaction, {}, {}};
        co_return co_await c;
    }
}

template <typename T> void LiveQuery<T>::runSelect()
{
    QPointer<LiveQuery<T>> self(this);
    m_db->submit(
        [self, select = m_select](AppDbTxn& t) {
            Rows rows = select(t);
            QMetaObject::invokeMethod(
                self.data(),
                [self, rows] {
                    if (!self)
                        return;
                    self->m_rows = rows;
                    self->m_hasValue = true;
                    self->m_error.reset();
                    self->m_failure = nullptr;
                    self->delivered();
                },
                Qt::QueuedConnection);
        },
        [self](std::exception_ptr e) {
            const QString message = exceptionText(e);
            QMetaObject::invokeMethod(
                self.data(),
                [self, message, e] {
                    if (self)
                        self->failed(message, e);
                },
                Qt::QueuedConnection);
        });
}

} // namespace wb
