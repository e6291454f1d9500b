#pragma once

#include "data/app_db_connection.h"
#include "data/sqlite.h"
#include "models/errors.h"
#include "models/records.h"

#include <QLoggingCategory>

#include <optional>
#include <string>
#include <vector>

namespace wb {

Q_DECLARE_LOGGING_CATEGORY(lcDb)

// How records become rows of the local database and rows records again.
namespace dbrows {

// The statements of a table, their column lists taken from the schema's column table.
std::string selectSql(const char* table, const std::string& tail = {});
std::string upsertSql(const char* table);

Task readTask(const SqliteStatement& st);
Project readProject(const SqliteStatement& st);
Employer readEmployer(const SqliteStatement& st);
// The queued change of one outbox row; the payload must be a JSON object.
SyncOp readOp(const SqliteStatement& st);

void bindTask(SqliteStatement& st, const Task& t);
void bindProject(SqliteStatement& st, const Project& p);
void bindEmployer(SqliteStatement& st, const Employer& e);

// One row that cannot be turned into its record (a time text that does not parse, say) is left out and named
// in the log by its key, the first column, so it never hides the rows around it. A failing step is the file's
// fault and still fails.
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

} // namespace dbrows

} // namespace wb
