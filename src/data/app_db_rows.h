#pragma once

#include "data/app_db_connection.h"
#include "data/schema.h"
#include "data/sqlite.h"
#include "models/errors.h"
#include "models/instant.h"
#include "models/records.h"

#include <QLoggingCategory>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wb {

Q_DECLARE_LOGGING_CATEGORY(lcDb)

// How records become rows of the local database and rows records again.
namespace dbrows {

// The statements of a table, their column lists taken from the schema's column table.
std::string selectSql(const char* table, const std::string& tail = {});
std::string insertSql(const char* table);
std::string upsertSql(const char* table);

// One row of a table, read by column name. The select lists follow the schema's column table, so a column's
// place there is its place in the result.
class RowReader
{
public:
    RowReader(const SqliteStatement& st, const char* table);

    bool isNull(const char* column) const { return m_st.isNull(at(column)); }
    QString text(const char* column) const { return m_st.text(at(column)); }
    std::string utf8(const char* column) const { return m_st.utf8(at(column)); }
    std::optional<QString> optText(const char* column) const { return m_st.optText(at(column)); }
    std::int64_t int64(const char* column) const { return m_st.int64(at(column)); }
    std::optional<std::int64_t> optInt64(const char* column) const { return m_st.optInt64(at(column)); }
    double real(const char* column) const { return m_st.real(at(column)); }
    std::optional<double> optReal(const char* column) const { return m_st.optReal(at(column)); }
    // 0 is false, every other value true.
    bool flag(const char* column) const { return m_st.int64(at(column)) != 0; }
    Instant time(const char* column) const;
    std::optional<Instant> optTime(const char* column) const;
    // The column's place in the result.
    int column(const char* name) const { return at(name); }

private:
    int at(const char* column) const;

    const SqliteStatement& m_st;
    const schema::Table& m_table;
    // Rows are read in column order, so the next name is looked for first where the last one was found.
    mutable std::size_t m_next = 0;
};

// Texts that repeat from row to row (a client's or project's uuid, name, colour and code on each of its tasks),
// made into a QString once and then shared by every row that holds the same bytes: a long read neither converts
// nor keeps a copy of each.
class SharedTexts
{
public:
    std::optional<QString> optText(const SqliteStatement& st, int col);

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> m_seen;
};

// The values of one insert or upsert of a table (built by insertSql or upsertSql), bound by column name.
class RowBinder
{
public:
    RowBinder(SqliteStatement& st, const char* table);

    template <typename T> void bind(const char* column, const T& value) { m_st.bind(at(column), value); }
    void bind(const char* column, Instant value);
    void bind(const char* column, const std::optional<Instant>& value);
    // Throws when a column was left out: it would write null over what the row held.
    void finish() const;

private:
    // The parameter number of the column; marks it bound.
    int at(const char* column);

    SqliteStatement& m_st;
    const schema::Table& m_table;
    std::size_t m_next = 0;
    std::uint64_t m_bound = 0;
};

Task readTask(const SqliteStatement& st);
// With `shared`, the texts a task repeats from its client and project are read through it.
Task readTaskSharing(const SqliteStatement& st, SharedTexts* shared);
Project readProject(const SqliteStatement& st);
Employer readEmployer(const SqliteStatement& st);
// The queued change of one outbox row; the payload must be a JSON object.
SyncOp readOp(const SqliteStatement& st);

void bindTask(SqliteStatement& st, const Task& t);
void bindProject(SqliteStatement& st, const Project& p);
void bindEmployer(SqliteStatement& st, const Employer& e);

// One row that cannot be turned into its record (a time text that does not parse, say) is left out and named
// in the log by its key, so it never hides the rows around it. A failing step is the file's
// fault and still fails.
template <typename T, typename Reader>
std::optional<T> readRow(const SqliteStatement& st, const char* table, Reader read, Reported& reported,
                         const char* what = "row, uuid")
{
    std::string why;
    try {
        return read(st);
    } catch (const FormatError& e) {
        why = e.what();
    } catch (const TypeError& e) {
        why = e.what();
    }
    const QString key = RowReader(st, table).text(schema::table(table).key);
    if (reported.insert(what + (" " + key.toStdString())).second)
        qCWarning(lcDb).noquote() << "Skipped an unreadable" << what << key << "-" << QString::fromStdString(why);
    return std::nullopt;
}

template <typename T, typename Reader>
std::vector<T> readAll(SqliteStatement& st, const char* table, Reader read, Reported& reported)
{
    std::vector<T> out;
    try {
        while (st.step())
            if (auto row = readRow<T>(st, table, read, reported))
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
