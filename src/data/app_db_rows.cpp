/*
 * Turns records into rows of the local database and rows back into records, all driven by the
 * schema's column table. The SQL builders list every column in schema order, so a column's index
 * there is both its place in a SELECT result and, plus one, its parameter number in an INSERT or
 * upsert. RowReader and RowBinder map column names to those positions, and the readX and bindX
 * functions read or bind each field of a Task, Project or Employer through them. RowBinder also
 * records which columns were bound, and finish() refuses a statement with any column left out.
 */
#include "data/app_db_rows.h"

#include "data/schema.h"

#include <cstring>
#include <stdexcept>

namespace wb {

Q_LOGGING_CATEGORY(lcDb, "wb.db")

namespace dbrows {

namespace {

// Quotes each column name and joins them with ", " in schema order; columns uuid and v give
// "uuid", "v" (each name in double quotes).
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

} // namespace

// The tail is appended directly after the quoted table name, so it must carry its own leading
// space, as in " WHERE deleted_at IS NULL".
std::string selectSql(const char* table, const std::string& tail)
{
    return "SELECT " + columnList(table) + " FROM \"" + table + "\"" + tail;
}

// On a conflict over the table's key, every column, the key included, is overwritten from
// `excluded`. For columns uuid and v this gives INSERT INTO "t" ("uuid", "v") VALUES (?, ?) ON
// CONFLICT("uuid") DO UPDATE SET "uuid" = excluded."uuid", "v" = excluded."v".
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

// One placeholder per schema column: three columns give "?, ?, ?".
std::string insertSql(const char* table)
{
    std::string placeholders;
    for (std::size_t i = 0; i < schema::table(table).columns.size(); ++i)
        placeholders += i ? ", ?" : "?";
    return "INSERT INTO \"" + std::string(table) + "\" (" + columnList(table) + ") VALUES (" + placeholders + ")";
}

// ----- reading ----------------------------------------------------------------------------------------------

RowReader::RowReader(const SqliteStatement& st, const char* table) : m_st(st), m_table(schema::table(table)) {}

// The search starts at m_next and wraps around, so names read in schema order match on the first
// compare. After "uuid" is found at 0, m_next is 1 and "server_id" is found at k = 0. Names out of
// order are still found, only later. An unknown name throws logic_error. The result is the 0-based
// result column.
int RowReader::at(const char* column) const
{
    const auto& columns = m_table.columns;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::size_t i = (m_next + k) % columns.size();
        if (std::strcmp(columns[i].name, column) == 0) {
            m_next = i + 1;
            return static_cast<int>(i);
        }
    }
    throw std::logic_error(std::string("no column ") + column + " in " + m_table.name);
}

Instant RowReader::time(const char* column) const
{
    return Instant::parseStoredUtf8(m_st.utf8View(at(column)));
}

// A NULL column gives nullopt; any other value is parsed exactly as time() parses it.
std::optional<Instant> RowReader::optTime(const char* column) const
{
    const int i = at(column);
    if (m_st.isNull(i))
        return std::nullopt;
    return Instant::parseStoredUtf8(m_st.utf8View(i));
}

// Entries are keyed by the raw UTF-8 bytes and looked up by string_view through the transparent
// hash and equal_to<>, so a lookup builds no std::string.
std::optional<QString> SharedTexts::optText(const SqliteStatement& st, int col)
{
    const std::string_view bytes = st.utf8View(col);
    // Empty bytes bypass the map, because NULL and an empty text give the same empty view and only
    // st.optText tells them apart.
    if (bytes.empty())
        return st.optText(col);
    if (const auto it = m_seen.find(bytes); it != m_seen.end())
        return it->second;
    // The first row with these bytes converts them once and keeps the QString. Later rows get
    // copies of it, which QString's implicit sharing backs with the same data.
    return m_seen.emplace(std::string(bytes), st.text(col)).first->second;
}

Task readTask(const SqliteStatement& st)
{
    return readTaskSharing(st, nullptr);
}

// Reading by name keeps this independent of the column order in the schema. The m_next hint only
// makes reads that follow that order faster.
Task readTaskSharing(const SqliteStatement& st, SharedTexts* shared)
{
    const RowReader row(st, "tasks");
    // The five texts that repeat across one client's or project's tasks go through `shared` when
    // it is given, and through a plain optText otherwise. Both paths use the same column lookup,
    // so m_next advances the same way.
    const auto repeated = [&](const char* column) {
        return shared ? shared->optText(st, row.column(column)) : row.optText(column);
    };
    Task t;
    t.uuid = row.text("uuid");
    t.id = row.optInt64("server_id");
    t.number = row.optInt64("number");
    t.v = row.int64("v");
    t.title = row.text("title");
    t.description = row.text("description");
    // The status is stored in its API text form, the same form bindTask writes.
    t.status = TaskStatusX::fromApi(row.utf8("status"));
    t.employerId = row.optInt64("employer_id");
    t.employerUuid = repeated("employer_uuid");
    t.projectId = row.optInt64("project_id");
    t.projectUuid = repeated("project_uuid");
    t.projectName = repeated("project_name");
    t.projectColor = repeated("project_color");
    t.projectCode = repeated("project_code");
    t.createdAt = row.time("created_at");
    t.updatedAt = row.time("updated_at");
    t.archivedAt = row.optTime("archived_at");
    t.deletedAt = row.optTime("deleted_at");
    t.pending = row.flag("pending");
    t.totalSeconds = row.real("total_seconds");
    t.activeSince = row.optTime("active_since");
    t.paidAt = row.optTime("paid_at");
    t.rejectedAt = row.optTime("rejected_at");
    t.rejectComment = row.optText("reject_comment");
    t.urgency = row.real("urgency");
    t.earned = row.optReal("earned");
    t.earnedSeconds = row.real("earned_seconds");
    return t;
}

Project readProject(const SqliteStatement& st)
{
    const RowReader row(st, "projects");
    Project p;
    p.uuid = row.text("uuid");
    p.id = row.optInt64("server_id");
    p.v = row.int64("v");
    p.employerUuid = row.optText("employer_uuid");
    p.employerId = row.optInt64("employer_id");
    p.name = row.text("name");
    p.color = row.text("color");
    p.code = row.text("code");
    p.createdAt = row.time("created_at");
    p.updatedAt = row.time("updated_at");
    p.deletedAt = row.optTime("deleted_at");
    p.pending = row.flag("pending");
    return p;
}

Employer readEmployer(const SqliteStatement& st)
{
    const RowReader row(st, "employers");
    Employer e;
    e.uuid = row.text("uuid");
    e.id = row.optInt64("server_id");
    e.v = row.int64("v");
    e.name = row.text("name");
    e.hourlyRate = row.real("hourly_rate");
    e.color = row.text("color");
    e.createdAt = row.time("created_at");
    e.updatedAt = row.time("updated_at");
    e.deletedAt = row.optTime("deleted_at");
    e.pending = row.flag("pending");
    return e;
}

// Both payload failures throw the two error types that readRow catches, so a corrupt outbox row is
// skipped and logged rather than failing the whole read.
SyncOp readOp(const SqliteStatement& st)
{
    const RowReader row(st, "outbox");
    SyncOp op;
    op.seq = row.int64("seq");
    op.type = row.text("type");
    op.clientTs = row.time("client_ts");
    Json payload = parseJson(row.utf8("payload_json"));
    if (payload.is_discarded())
        throw FormatError("outbox payload of seq " + std::to_string(op.seq) + " is not JSON or nested too deeply");
    if (!payload.is_object())
        throw TypeError("outbox payload of seq " + std::to_string(op.seq) + " is not an object");
    op.payload = std::move(payload);
    return op;
}

// ----- writing ----------------------------------------------------------------------------------------------

RowBinder::RowBinder(SqliteStatement& st, const char* table) : m_st(st), m_table(schema::table(table))
{
    // m_bound holds one bit per column in a 64-bit mask, so a table with more than 64 columns
    // could not be tracked.
    if (m_table.columns.size() > 64)
        throw std::logic_error(std::string("too many columns to bind in ") + table);
}

// Uses the same wrapping search as RowReader::at, but returns i + 1 because SQLite parameters
// start at 1. It also sets bit i: the column at index 2 sets bit 2 and returns 3. Binding a column
// twice only sets its bit again.
int RowBinder::at(const char* column)
{
    const auto& columns = m_table.columns;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const std::size_t i = (m_next + k) % columns.size();
        if (std::strcmp(columns[i].name, column) == 0) {
            m_next = i + 1;
            m_bound |= std::uint64_t{1} << i;
            return static_cast<int>(i) + 1;
        }
    }
    throw std::logic_error(std::string("no column ") + column + " in " + m_table.name);
}

void RowBinder::bind(const char* column, Instant value)
{
    m_st.bindText(at(column), value.toTextChars().view());
}

// nullopt is bound as SQL NULL; a value is bound as its text form, like the non-optional overload.
void RowBinder::bind(const char* column, const std::optional<Instant>& value)
{
    const int i = at(column);
    if (value)
        m_st.bindText(i, value->toTextChars().view());
    else
        m_st.bindNull(i);
}

// Must run after every bind and before the step. The first column whose bit is clear throws
// logic_error naming the column and the table.
void RowBinder::finish() const
{
    for (std::size_t i = 0; i < m_table.columns.size(); ++i)
        if (!(m_bound & (std::uint64_t{1} << i)))
            throw std::logic_error(std::string("column ") + m_table.columns[i].name + " of " + m_table.name +
                                   " left unbound");
}

// Binds every column of the tasks table by name. The final finish() makes a column added to the
// schema but forgotten here fail loudly instead of writing NULL.
void bindTask(SqliteStatement& st, const Task& t)
{
    RowBinder row(st, "tasks");
    row.bind("uuid", t.uuid);
    row.bind("server_id", t.id);
    row.bind("number", t.number);
    row.bind("v", t.v);
    row.bind("title", t.title);
    row.bind("description", t.description);
    // Stores the API text for the status, which readTask turns back through fromApi.
    row.bind("status", std::string(TaskStatusX::apiLatin1(t.status)));
    row.bind("employer_id", t.employerId);
    row.bind("employer_uuid", t.employerUuid);
    row.bind("project_id", t.projectId);
    row.bind("project_uuid", t.projectUuid);
    row.bind("project_name", t.projectName);
    row.bind("project_color", t.projectColor);
    row.bind("project_code", t.projectCode);
    row.bind("created_at", t.createdAt);
    row.bind("updated_at", t.updatedAt);
    row.bind("archived_at", t.archivedAt);
    row.bind("deleted_at", t.deletedAt);
    row.bind("pending", t.pending);
    row.bind("total_seconds", t.totalSeconds);
    row.bind("active_since", t.activeSince);
    row.bind("paid_at", t.paidAt);
    row.bind("rejected_at", t.rejectedAt);
    row.bind("reject_comment", t.rejectComment);
    row.bind("urgency", t.urgency);
    row.bind("earned", t.earned);
    row.bind("earned_seconds", t.earnedSeconds);
    row.finish();
}

void bindProject(SqliteStatement& st, const Project& p)
{
    RowBinder row(st, "projects");
    row.bind("uuid", p.uuid);
    row.bind("server_id", p.id);
    row.bind("v", p.v);
    row.bind("employer_uuid", p.employerUuid);
    row.bind("employer_id", p.employerId);
    row.bind("name", p.name);
    row.bind("color", p.color);
    row.bind("code", p.code);
    row.bind("created_at", p.createdAt);
    row.bind("updated_at", p.updatedAt);
    row.bind("deleted_at", p.deletedAt);
    row.bind("pending", p.pending);
    row.finish();
}

void bindEmployer(SqliteStatement& st, const Employer& e)
{
    RowBinder row(st, "employers");
    row.bind("uuid", e.uuid);
    row.bind("server_id", e.id);
    row.bind("v", e.v);
    row.bind("name", e.name);
    row.bind("hourly_rate", e.hourlyRate);
    row.bind("color", e.color);
    row.bind("created_at", e.createdAt);
    row.bind("updated_at", e.updatedAt);
    row.bind("deleted_at", e.deletedAt);
    row.bind("pending", e.pending);
    row.finish();
}

} // namespace dbrows

} // namespace wb
