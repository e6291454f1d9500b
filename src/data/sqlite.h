#pragma once

#include <sqlite3.h>

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wb {

// An SQLite failure with its extended result code, as the caller sees it.
class DbError : public std::runtime_error
{
public:
    DbError(int code, const std::string& message);
    int code() const { return m_code; }
    // The message without the code in front: SQLite's own words for what went wrong ("database or disk is full"),
    // for the user and for building another DbError from this one.
    const std::string& message() const { return m_message; }

private:
    int m_code;
    std::string m_message;
};

class SqliteStatement;

// One SQLite connection, used from the database worker thread only.
class SqliteConnection
{
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void open(const std::string& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const;
    void exec(const std::string& sql);
    std::int64_t userVersion();
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void raise(int rc) const;

private:
    sqlite3* m_db = nullptr;
};

class SqliteStatement
{
public:
    SqliteStatement(SqliteConnection& conn, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindNull(int i);
    void bind(int i, std::int64_t v);
    void bind(int i, double v);
    void bind(int i, bool v) { bind(i, static_cast<std::int64_t>(v ? 1 : 0)); }
    void bind(int i, const QString& v);
    void bind(int i, const std::string& v);
    // UTF-8 text that SQLite copies at once.
    void bindText(int i, std::string_view utf8);
    template <typename T> void bind(int i, const std::optional<T>& v)
    {
        if (v)
            bind(i, *v);
        else
            bindNull(i);
    }

    // true while a row is available.
    bool step();
    void reset();

    bool isNull(int col) const;
    std::int64_t int64(int col) const;
    double real(int col) const;
    QString text(int col) const;
    std::string utf8(int col) const;
    // The column's UTF-8 text where SQLite keeps it, valid until the next step or reset.
    std::string_view utf8View(int col) const;
    std::optional<std::int64_t> optInt64(int col) const;
    std::optional<double> optReal(int col) const;
    std::optional<QString> optText(int col) const;

private:
    SqliteConnection& m_conn;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace wb
