#pragma once

#include "data/app_db.h"
#include "data/sqlite.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace wb {

// Keys of unreadable rows already named in the log: a live list re-reads them after every write.
using Reported = std::set<std::string>;

// The worker's side of the database: the connection, its prepared statements and a remembered opening failure.
struct AppDbTxn::Connection
{
    SqliteConnection db;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> statements;
    std::optional<std::string> openError;
    int errorCode = 0;
    Reported reported;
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
