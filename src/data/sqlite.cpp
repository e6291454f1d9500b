/*
 * Thin wrappers over the SQLite C interface that turn each failing result code into a DbError
 * carrying the extended code and SQLite's message. SqliteConnection owns the handle and closes it
 * on destruction. SqliteStatement prepares one statement, binds parameters by 1-based index, steps
 * through rows, reads columns by 0-based index and finalizes on destruction, reporting failures
 * through the connection's raise.
 */
#include "data/sqlite.h"

namespace wb {

DbError::DbError(int code, const std::string& message)
    : std::runtime_error("SqliteException(" + std::to_string(code) + "): " + message), m_code(code), m_message(message)
{
}

SqliteConnection::~SqliteConnection()
{
    close();
}

void SqliteConnection::open(const std::string& path)
{
    sqlite3* db = nullptr;
    // NOMUTEX drops SQLite's per-connection locking, which fits a connection used from one thread.
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can return a handle even when opening fails; that handle holds the message and
        // must still be closed.
        const std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw DbError(rc, msg + " (" + path + ")");
    }
    // Without this, errors would report only the primary code, such as SQLITE_IOERR rather than
    // its specific kind.
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
}

void SqliteConnection::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SqliteConnection::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db, "main") == 1;
}

void SqliteConnection::raise(int rc) const
{
    throw DbError(m_db ? sqlite3_extended_errcode(m_db) : rc, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
}

void SqliteConnection::exec(const std::string& sql)
{
    char* err = nullptr;
    // sqlite3_exec runs each statement in the string in turn and stops at the first failure; its
    // allocated message is copied, then freed.
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const std::string msg = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw DbError(sqlite3_extended_errcode(m_db), msg);
    }
}

std::int64_t SqliteConnection::userVersion()
{
    SqliteStatement st(*this, "PRAGMA user_version");
    return st.step() ? st.int64(0) : 0;
}

SqliteStatement::SqliteStatement(SqliteConnection& conn, std::string_view sql) : m_conn(conn)
{
    // The explicit length allows a string_view that is not null-terminated; only the first
    // statement in the text is compiled.
    const int rc = sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        conn.raise(rc);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bindNull(int i)
{
    sqlite3_bind_null(m_stmt, i);
}

void SqliteStatement::bind(int i, std::int64_t v)
{
    sqlite3_bind_int64(m_stmt, i, v);
}

void SqliteStatement::bind(int i, double v)
{
    sqlite3_bind_double(m_stmt, i, v);
}

void SqliteStatement::bind(int i, const QString& v)
{
    const QByteArray utf8 = v.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, so the temporary buffer may go away when
    // this returns.
    sqlite3_bind_text(m_stmt, i, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bind(int i, const std::string& v)
{
    sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

void SqliteStatement::bindText(int i, std::string_view utf8)
{
    sqlite3_bind_text(m_stmt, i, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_conn.raise(rc);
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing the bindings means a reused statement starts with every parameter NULL instead of
    // the last call's values.
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

std::int64_t SqliteStatement::int64(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

double SqliteStatement::real(int col) const
{
    return sqlite3_column_double(m_stmt, col);
}

QString SqliteStatement::text(int col) const
{
    // The text is fetched before the byte count, the order SQLite needs for the count to match; a
    // NULL column gives an empty string.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col));
}

std::string SqliteStatement::utf8(int col) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

std::string_view SqliteStatement::utf8View(int col) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string_view();
}

std::optional<std::int64_t> SqliteStatement::optInt64(int col) const
{
    // The type is checked first because the plain getters read NULL as 0, 0.0 or empty,
    // indistinguishable from stored values.
    return isNull(col) ? std::nullopt : std::optional(int64(col));
}

std::optional<double> SqliteStatement::optReal(int col) const
{
    return isNull(col) ? std::nullopt : std::optional(real(col));
}

std::optional<QString> SqliteStatement::optText(int col) const
{
    return isNull(col) ? std::nullopt : std::optional(text(col));
}

} // namespace wb
