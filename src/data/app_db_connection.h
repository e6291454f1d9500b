#pragma once

#include "data/app_db.h"
#include "data/sqlite.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace wb {

// Keys of unreadable rows already named in the log: a live list re-reads them after every write.
using Reported = std::set<std::string>;

// The worker's side of the database: the connection, its prepared statements and a remembered opening failure.
struct AppDbTxn::Connection
{
    SqliteConnection db;
    std::map<std::string, std::unique_ptr<SqliteStatement>> statements;
    std::optional<std::string> openError;
    int errorCode = 0;
    Reported reported;
};

} // namespace wb
