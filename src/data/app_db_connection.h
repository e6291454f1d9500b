#pragma once

#include "data/app_db.h"
#include "data/sqlite.h"

#include <QSet>

#include <array>
#include <cstdint>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wb {

// Keys of unreadable rows already named in the log: a live list re-reads them after every write.
using Reported = std::set<std::string>;

// The live task list as last read, with each row's place in the list's order (creation text, then rowid) and
// the tasks written since. A read after a few writes then reads only the written rows again instead of
// thousands; past a share of the list, one whole read is cheaper and the kept list is dropped at once. Anything it
// cannot follow (another connection's commit, a rolled back step, a cleared file) drops it, and the next read is
// a whole one. The list is shared, never changed: the live list that delivered it keeps it as it is.
struct ActiveTasksCache
{
    // A row's place in the list's order: its creation time as stored, then its rowid; held in place, as tens of
    // thousands of them are kept.
    struct Key
    {
        // The longest text the system writes: "2024-05-01T09:30:00.000000Z".
        static constexpr std::size_t kMaxText = 27;
        std::array<char, kMaxText> text{};
        std::uint8_t size = 0;
        std::int64_t rowid = 0;

        // None for a text longer than the system writes: a list holding one is not kept.
        static std::optional<Key> of(std::string_view createdAt, std::int64_t rowid);
        std::string_view view() const { return {text.data(), size}; }
        // As SQLite orders the text (its bytes), then the rowid.
        friend bool operator<(const Key& a, const Key& b)
        {
            const int c = a.view().compare(b.view());
            return c < 0 || (c == 0 && a.rowid < b.rowid);
        }
    };
    bool valid = false;
    std::shared_ptr<const std::vector<Task>> rows;
    std::vector<Key> order;
    QSet<QString> written;
    std::int64_t dataVersion = 0;

    // Notes a written task; returns false when so many were written that the list is better read again whole.
    bool noteWritten(const QString& uuid);
};

// The worker's side of the database: the connection, its prepared statements and a remembered opening failure.
struct AppDbTxn::Connection
{
    SqliteConnection db;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements;
    std::optional<std::string> openError;
    int errorCode = 0;
    Reported reported;
    ActiveTasksCache active;
};

template <typename MakeSql> SqliteStatement& AppDbTxn::statement(const char* key, MakeSql makeSql)
{
    auto it = m_c.statements.find(std::string_view(key));
    if (it == m_c.statements.end())
        it = m_c.statements.emplace(key, std::make_unique<SqliteStatement>(m_c.db, makeSql())).first;
    it->second->reset();
    return *it->second;
}

} // namespace wb
