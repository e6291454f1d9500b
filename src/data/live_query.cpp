#include "data/app_db.h"

#include "data/app_db_connection.h"
#include "data/app_db_rows.h"
#include "data/schema.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace wb {

namespace {

// A burst of writes costs a few selects, not one each.
constexpr int kMinRequeryGapMs = 30;

} // namespace

// Rows that tie on a list's order (tasks created in the same millisecond, two clients of one name) keep the order
// they were first stored in, so a shown list never swaps them between two deliveries.

namespace {

// Below this many written tasks the kept list is brought up to date row by row, whatever its length.
constexpr qsizetype kFewWrites = 32;

int createdAtColumn()
{
    const auto& columns = schema::table("tasks").columns;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (std::strcmp(columns[i].name, "created_at") == 0)
            return static_cast<int>(i);
    return -1;
}

} // namespace

std::optional<ActiveTasksCache::Key> ActiveTasksCache::Key::of(std::string_view createdAt, std::int64_t rowid)
{
    if (createdAt.size() > kMaxText)
        return std::nullopt;
    Key key;
    std::copy(createdAt.begin(), createdAt.end(), key.text.begin());
    key.size = static_cast<std::uint8_t>(createdAt.size());
    key.rowid = rowid;
    return key;
}

bool ActiveTasksCache::noteWritten(const QString& uuid)
{
    written.insert(uuid);
    // Reading k tasks one by one costs about what a whole read of 2k costs.
    return written.size() <= kFewWrites || written.size() * 2 <= static_cast<qsizetype>(rows ? rows->size() : 0);
}

std::vector<Task> AppDbTxn::activeTasks()
{
    return *activeTaskList();
}

std::shared_ptr<const std::vector<Task>> AppDbTxn::activeTaskList()
{
    // Inside a transaction the rows read may still be undone, so such a read neither uses nor keeps the list.
    const bool autocommit = sqlite3_get_autocommit(m_c.db.handle()) != 0;
    ActiveTasksCache& cache = m_c.active;
    // Another connection's commit changes this number; the database's own writes do not.
    const auto dataVersion = [this] {
        SqliteStatement& version = statement("dataVersion", [] { return std::string("PRAGMA data_version"); });
        const std::int64_t v = version.step() ? version.int64(0) : -1;
        version.reset();
        return v;
    };
    const std::int64_t version = autocommit ? dataVersion() : -1;
    if (autocommit && cache.valid && version == cache.dataVersion && refreshActiveTasks())
        return cache.rows;
    return readActiveTasks(autocommit, version);
}

std::shared_ptr<const std::vector<Task>> AppDbTxn::readActiveTasks(bool keep, std::int64_t version)
{
    ActiveTasksCache& cache = m_c.active;
    cache = {};
    // Room for exactly the rows there are: grown by doubling, tens of thousands of tasks would be moved again and
    // again, and up to half the room would stay empty for as long as the list is shown.
    SqliteStatement& count = statement("activeTaskCount", [] {
        return std::string("SELECT COUNT(*) FROM \"tasks\" WHERE \"deleted_at\" IS NULL AND \"archived_at\" IS NULL");
    });
    const std::int64_t expected = count.step() ? count.int64(0) : 0;
    count.reset();
    // The list's own columns, then the rowid that breaks ties on the creation time.
    const int rowidAt = static_cast<int>(schema::table("tasks").columns.size());
    const int createdAt = createdAtColumn();
    SqliteStatement& st = statement("activeTasks", [] {
        std::string sql = dbrows::selectSql("tasks", schema::kActiveTasksTail);
        return sql.insert(sql.find(" FROM "), ", rowid");
    });
    std::vector<Task> rows;
    std::vector<ActiveTasksCache::Key> order;
    rows.reserve(static_cast<size_t>(std::max<std::int64_t>(expected, 0)));
    if (keep)
        order.reserve(rows.capacity());
    // Tasks of one client or project repeat its uuid, name, colour and code: read once each, they share one text.
    dbrows::SharedTexts shared;
    const auto readTask = [&shared](const SqliteStatement& row) { return dbrows::readTaskSharing(row, &shared); };
    try {
        while (st.step()) {
            if (auto row = dbrows::readRow<Task>(st, "tasks", readTask, m_c.reported)) {
                rows.push_back(std::move(*row));
                if (keep) {
                    if (auto key = ActiveTasksCache::Key::of(st.utf8View(createdAt), st.int64(rowidAt)))
                        order.push_back(*key);
                    else
                        keep = false;
                }
            }
        }
    } catch (...) {
        st.reset();
        throw;
    }
    st.reset();
    auto list = std::make_shared<const std::vector<Task>>(std::move(rows));
    if (!keep)
        return list;
    // Read before the list: a commit from elsewhere in between makes the next read a whole one again.
    cache.dataVersion = version;
    cache.rows = list;
    cache.order = std::move(order);
    cache.valid = true;
    return list;
}

bool AppDbTxn::refreshActiveTasks()
{
    ActiveTasksCache& cache = m_c.active;
    if (cache.written.isEmpty())
        return true;
    const int rowidAt = static_cast<int>(schema::table("tasks").columns.size());
    const int createdAt = createdAtColumn();
    SqliteStatement& st = statement("activeTaskByUuid", [] {
        std::string sql =
            dbrows::selectSql("tasks", " WHERE \"uuid\" = ? AND \"deleted_at\" IS NULL AND \"archived_at\" IS NULL");
        return sql.insert(sql.find(" FROM "), ", rowid");
    });
    const QSet<QString> written = std::exchange(cache.written, {});
    // The written tasks as they are now, in the list's order.
    std::vector<std::pair<ActiveTasksCache::Key, Task>> fresh;
    fresh.reserve(static_cast<size_t>(written.size()));
    for (const QString& uuid : written) {
        st.bind(1, uuid);
        try {
            if (st.step()) {
                if (auto row = dbrows::readRow<Task>(st, "tasks", dbrows::readTask, m_c.reported)) {
                    auto key = ActiveTasksCache::Key::of(st.utf8View(createdAt), st.int64(rowidAt));
                    if (!key) {
                        st.reset();
                        cache = {};
                        return false;
                    }
                    fresh.emplace_back(*key, std::move(*row));
                }
            }
        } catch (...) {
            st.reset();
            cache = {};
            throw;
        }
        st.reset();
    }
    std::sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // One pass over the kept list: its written rows leave, the fresh ones go in at their places.
    const std::vector<Task>& old = *cache.rows;
    std::vector<Task> rows;
    std::vector<ActiveTasksCache::Key> order;
    rows.reserve(old.size() + fresh.size());
    order.reserve(old.size() + fresh.size());
    auto next = fresh.begin();
    for (size_t i = 0; i < old.size(); ++i) {
        if (written.contains(old[i].uuid))
            continue;
        for (; next != fresh.end() && next->first < cache.order[i]; ++next) {
            order.push_back(next->first);
            rows.push_back(std::move(next->second));
        }
        order.push_back(cache.order[i]);
        rows.push_back(old[i]);
    }
    for (; next != fresh.end(); ++next) {
        order.push_back(next->first);
        rows.push_back(std::move(next->second));
    }
    cache.rows = std::make_shared<const std::vector<Task>>(std::move(rows));
    cache.order = std::move(order);
    return true;
}

std::vector<Task> AppDbTxn::archivedTasks()
{
    return dbrows::readAll<Task>(statement("archivedTasks",
                                           [] {
                                               return dbrows::selectSql("tasks", " WHERE \"deleted_at\" IS NULL AND "
                                                                                 "\"archived_at\" IS NOT NULL ORDER BY "
                                                                                 "\"archived_at\" DESC, rowid DESC");
                                           }),
                                 "tasks", dbrows::readTask, m_c.reported);
}

std::vector<Project> AppDbTxn::liveProjects()
{
    return dbrows::readAll<Project>(statement("liveProjects",
                                              [] {
                                                  return dbrows::selectSql(
                                                      "projects",
                                                      " WHERE \"deleted_at\" IS NULL ORDER BY \"name\" ASC, rowid ASC");
                                              }),
                                    "projects", dbrows::readProject, m_c.reported);
}

std::vector<Employer> AppDbTxn::liveEmployers()
{
    return dbrows::readAll<Employer>(
        statement("liveEmployers",
                  [] {
                      return dbrows::selectSql("employers",
                                               " WHERE \"deleted_at\" IS NULL ORDER BY \"name\" ASC, rowid ASC");
                  }),
        "employers", dbrows::readEmployer, m_c.reported);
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

void LiveQueryBase::failed(const QString& error, std::exception_ptr failure)
{
    m_error = error;
    m_failure = std::move(failure);
    delivered();
}

LiveQuery<Task>* AppDb::watchTasks()
{
    if (!m_tasks) {
        m_tasks = new LiveQuery<Task>(this, kTasksTable, [](AppDbTxn& t) { return t.activeTaskList(); });
        m_queries.push_back(m_tasks);
    }
    return m_tasks;
}

LiveQuery<Task>* AppDb::watchArchivedTasks()
{
    if (!m_archived) {
        m_archived = new LiveQuery<Task>(this, kTasksTable, [](AppDbTxn& t) {
            return std::make_shared<const std::vector<Task>>(t.archivedTasks());
        });
        m_queries.push_back(m_archived);
    }
    return m_archived;
}

LiveQuery<Project>* AppDb::watchProjects()
{
    if (!m_projects) {
        m_projects = new LiveQuery<Project>(this, kProjectsTable, [](AppDbTxn& t) {
            return std::make_shared<const std::vector<Project>>(t.liveProjects());
        });
        m_queries.push_back(m_projects);
    }
    return m_projects;
}

LiveQuery<Employer>* AppDb::watchEmployers()
{
    if (!m_employers) {
        m_employers = new LiveQuery<Employer>(this, kEmployersTable, [](AppDbTxn& t) {
            return std::make_shared<const std::vector<Employer>>(t.liveEmployers());
        });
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

} // namespace wb
