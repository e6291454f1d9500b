#pragma once

#include <string>
#include <vector>

namespace wb::schema {

constexpr int kVersion = 5;

struct Column
{
    const char* name;
    const char* type;
    bool nullable;
    const char* defaultSql; // nullptr: no default
    int since;              // schema version that added the column
};

struct Table
{
    const char* name;
    const char* key;
    int since;
    std::vector<Column> columns;
};

// The five tables in creation order: tasks, employers, projects, outbox, meta.
const std::vector<Table>& tables();
const Table& table(const char* name);

// "\"name\" TYPE NOT NULL DEFAULT x", with the pending check where it applies.
std::string columnDefinition(const Column& c);
// CREATE TABLE IF NOT EXISTS with the columns that existed at `version` (the current ones by default).
std::string createTableSql(const Table& t, int version = kVersion);
// The rows and order of the live task list (tasks neither deleted nor archived, oldest first), as a WHERE and
// ORDER BY tail, and the partial index that serves it without sorting. Indexes carry no schema version: they are
// created IF NOT EXISTS at every opening, so a file of the current version made before an index gets it too.
extern const char* const kActiveTasksTail;
// The filter and order of the tasks whose timer runs.
extern const char* const kRunningTasksTail;
std::vector<std::string> indexStatements();
// The statements that bring a file from `fromVersion` (1..4) to the current version, in order.
std::vector<std::string> upgradeStatements(int fromVersion);

} // namespace wb::schema
