/*
 * Describes the local database's tables as static column lists, each column tagged with the schema
 * version that added it, and turns them into SQL text. createTableSql builds a table as it stood
 * at a given version by skipping younger columns. upgradeStatements walks a file from an older
 * version to kVersion with CREATE TABLE and ALTER TABLE statements built from the same column
 * entries, so a new file and an upgraded one get identical column definitions.
 */
#include "data/schema.h"

#include <cstring>
#include <stdexcept>

namespace wb::schema {

const std::vector<Table>& tables()
{
    // Built once on the first call and kept for the life of the program. Column order here is the
    // order of a newly created table, while an upgraded file gets its added columns at the end.
    static const std::vector<Table> all = {
        {"tasks",
         "uuid",
         1,
         {
             {"uuid", "TEXT", false, nullptr, 1},         {"server_id", "INTEGER", true, nullptr, 1},
             {"number", "INTEGER", true, nullptr, 3},     {"v", "INTEGER", false, "0", 1},
             {"title", "TEXT", false, nullptr, 1},        {"description", "TEXT", false, "''", 1},
             {"status", "TEXT", false, nullptr, 1},       {"employer_id", "INTEGER", true, nullptr, 1},
             {"employer_uuid", "TEXT", true, nullptr, 1}, {"project_id", "INTEGER", true, nullptr, 2},
             {"project_uuid", "TEXT", true, nullptr, 2},  {"project_name", "TEXT", true, nullptr, 2},
             {"project_color", "TEXT", true, nullptr, 2}, {"project_code", "TEXT", true, nullptr, 3},
             {"created_at", "TEXT", false, nullptr, 1},   {"updated_at", "TEXT", false, nullptr, 1},
             {"archived_at", "TEXT", true, nullptr, 1},   {"deleted_at", "TEXT", true, nullptr, 1},
             {"pending", "INTEGER", false, "0", 1},       {"total_seconds", "REAL", false, "0.0", 1},
             {"active_since", "TEXT", true, nullptr, 1},  {"paid_at", "TEXT", true, nullptr, 4},
             {"rejected_at", "TEXT", true, nullptr, 4},   {"reject_comment", "TEXT", true, nullptr, 4},
             {"urgency", "REAL", false, "1.0", 5},        {"earned", "REAL", true, nullptr, 5},
             {"earned_seconds", "REAL", false, "0.0", 5},
         }},
        {"employers",
         "uuid",
         1,
         {
             {"uuid", "TEXT", false, nullptr, 1},
             {"server_id", "INTEGER", true, nullptr, 1},
             {"v", "INTEGER", false, "0", 1},
             {"name", "TEXT", false, nullptr, 1},
             {"hourly_rate", "REAL", false, nullptr, 1},
             {"color", "TEXT", false, nullptr, 1},
             {"created_at", "TEXT", false, nullptr, 1},
             {"updated_at", "TEXT", false, nullptr, 1},
             {"deleted_at", "TEXT", true, nullptr, 1},
             {"pending", "INTEGER", false, "0", 1},
         }},
        {"projects",
         "uuid",
         2,
         {
             {"uuid", "TEXT", false, nullptr, 2},
             {"server_id", "INTEGER", true, nullptr, 2},
             {"v", "INTEGER", false, "0", 2},
             {"employer_uuid", "TEXT", true, nullptr, 2},
             {"employer_id", "INTEGER", true, nullptr, 2},
             {"name", "TEXT", false, nullptr, 2},
             {"color", "TEXT", false, nullptr, 2},
             {"code", "TEXT", false, "''", 3},
             {"created_at", "TEXT", false, nullptr, 2},
             {"updated_at", "TEXT", false, nullptr, 2},
             {"deleted_at", "TEXT", true, nullptr, 2},
             {"pending", "INTEGER", false, "0", 2},
         }},
        {"outbox",
         "seq",
         1,
         {
             {"seq", "INTEGER", false, nullptr, 1},
             {"type", "TEXT", false, nullptr, 1},
             {"client_ts", "TEXT", false, nullptr, 1},
             {"payload_json", "TEXT", false, nullptr, 1},
         }},
        {"meta",
         "key",
         1,
         {
             {"key", "TEXT", false, nullptr, 1},
             {"value", "TEXT", false, nullptr, 1},
         }},
    };
    return all;
}

// A linear strcmp search. A name that is not listed is a programming error, so it throws
// logic_error rather than returning nothing.
const Table& table(const char* name)
{
    for (const Table& t : tables())
        if (std::strcmp(t.name, name) == 0)
            return t;
    throw std::logic_error(std::string("no table ") + name);
}

static std::string quoted(const char* name)
{
    return std::string("\"") + name + "\"";
}

// For {"v", "INTEGER", false, "0", 1} this gives "v" INTEGER NOT NULL DEFAULT 0 with the name
// quoted; a null defaultSql adds no DEFAULT clause.
std::string columnDefinition(const Column& c)
{
    std::string def = quoted(c.name) + " " + c.type + (c.nullable ? " NULL" : " NOT NULL");
    if (c.defaultSql)
        def += std::string(" DEFAULT ") + c.defaultSql;
    // The check is keyed on the column name alone, so tasks, employers and projects all get it.
    if (std::strcmp(c.name, "pending") == 0)
        def += " CHECK (\"pending\" IN (0, 1))";
    return def;
}

// At version 2, projects comes out without code (since 3), and tasks comes out without number,
// project_code and every later column. The table's own since is not consulted here.
std::string createTableSql(const Table& t, int version)
{
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(t.name) + " (";
    bool first = true;
    for (const Column& c : t.columns) {
        if (c.since > version)
            continue;
        if (!first)
            sql += ", ";
        sql += columnDefinition(c);
        first = false;
    }
    // The key column must be among those kept at this version. That holds here because each key
    // column has the same since as its table.
    sql += ", PRIMARY KEY (" + quoted(t.key) + "));";
    return sql;
}

// Repeats the tasks_active_order index's condition exactly, so SQLite can see that the query is
// covered by that partial index.
const char* const kActiveTasksTail =
    " WHERE \"deleted_at\" IS NULL AND \"archived_at\" IS NULL ORDER BY \"created_at\" ASC, rowid ASC";

const char* const kRunningTasksTail = " WHERE \"status\" = 'in_progress' AND \"deleted_at\" IS NULL ORDER BY rowid";

std::vector<std::string> indexStatements()
{
    // The rowid every index ends with breaks ties on the creation time the way the list wants. Starting a timer
    // looks for the running tasks: a few rows among thousands, found without reading the others.
    return {"CREATE INDEX IF NOT EXISTS \"tasks_active_order\" ON \"tasks\" (\"created_at\") "
            "WHERE \"deleted_at\" IS NULL AND \"archived_at\" IS NULL;",
            "CREATE INDEX IF NOT EXISTS \"tasks_running\" ON \"tasks\" (\"status\") "
            "WHERE \"status\" = 'in_progress' AND \"deleted_at\" IS NULL;"};
}

// Reuses the column's entry from tables(), so an upgraded file gets the same type, default and
// check as a new one. SQLite refuses to add a NOT NULL column without a non-null default, and
// every NOT NULL column added below (code, urgency, earned_seconds) has one.
static std::string addColumn(const char* tableName, const char* columnName)
{
    for (const Column& c : table(tableName).columns)
        if (std::strcmp(c.name, columnName) == 0)
            return "ALTER TABLE " + quoted(tableName) + " ADD COLUMN " + columnDefinition(c) + ";";
    throw std::logic_error(std::string("no column ") + columnName);
}

// The blocks fall through one after another. From 1 this yields 13 statements: the projects table,
// four task columns, then two, three and three more. From 4 it yields three, and from 5 or higher
// none.
std::vector<std::string> upgradeStatements(int from)
{
    std::vector<std::string> out;
    if (from < 2) {
        // Created with every current column, not just those of version 2.
        out.push_back(createTableSql(table("projects")));
        for (const char* c : {"project_id", "project_uuid", "project_name", "project_color"})
            out.push_back(addColumn("tasks", c));
    }
    if (from < 3) {
        // A file coming from version 1 has just got "projects" with its code column above.
        if (from == 2)
            out.push_back(addColumn("projects", "code"));
        for (const char* c : {"number", "project_code"})
            out.push_back(addColumn("tasks", c));
    }
    if (from < 4)
        for (const char* c : {"paid_at", "rejected_at", "reject_comment"})
            out.push_back(addColumn("tasks", c));
    if (from < 5)
        for (const char* c : {"urgency", "earned", "earned_seconds"})
            out.push_back(addColumn("tasks", c));
    return out;
}

} // namespace wb::schema
