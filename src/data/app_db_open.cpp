#include "data/app_db.h"

#include "data/app_db_connection.h"
#include "data/schema.h"
#include "platform/private_files.h"

#include <QDir>

namespace wb {

void AppDb::openIfNeeded()
{
    auto& c = *m_conn;
    if (c.openError)
        throw DbError(c.errorCode, *c.openError);
    if (c.db.isOpen())
        return;
    try {
        const QString dir = m_directory ? m_directory() : QString();
        if (dir.isEmpty())
            throw DbError(0, "Unable to get application support directory");
        if (!makePrivateDirectory(dir))
            throw DbError(0, "Unable to create the data directory " + dir.toStdString());
        const QString file = QDir(dir).filePath(QString::fromLatin1(kFileName));
        // Made 0600 before SQLite sees it: SQLite gives its journal files the mode of the database file.
        // Files an older version left readable by others are closed to them here.
        if (ensurePrivateFile(file)) {
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                tightenFile(file + QLatin1String(suffix));
        }
        const std::string path = file.toStdString();
        c.db.open(path);
        if (c.db.isReadOnly())
            throw DbError(SQLITE_READONLY, "The database file is read-only: " + path);

        // WAL keeps readers and the writer apart; synchronous=FULL makes every committed step survive not only a
        // killed process but also a power cut, which matters more here than write latency.
        c.db.exec("PRAGMA journal_mode = WAL");
        c.db.exec("PRAGMA synchronous = FULL");
        const std::int64_t version = c.db.userVersion();
        if (version != schema::kVersion) {
            // Creation or upgrade and the new version form one transaction, so a failure leaves the old version
            // and the next start runs the same steps again.
            c.db.exec("BEGIN IMMEDIATE");
            try {
                if (version == 0) {
                    for (const schema::Table& t : schema::tables())
                        c.db.exec(schema::createTableSql(t));
                } else if (version < schema::kVersion) {
                    for (const std::string& sql : schema::upgradeStatements(static_cast<int>(version)))
                        c.db.exec(sql);
                }
                c.db.exec("PRAGMA user_version = " + std::to_string(schema::kVersion));
                c.db.exec("COMMIT");
            } catch (...) {
                sqlite3_exec(c.db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        }
        for (const std::string& sql : schema::indexStatements())
            c.db.exec(sql);
        c.db.exec("PRAGMA foreign_keys = ON");
    } catch (const DbError& e) {
        // Kept without the code in front: the next attempt throws it again with the code added once.
        c.openError = e.message();
        c.errorCode = e.code();
        c.statements.clear();
        c.db.close();
        throw;
    }
}

} // namespace wb
