/*
 * Tests AppDb end to end on real files in temporary folders: opening a new file at schema version
 * 5, upgrading files made as versions 1 to 4, failures on bad, damaged, read-only or unreachable
 * files that stay failed, the owner-only modes of the folder and files, whole-row upserts, the
 * live lists and their order, meta keys and next_seq, the outbox of queued changes, rows that
 * cannot be read, and syncRows. Helpers such as readSchema, makeOldFile, damage and count open
 * their own SqliteConnection on the same file to build, inspect or harm it outside AppDb. AppDb is
 * built with a function giving its folder and reports an opening error on the first awaited call,
 * not when it is built.
 */
#include "data/app_db.h"
#include "data/meta_keys.h"
#include "data/schema.h"
#include "data/sqlite.h"
#include "models/errors.h"
#include "support/coro.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

using namespace wb;
using wb::test::await;

namespace app_db_test {

// A minimal live task: title "Task " plus the uuid, updatedAt equal to createdAt, and every other
// field at its default, so it is neither archived nor deleted.
Task sampleTask(const QString& uuid, const QString& created = QStringLiteral("2026-01-01T10:00:00.000Z"))
{
    Task t;
    t.uuid = uuid;
    t.title = QStringLiteral("Task ") + uuid;
    t.createdAt = Instant::parse(created);
    t.updatedAt = t.createdAt;
    return t;
}

// Column name -> (type, notnull, default) of every table, as SQLite reports it.
using SchemaMap = std::map<std::string, std::map<std::string, std::string>>;

SchemaMap readSchema(const QString& path)
{
    SqliteConnection c;
    c.open(path.toStdString());
    SchemaMap out;
    for (const char* table : {"tasks", "employers", "projects", "outbox", "meta"}) {
        SqliteStatement st(c, std::string("PRAGMA table_info(\"") + table + "\")");
        // table_info gives cid, name, type, notnull, dflt_value and pk, so each column maps to
        // "type|notnull|default|pk"; the v column of employers, for one, gives "INTEGER|1|0|0".
        while (st.step())
            out[table][st.utf8(1)] =
                st.utf8(2) + "|" + std::to_string(st.int64(3)) + "|" + st.utf8(4) + "|" + std::to_string(st.int64(5));
    }
    return out;
}

// The CREATE statement SQLite keeps for a table, as text; an empty string when there is no such
// table.
std::string tableSql(const QString& path, const char* table)
{
    SqliteConnection c;
    c.open(path.toStdString());
    SqliteStatement st(c, std::string("SELECT sql FROM sqlite_master WHERE name = '") + table + "'");
    return st.step() ? st.utf8(0) : std::string();
}

// Builds a file as the given version would have: only tables whose since is at most version, each
// with that version's columns, one task row, and user_version set so AppDb treats the file as old.
void makeOldFile(const QString& path, int version)
{
    SqliteConnection c;
    c.open(path.toStdString());
    for (const schema::Table& t : schema::tables())
        if (t.since <= version)
            c.exec(schema::createTableSql(t, version));
    c.exec("INSERT INTO \"tasks\" (\"uuid\", \"title\", \"status\", \"created_at\", \"updated_at\") VALUES "
           "('old', 'Old task', 'weird', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z')");
    c.exec("PRAGMA user_version = " + std::to_string(version));
}

TEST(AppDbOpen, NewFileHasTheFiveTablesInOrderAndVersion5)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    // The first nextSeq on a new file gives 1, and next_seq then reads "1" in the meta table.
    EXPECT_EQ(await(db.nextSeq()), 1);
    EXPECT_EQ(await(db.getMeta(QStringLiteral("next_seq"))), QStringLiteral("1"));

    SqliteConnection c;
    c.open(dir.file(QStringLiteral("hourloom.sqlite")).toStdString());
    EXPECT_EQ(c.userVersion(), 5);
    // rowid order of sqlite_master is the order the tables were created in.
    SqliteStatement st(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
    std::vector<std::string> names;
    while (st.step())
        names.push_back(st.utf8(0));
    EXPECT_EQ(names, (std::vector<std::string>{"tasks", "employers", "projects", "outbox", "meta"}));
    // The whole stored CREATE text is compared, so any change of column order, type, default or
    // the pending CHECK shows up here.
    EXPECT_EQ(tableSql(dir.file(QStringLiteral("hourloom.sqlite")), "employers"),
              "CREATE TABLE \"employers\" (\"uuid\" TEXT NOT NULL, \"server_id\" INTEGER NULL, \"v\" INTEGER NOT "
              "NULL DEFAULT 0, \"name\" TEXT NOT NULL, \"hourly_rate\" REAL NOT NULL, \"color\" TEXT NOT NULL, "
              "\"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, \"deleted_at\" TEXT NULL, \"pending\" "
              "INTEGER NOT NULL DEFAULT 0 CHECK (\"pending\" IN (0, 1)), PRIMARY KEY (\"uuid\"))");
}

TEST(AppDbOpen, EveryUpgradePathEndsWithTheNewFileSchema)
{
    test::TempDir fresh;
    {
        // The inner scope ends the store, closing its connection, before readSchema opens the
        // file.
        AppDb db([&] { return fresh.path(); });
        await(db.allTasks());
    }
    const SchemaMap expected = readSchema(fresh.file(QStringLiteral("hourloom.sqlite")));

    // Each old version is upgraded in a folder of its own, so one path leaves nothing behind for
    // the next.
    for (int version = 1; version <= 4; ++version) {
        test::TempDir dir;
        makeOldFile(dir.file(QStringLiteral("hourloom.sqlite")), version);
        AppDb db([&] { return dir.path(); });
        const auto tasks = await(db.allTasks());
        ASSERT_EQ(tasks.size(), 1u) << "from version " << version;
        EXPECT_EQ(tasks[0].status, TaskStatus::todo);
        EXPECT_EQ(tasks[0].urgency, 1.0);
        EXPECT_FALSE(tasks[0].earned);
        EXPECT_EQ(tasks[0].earnedSeconds, 0.0);
        // Equal maps mean every upgraded column has the type, NOT NULL, default and key position
        // of a new file's column.
        EXPECT_EQ(readSchema(dir.file(QStringLiteral("hourloom.sqlite"))), expected) << "from version " << version;
        SqliteConnection c;
        c.open(dir.file(QStringLiteral("hourloom.sqlite")).toStdString());
        EXPECT_EQ(c.userVersion(), 5);
    }
}

TEST(AppDbOpen, FailedUpgradeKeepsTheOldVersionAndIsRemembered)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("hourloom.sqlite"));
    makeOldFile(path, 3);
    {
        // A column that the upgrade wants to add already exists: the upgrade stops there.
        SqliteConnection c;
        c.open(path.toStdString());
        c.exec("ALTER TABLE \"tasks\" ADD COLUMN \"earned\" REAL NULL");
    }
    // The connection above was closed at the end of its scope, so AppDb alone opens the file now.
    AppDb db([&] { return dir.path(); });
    EXPECT_THROW(await(db.allTasks()), DbError);
    // A later call of another kind throws too: the failure is kept for every call on the same
    // store.
    EXPECT_THROW(await(db.getMeta(QStringLiteral("x"))), DbError);
    SqliteConnection c;
    c.open(path.toStdString());
    // The version stays 3 and paid_at, added by the same upgrade, is absent: the steps of the
    // upgrade are undone together.
    EXPECT_EQ(c.userVersion(), 3);
    SqliteStatement st(c, "SELECT COUNT(*) FROM pragma_table_info('tasks') WHERE name = 'paid_at'");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.int64(0), 0) << "a failed upgrade must not leave half of its columns";
}

TEST(AppDbOpen, BadFilesFailClearlyAndStayFailed)
{
    {
        test::TempDir dir;
        QFile f(dir.file(QStringLiteral("hourloom.sqlite")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 bytes of one letter: a file SQLite does not recognise as a database.
        f.write(QByteArray(4096, 'x'));
        f.close();
        AppDb db([&] { return dir.path(); });
        try {
            await(db.allTasks());
            FAIL() << "a file that is not a database opened";
        } catch (const DbError& e) {
            // The message carries SQLite's own "not a database" text, and is printed in full when
            // it does not.
            EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
        }
        // A later, different call on the same store fails as well.
        EXPECT_THROW(await(db.nextSeq()), DbError);
    }
    {
        // A folder function that gives an empty text: the opening fails, naming the application
        // support directory.
        AppDb db([] { return QString(); });
        try {
            await(db.allTasks());
            FAIL();
        } catch (const DbError& e) {
            EXPECT_NE(std::string(e.what()).find("Unable to get application support directory"), std::string::npos);
        }
    }
}

TEST(AppDbOpen, DamagedPagesFailTheReadInsteadOfBeingSkippedAsRows)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("hourloom.sqlite"));
    {
        AppDb db([&] { return dir.path(); });
        // 300 rows in one transaction fill many pages past the first ten.
        await(db.transaction([](AppDbTxn& t) {
            for (int i = 0; i < 300; ++i)
                t.upsertTask(sampleTask(QString::number(i)));
        }));
    }
    {
        SqliteConnection c;
        c.open(path.toStdString());
        // TRUNCATE moves everything in the WAL into the main file and empties the WAL, so the
        // overwrite below reaches the rows and no WAL copy of them remains.
        c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // Pages 2 to 10 are the roots of the tables and their key indexes, made before any row; every page after
    // them holds rows, and those are overwritten.
    constexpr qint64 kRowsFrom = 10 * 4096;
    // kRowsFrom is 10 times 4096 bytes, the offset where page 11 starts with 4096-byte pages.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // At least one full page of rows lies past that offset.
    ASSERT_GT(f.size(), kRowsFrom + 4096);
    ASSERT_TRUE(f.seek(kRowsFrom));
    // Every byte from there to the end becomes 'x', leaving the first ten pages as they were.
    f.write(QByteArray(f.size() - kRowsFrom, 'x'));
    f.close();
    AppDb db([&] { return dir.path(); });
    try {
        const auto rows = await(db.allTasks());
        FAIL() << "a damaged file listed " << rows.size() << " tasks";
    } catch (const DbError& e) {
        // The read must throw with SQLite's "malformed" text rather than return the rows it could
        // still find.
        EXPECT_NE(std::string(e.what()).find("malformed"), std::string::npos) << e.what();
    }
}

TEST(AppDbOpen, ReadOnlyFileFailsTheOpening)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("hourloom.sqlite"));
    {
        AppDb db([&] { return dir.path(); });
        await(db.allTasks());
    }
    // Only the owner may read, and nobody may write.
    QFile::setPermissions(path, QFile::ReadOwner);
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "this user may write read-only files (root)";
    AppDb db([&] { return dir.path(); });
    // A file that cannot be written fails the opening with DbError.
    EXPECT_THROW(await(db.allTasks()), DbError);
}

// The permission bits of a file or folder, as the system reports them.
unsigned modeOf(const QString& path)
{
    // Zero-initialised, so every field is defined.
    struct stat st
    {
    };
    // 0 when stat fails, which matches no mode the tests expect.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // 07777 keeps the permission bits with setuid, setgid and sticky and drops the file-type bits,
    // so a folder of mode 0700 reads as 0700.
    return st.st_mode & 07777;
}

TEST(AppDbOpen, TheDataFolderAndEveryDatabaseFileAreTheOwnersOnly)
{
    struct Case
    {
        const char* what;
        // Made before the opening with these modes; 0 leaves them to the opening.
        unsigned folderMode;
        unsigned fileMode;
    };
    const Case cases[] = {
        {"a new folder and file", 0, 0},
        // An older version left them readable by every account on the machine.
        {"an existing open folder and file", 0755, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir root;
        // Two levels below the temp folder, so the opening has to make nested as well.
        const QString dir = root.file(QStringLiteral("nested/data"));
        const QString file = dir + QStringLiteral("/hourloom.sqlite");
        // First a store makes the folder and file and writes task a; then the modes are loosened
        // to the ones of the case.
        if (c.folderMode) {
            {
                AppDb first([&] { return dir; });
                await(first.upsertTask(sampleTask(QStringLiteral("a"))));
            }
            ::chmod(QFile::encodeName(dir).constData(), c.folderMode);
            // The database file, its write-ahead log and its shared-memory file.
            for (const char* suffix : {"", "-wal", "-shm"})
                ::chmod(QFile::encodeName(file + QLatin1String(suffix)).constData(), c.fileMode);
        }
        AppDb db([&] { return dir; });
        await(db.upsertTask(sampleTask(QStringLiteral("b"))));
        // The folder ends at 0700 in both cases: a loose existing folder is tightened too.
        EXPECT_EQ(modeOf(dir), 0700u);
        if (!c.folderMode) {
            EXPECT_EQ(modeOf(root.file(QStringLiteral("nested"))), 0700u) << "a folder it made on the way too";
        }
        for (const char* suffix : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(suffix);
            // The WAL and shared-memory files exist while db is open, so their modes can be
            // checked.
            ASSERT_TRUE(QFileInfo::exists(file + QLatin1String(suffix)));
            EXPECT_EQ(modeOf(file + QLatin1String(suffix)), 0600u);
        }
        // Tightening the modes keeps the data: task a from the first store is still there next to
        // b.
        EXPECT_EQ(await(db.allTasks()).size(), c.folderMode ? 2u : 1u);
    }
}

TEST(AppDbOpen, AFailedOpeningReadsTheSameEveryTime)
{
    test::TempDir dir;
    const QString notADatabase = dir.file(QStringLiteral("hourloom.sqlite"));
    QFile f(notADatabase);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    AppDb db([&] { return dir.path(); });
    std::vector<std::string> messages;
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            await(db.allTasks());
            FAIL() << "a file that is no database opened";
        } catch (const DbError& e) {
            messages.push_back(e.what());
            // Every attempt fails with SQLITE_NOTADB as its code.
            EXPECT_EQ(e.code(), SQLITE_NOTADB);
        }
    }
    ASSERT_EQ(messages.size(), 3u);
    // The same message each time: a retry does not add to or change the first error.
    EXPECT_EQ(messages[1], messages[0]);
    EXPECT_EQ(messages[2], messages[0]);
    // 26 is SQLite's numeric code for SQLITE_NOTADB.
    const std::string prefix = "SqliteException(26): ";
    EXPECT_EQ(messages[0].rfind(prefix, 0), 0u) << messages[0];
    // rfind at 0 checks that the message starts with the prefix; find from 1 checks it is not
    // there a second time, so the error was not wrapped again.
    EXPECT_EQ(messages[0].find(prefix, 1), std::string::npos) << messages[0];
}

TEST(AppDbOpen, VersionAboveCurrentIsMarkedCurrent)
{
    test::TempDir dir;
    {
        AppDb db([&] { return dir.path(); });
        await(db.allTasks());
    }
    {
        SqliteConnection c;
        c.open(dir.file(QStringLiteral("hourloom.sqlite")).toStdString());
        // A version number above the store's own 5.
        c.exec("PRAGMA user_version = 9");
    }
    AppDb db([&] { return dir.path(); });
    // The file still opens and reads, and its version is set back to 5.
    EXPECT_TRUE(await(db.allTasks()).empty());
    SqliteConnection c;
    c.open(dir.file(QStringLiteral("hourloom.sqlite")).toStdString());
    EXPECT_EQ(c.userVersion(), 5);
}

namespace app_db_test {

// The steps SQLite plans for reading the tasks with a WHERE and ORDER BY tail, one detail line each.
std::vector<std::string> tasksPlan(const QString& path, const char* tail)
{
    // EXPLAIN QUERY PLAN gives id, parent, notused and detail; column 3 is the detail text of each
    // step.
    SqliteConnection c;
    c.open(path.toStdString());
    SqliteStatement st(c, std::string("EXPLAIN QUERY PLAN SELECT * FROM \"tasks\"") + tail);
    std::vector<std::string> steps;
    while (st.step())
        steps.push_back(st.utf8(3));
    return steps;
}

} // namespace app_db_test

TEST(AppDbOpen, TheLiveAndRunningTaskListsAreReadThroughTheirIndexesWithoutSortingAndTheVersionStays)
{
    struct Case
    {
        const char* name;
        // Prepares the file before the store opens it; empty: a new file.
        std::function<void(const QString&)> prepare;
    };
    const Case cases[] = {
        {"new file", {}},
        {"upgraded from version 4", [](const QString& path) { makeOldFile(path, 4); }},
        {"version 5 made before the index",
         [](const QString& path) {
             {
                 // The store's folder is the one holding path.
                 AppDb db([&] { return QFileInfo(path).absolutePath(); });
                 await(db.allTasks());
             }
             SqliteConnection c;
             c.open(path.toStdString());
             // Both indexes are dropped while the version stays 5, so the opening must make them
             // again without an upgrade step.
             c.exec("DROP INDEX \"tasks_active_order\"");
             c.exec("DROP INDEX \"tasks_running\"");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("hourloom.sqlite"));
        if (k.prepare)
            k.prepare(path);
        AppDb db([&] { return dir.path(); });
        // 50 tasks over 28 days; every seventh, i = 0, 7, ..., 49, is archived, and i = 3, 13, 23,
        // 33, 43 are in progress, none of them archived, so five run.
        await(db.transaction([](AppDbTxn& txn) {
            for (int i = 0; i < 50; ++i) {
                Task t =
                    sampleTask(QStringLiteral("t%1").arg(i),
                               QStringLiteral("2026-01-%1T10:00:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
                if (i % 7 == 0)
                    t.archivedAt = t.createdAt;
                if (i % 10 == 3)
                    t.status = TaskStatus::inProgress;
                txn.upsertTask(t);
            }
        }));
        const auto live = await(db.run([](AppDbTxn& txn) { return txn.activeTasks(); }));
        ASSERT_FALSE(live.empty());
        // The live list comes out in creation order.
        EXPECT_TRUE(std::is_sorted(live.begin(), live.end(),
                                   [](const Task& a, const Task& b) { return a.createdAt < b.createdAt; }));

        const auto running = await(db.run([](AppDbTxn& txn) { return txn.runningTasks(); }));
        // The five in-progress tasks of the loop above.
        EXPECT_EQ(running.size(), 5u);

        const std::pair<const char*, const char*> reads[] = {{schema::kActiveTasksTail, "tasks_active_order"},
                                                             {schema::kRunningTasksTail, "tasks_running"}};
        for (const auto& [tail, index] : reads) {
            const std::vector<std::string> plan = app_db_test::tasksPlan(path, tail);
            ASSERT_FALSE(plan.empty());
            for (const std::string& step : plan)
                EXPECT_EQ(step.find("TEMP B-TREE"), std::string::npos) << step;
            // The named index is one of the steps; the first plan line is printed when it is not.
            EXPECT_TRUE(std::any_of(plan.begin(), plan.end(), [index = std::string(index)](const std::string& step) {
                return step.find(index) != std::string::npos;
            })) << plan.front();
        }
        SqliteConnection c;
        c.open(path.toStdString());
        // Making the indexes left the version at 5.
        EXPECT_EQ(c.userVersion(), 5);
    }
}

TEST(AppDbRows, UpsertReplacesTheWholeRow)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    Task t = sampleTask(QStringLiteral("a"));
    t.archivedAt = Instant::parse(QStringLiteral("2026-01-02T00:00:00Z"));
    t.projectName = QStringLiteral("P");
    t.earned = 12.5;
    // A moment with a microsecond part, to see that it is kept and not cut to milliseconds.
    t.activeSince = Instant::fromMicros(1767261600123456);
    await(db.upsertTask(t));
    auto rows = await(db.allTasks());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].activeSince, t.activeSince) << "microseconds survive the round trip";
    EXPECT_EQ(rows[0].earned, 12.5);

    // A second write under the same uuid with those fields unset.
    Task plain = sampleTask(QStringLiteral("a"));
    await(db.upsertTask(plain));
    rows = await(db.allTasks());
    ASSERT_EQ(rows.size(), 1u);
    // Each field set only by the first write is gone: the upsert replaced every column instead of
    // keeping old values.
    EXPECT_FALSE(rows[0].archivedAt);
    EXPECT_FALSE(rows[0].projectName);
    EXPECT_FALSE(rows[0].earned);
    EXPECT_FALSE(rows[0].activeSince);
}

TEST(AppDbRows, LiveListsFilterAndSort)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    Task a = sampleTask(QStringLiteral("a"), QStringLiteral("2026-01-03T00:00:00Z"));
    Task b = sampleTask(QStringLiteral("b"), QStringLiteral("2026-01-01T00:00:00Z"));
    Task archivedOld = sampleTask(QStringLiteral("c"));
    archivedOld.archivedAt = Instant::parse(QStringLiteral("2026-02-01T00:00:00Z"));
    Task archivedNew = sampleTask(QStringLiteral("d"));
    archivedNew.archivedAt = Instant::parse(QStringLiteral("2026-02-05T00:00:00Z"));
    Task deleted = sampleTask(QStringLiteral("e"));
    deleted.deletedAt = Instant::parse(QStringLiteral("2026-02-05T00:00:00Z"));
    // Archived like d and deleted like e, under its own uuid f.
    Task deletedArchived = archivedNew.copyWith({.deletedAt = deleted.deletedAt});
    deletedArchived.uuid = QStringLiteral("f");
    for (const Task& t : {a, b, archivedOld, archivedNew, deleted, deletedArchived})
        await(db.upsertTask(t));

    // Names that differ in case and script, to show the order of the employer list.
    for (const char* name : {"beta", "Zeta", "alpha", "Яблоко", "Alpha"}) {
        Employer e;
        e.uuid = QString::fromUtf8(name);
        e.name = QString::fromUtf8(name);
        e.color = QStringLiteral("#112233");
        await(db.upsertEmployer(e));
    }

    auto* tasks = db.watchTasks();
    auto* archived = db.watchArchivedTasks();
    auto* employers = db.watchEmployers();
    // The spies are made before listen, so no updated signal is missed.
    QSignalSpy spyTasks(tasks, &LiveQueryBase::updated);
    QSignalSpy spyArchived(archived, &LiveQueryBase::updated);
    QSignalSpy spyEmployers(employers, &LiveQueryBase::updated);
    tasks->listen();
    archived->listen();
    employers->listen();
    // The other two lists may have finished while waiting for the first, so each is waited for
    // only if its spy is still empty.
    ASSERT_TRUE(spyTasks.wait(5000));
    if (spyArchived.isEmpty()) {
        ASSERT_TRUE(spyArchived.wait(5000));
    }
    if (spyEmployers.isEmpty()) {
        ASSERT_TRUE(spyEmployers.wait(5000));
    }

    auto uuids = [](const auto& rows) {
        std::vector<QString> out;
        for (const auto& r : *rows)
            out.push_back(r.uuid);
        return out;
    };
    // Live means neither archived nor deleted, oldest first, so b before a; e and f are deleted.
    EXPECT_EQ(uuids(tasks->rows()), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a")}));
    // Archived lists the latest archive first, so d before c; f is archived but also deleted and
    // stays out.
    EXPECT_EQ(uuids(archived->rows()), (std::vector<QString>{QStringLiteral("d"), QStringLiteral("c")}));
    std::vector<QString> names;
    for (const auto& e : *employers->rows())
        names.push_back(e.name);
    // Names in byte order of their UTF-8 text: upper-case Latin before lower-case, and the
    // Cyrillic name, whose bytes are higher, last.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("Alpha"), QStringLiteral("Zeta"), QStringLiteral("alpha"),
                                           QStringLiteral("beta"), QString::fromUtf8("Яблоко")}));
}

TEST(AppDbRows, TheLiveTaskListSharesTheTextsItsTasksRepeatAndKeepsEachAsStored)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    // Tasks of the same project get equal employer, project uuid and project name texts; the
    // colour is equal for both projects.
    const auto ofProject = [](const QString& uuid, const QString& project, const QString& created) {
        Task t = sampleTask(uuid, created);
        t.employerUuid = QStringLiteral("client-") + project;
        t.projectUuid = QStringLiteral("project-") + project;
        t.projectName = QString::fromUtf8("Проект ") + project;
        t.projectColor = QStringLiteral("#aa6633");
        // An empty code, which must stay present and empty.
        t.projectCode = QString();
        return t;
    };
    await(db.upsertTask(ofProject(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("2026-01-01T00:00:00Z"))));
    await(db.upsertTask(ofProject(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("2026-01-02T00:00:00Z"))));
    await(db.upsertTask(ofProject(QStringLiteral("c"), QStringLiteral("1"), QStringLiteral("2026-01-03T00:00:00Z"))));
    // A task with no project fields and a creation time with microseconds.
    await(db.upsertTask(sampleTask(QStringLiteral("d"), QStringLiteral("2026-01-04T00:00:00.123456Z"))));

    // activeTaskList gives the rows through a shared pointer, in creation order a, b, c, d.
    const auto rows = await(db.run([](AppDbTxn& txn) { return txn.activeTaskList(); }));
    ASSERT_EQ(rows->size(), 4u);
    const Task& a = (*rows)[0];
    const Task& b = (*rows)[1];
    const Task& c = (*rows)[2];
    const Task& d = (*rows)[3];
    EXPECT_EQ(a.projectName, QString::fromUtf8("Проект 1"));
    EXPECT_EQ(b.projectName, QString::fromUtf8("Проект 2"));
    EXPECT_EQ(c.employerUuid, QStringLiteral("client-1"));
    // One text for the repeated ones, whatever column they came from.
    EXPECT_EQ(a.projectName->constData(), c.projectName->constData());
    EXPECT_EQ(a.projectUuid->constData(), c.projectUuid->constData());
    EXPECT_EQ(a.projectColor->constData(), b.projectColor->constData());
    // Different texts are not merged.
    EXPECT_NE(a.projectName->constData(), b.projectName->constData());
    // An empty text stays an empty text, a missing one stays missing.
    ASSERT_TRUE(a.projectCode.has_value());
    EXPECT_TRUE(a.projectCode->isEmpty());
    EXPECT_FALSE(d.projectName.has_value());
    EXPECT_FALSE(d.employerUuid.has_value());
    // The microsecond part of the creation time survives too.
    EXPECT_EQ(d.createdAt, Instant::parse(QStringLiteral("2026-01-04T00:00:00.123456Z")));
    EXPECT_EQ(a.title, QStringLiteral("Task a"));
}

TEST(AppDbRows, TasksOfOneMomentKeepTheOrderTheyWereStoredIn)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    const QString moment = QStringLiteral("2026-01-03T00:00:00Z");
    // Stored out of name order, so neither the uuid nor chance gives the expected order.
    const QStringList stored{QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("a")};
    for (const QString& uuid : stored)
        await(db.upsertTask(sampleTask(uuid, moment)));
    // A later change of the first one keeps its place.
    Task first = sampleTask(QStringLiteral("m"), moment);
    first.title = QStringLiteral("changed");
    await(db.upsertTask(first));

    auto* tasks = db.watchTasks();
    QSignalSpy spy(tasks, &LiveQueryBase::updated);
    tasks->listen();
    ASSERT_TRUE(spy.wait(5000));
    QStringList shown;
    for (const Task& t : *tasks->rows())
        shown << t.uuid;
    // All share one moment, so the order is that of first storing, m, c, x, a; rewriting m did not
    // move it to the end.
    EXPECT_EQ(shown, stored);
}

TEST(AppDbRows, BurstOfWritesCoalescesAndEndsOnFinalState)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    auto* tasks = db.watchTasks();
    QSignalSpy spy(tasks, &LiveQueryBase::updated);
    tasks->listen();
    // The first emission is the empty list; clearing the spy leaves only what the writes cause.
    ASSERT_TRUE(spy.wait(5000));
    spy.clear();

    constexpr int kWrites = 300;
    for (int i = 0; i < kWrites; ++i)
        await(db.upsertTask(sampleTask(QString::number(i))));
    // Waits through the emissions until one shows all 300 rows; a wait that times out fails the
    // test.
    while (tasks->rows()->size() < static_cast<size_t>(kWrites))
        ASSERT_TRUE(spy.wait(5000)) << "the last emission must show every row";
    // Fewer than 150 emissions for 300 writes.
    EXPECT_LT(spy.count(), kWrites / 2) << "a burst of writes must not re-run the select once per write";
}

TEST(AppDbMeta, NextSeqAndClearAll)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    // A next_seq that is not a number: numbering starts over at 1, then counts on.
    await(db.setMeta(QStringLiteral("next_seq"), QStringLiteral("not a number")));
    EXPECT_EQ(await(db.nextSeq()), 1);
    EXPECT_EQ(await(db.nextSeq()), 2);
    await(db.setMeta(QStringLiteral("owner_id"), QStringLiteral("7")));
    await(db.upsertTask(sampleTask(QStringLiteral("a"))));
    // clearAll empties meta and the tasks, so numbering starts over at 1.
    await(db.clearAll());
    EXPECT_FALSE(await(db.getMeta(QStringLiteral("owner_id"))));
    EXPECT_TRUE(await(db.allTasks()).empty());
    EXPECT_EQ(await(db.nextSeq()), 1);
}

TEST(AppDbMeta, TheKeysKeepTheirStoredNames)
{
    // Files written by earlier versions hold these keys; a renamed text would read as "never stored".
    const std::pair<const QString*, const char*> keys[] = {
        {&metakey::kNextSeq, "next_seq"},
        {&metakey::kClientId, "client_id"},
        {&metakey::kBootstrapped, "bootstrapped"},
        {&metakey::kLastPullAt, "last_pull_at"},
        {&metakey::kOwnerId, "owner_id"},
        {&metakey::kEmployerFilter, "employer_filter"},
        {&metakey::kProjectFilter, "project_filter"},
    };
    // Each key constant equals its stored text.
    for (const auto& [key, stored] : keys)
        EXPECT_EQ(*key, QLatin1String(stored));
}

TEST(AppDbOutbox, AppendListRemove)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    // Appended out of seq order.
    for (std::int64_t seq : {2, 1, 3}) {
        SyncOp op;
        op.seq = seq;
        op.type = QStringLiteral("task.update");
        op.clientTs = Instant::fromMicros(1767261600123456);
        // Non-ASCII text and escaped quotes, to check the payload text survives unchanged.
        op.payload = Json::parse(R"({"uuid":"u","changes":{"title":"é \"q\""}})");
        await(db.appendOp(op));
    }
    SyncOp dup;
    dup.seq = 2;
    dup.type = QStringLiteral("task.delete");
    // A second op with seq 2 fails with DbError.
    EXPECT_THROW(await(db.appendOp(dup)), DbError);

    auto ops = await(db.allOps());
    ASSERT_EQ(ops.size(), 3u);
    // allOps lists by seq, so seq 1 comes first although it was appended second.
    EXPECT_EQ(ops[0].seq, 1);
    EXPECT_EQ(ops[1].type, QStringLiteral("task.update")) << "the failed duplicate changed nothing";
    EXPECT_EQ(ops[2].clientTs.micros(), 1767261600123456);
    // dump gives back the text that was parsed, the accented letter and escaped quotes included.
    EXPECT_EQ(ops[0].payload.dump(), R"({"uuid":"u","changes":{"title":"é \"q\""}})");

    // An empty list removes nothing, and 99, never stored, is passed over; 1 and 3 remain.
    await(db.removeOps({}));
    await(db.removeOps({2, 99}));
    ops = await(db.allOps());
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1].seq, 3);
}

// Runs raw statements on the file of a database that has been opened once, as damage from outside would.
void damage(const test::TempDir& dir, std::initializer_list<const char*> statements)
{
    SqliteConnection c;
    c.open(dir.file(QStringLiteral("hourloom.sqlite")).toStdString());
    for (const char* sql : statements)
        c.exec(sql);
}

std::int64_t count(const test::TempDir& dir, const char* table)
{
    SqliteConnection c;
    c.open(dir.file(QStringLiteral("hourloom.sqlite")).toStdString());
    SqliteStatement st(c, std::string("SELECT count(*) FROM \"") + table + "\"");
    // -1 when the count query gives no row.
    return st.step() ? st.int64(0) : -1;
}

template <typename Rows> std::vector<QString> uuidsOf(const Rows& rows)
{
    std::vector<QString> out;
    for (const auto& r : rows)
        out.push_back(r.uuid);
    // Sorted, so comparisons do not depend on read order.
    std::sort(out.begin(), out.end());
    return out;
}

template <typename T> void waitForRows(LiveQuery<T>* query)
{
    // The spy is made before listen; a query that already has its value needs no wait.
    QSignalSpy spy(query, &LiveQueryBase::updated);
    query->listen();
    ASSERT_TRUE(query->hasValue() || spy.wait(10000));
}

TEST(AppDbRows, AnUnreadableRowIsLeftOutAndTheOthersAreListed)
{
    test::TempDir dir;
    {
        AppDb db([&] { return dir.path(); });
        await(db.upsertTask(sampleTask(QStringLiteral("a"), QStringLiteral("2026-01-01T00:00:00Z"))));
        await(db.upsertTask(sampleTask(QStringLiteral("c"), QStringLiteral("2026-01-03T00:00:00Z"))));
        Task archived = sampleTask(QStringLiteral("d"));
        archived.archivedAt = Instant::parse(QStringLiteral("2026-02-01T00:00:00Z"));
        await(db.upsertTask(archived));
        for (const char* uuid : {"e1", "e3"}) {
            Employer e;
            e.uuid = QString::fromLatin1(uuid);
            e.name = e.uuid;
            e.color = QStringLiteral("#112233");
            await(db.upsertEmployer(e));
            Project p;
            p.uuid = QStringLiteral("p") + e.uuid;
            p.name = p.uuid;
            p.color = e.color;
            await(db.upsertProject(p));
        }
    }
    // Each damaged row sits between good ones; the times are what a damaged or foreign writer leaves behind.
    damage(
        dir,
        {
            "INSERT INTO tasks (uuid, title, status, created_at, updated_at) VALUES "
            "('b', 'Broken', 'todo', 'garbage', '2026-01-02T00:00:00.000Z')",
            "INSERT INTO tasks (uuid, title, status, created_at, updated_at) VALUES "
            "('b2', 'Six-digit year', 'todo', '+169110-11-25T00:00:00.000Z', '2026-01-02T00:00:00.000Z')",
            "INSERT INTO tasks (uuid, title, status, created_at, updated_at, archived_at) VALUES "
            "('b3', 'Broken archive', 'todo', '2026-01-02T00:00:00.000Z', '2026-01-02T00:00:00.000Z', '10000-01-01')",
            "INSERT INTO employers (uuid, name, hourly_rate, color, created_at, updated_at) VALUES "
            "('e2', 'e2', 1, '#112233', '2026-01-01T00:00:00.000Z', 'yesterday')",
            "INSERT INTO projects (uuid, name, color, created_at, updated_at, deleted_at) VALUES "
            "('pe2', 'pe2', '#112233', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', 'soon')",
        });

    // A new store reads the file with the damaged rows among the good ones.
    AppDb db([&] { return dir.path(); });
    const std::vector<QString> tasks{QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")};
    // b, b2 and b3 are left out; every good task is listed.
    EXPECT_EQ(uuidsOf(await(db.allTasks())), tasks);
    EXPECT_EQ(uuidsOf(await(db.allEmployers())), (std::vector<QString>{QStringLiteral("e1"), QStringLiteral("e3")}));
    EXPECT_EQ(uuidsOf(await(db.allProjects())), (std::vector<QString>{QStringLiteral("pe1"), QStringLiteral("pe3")}));
    // Looking up a damaged row gives no task rather than an error.
    EXPECT_FALSE(await(db.run([](AppDbTxn& t) { return t.taskByUuid(QStringLiteral("b")); })));

    // The board's live lists show the good rows instead of failing as a whole.
    auto* active = db.watchTasks();
    auto* archived = db.watchArchivedTasks();
    auto* employers = db.watchEmployers();
    auto* projects = db.watchProjects();
    waitForRows(active);
    waitForRows(archived);
    waitForRows(employers);
    waitForRows(projects);
    // The list is not failed as a whole; its error text is printed if it is.
    EXPECT_FALSE(active->hasError()) << active->error().toStdString();
    EXPECT_EQ(uuidsOf(*active->rows()), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    // b3 has an unreadable archive time, so it is in neither list.
    EXPECT_EQ(uuidsOf(*archived->rows()), (std::vector<QString>{QStringLiteral("d")}));
    EXPECT_EQ(uuidsOf(*employers->rows()), (std::vector<QString>{QStringLiteral("e1"), QStringLiteral("e3")}));
    EXPECT_EQ(uuidsOf(*projects->rows()), (std::vector<QString>{QStringLiteral("pe1"), QStringLiteral("pe3")}));

    // Writing a good copy over a damaged row mends it.
    await(db.upsertTask(sampleTask(QStringLiteral("b"), QStringLiteral("2026-01-02T00:00:00Z"))));
    EXPECT_EQ(uuidsOf(await(db.allTasks())), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"),
                                                                   QStringLiteral("c"), QStringLiteral("d")}));
    // Six rows stored: a, b, c, d and the still damaged b2 and b3.
    EXPECT_EQ(count(dir, "tasks"), 6);
}

TEST(AppDbOutbox, AnUnreadableQueuedChangeIsLeftOutAndStays)
{
    test::TempDir dir;
    {
        AppDb db([&] { return dir.path(); });
        await(db.allTasks());
    }
    // 200 nested arrays, put in as the value of a.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    const std::string deepRow =
        "INSERT INTO outbox VALUES (6, 'task.update', '2026-01-01T00:00:00.000Z', '{\"a\":" + deep + "}')";
    // Of seven rows only 1 and 7 can be read: 2 holds an array, 3 cut-off JSON, 4 a JSON string, 5
    // a bad time and 6 the deep nesting.
    damage(dir, {
                    "INSERT INTO outbox VALUES (1, 'task.create', '2026-01-01T00:00:00.000Z', '{\"uuid\":\"a\"}')",
                    "INSERT INTO outbox VALUES (2, 'task.delete', '2026-01-01T00:00:00.000Z', '[1,2]')",
                    "INSERT INTO outbox VALUES (3, 'task.delete', '2026-01-01T00:00:00.000Z', '{\"uuid\":')",
                    "INSERT INTO outbox VALUES (4, 'task.delete', '2026-01-01T00:00:00.000Z', '\"text\"')",
                    "INSERT INTO outbox VALUES (5, 'task.delete', 'not a time', '{\"uuid\":\"b\"}')",
                    deepRow.c_str(),
                    "INSERT INTO outbox VALUES (7, 'task.update', '2026-01-01T00:00:00.000Z', '{\"uuid\":\"c\"}')",
                });

    AppDb db([&] { return dir.path(); });
    auto seqs = [&] {
        std::vector<std::int64_t> out;
        for (const SyncOp& op : await(db.allOps()))
            out.push_back(op.seq);
        return out;
    };
    EXPECT_EQ(seqs(), (std::vector<std::int64_t>{1, 7}));
    // All seven rows are still in the table.
    EXPECT_EQ(count(dir, "outbox"), 7) << "unreadable changes stay where they are";

    // Sending the readable ones and removing them leaves only the unreadable ones behind.
    await(db.removeOps({1, 7}));
    EXPECT_TRUE(seqs().empty());
    EXPECT_EQ(count(dir, "outbox"), 5);
    // Rows 2 to 6 remain, so the next number is 7, past the highest seq still queued.
    EXPECT_EQ(await(db.nextSeq()), 7) << "the database stays usable: numbering passes what is still queued";
}

// What a whole read of the live task list gives: the undeleted, unarchived tasks by creation time, ties in the
// order they were first stored, as "uuid title" lines.
std::vector<QString> wholeActiveList(const test::TempDir& dir)
{
    // A new store on the same file has read nothing before, so its list comes from one whole read.
    AppDb fresh([&] { return dir.path(); });
    std::vector<QString> out;
    for (const Task& t : await(fresh.run([](AppDbTxn& txn) { return txn.activeTasks(); })))
        out.push_back(t.uuid + QLatin1Char(' ') + t.title);
    return out;
}

TEST(AppDbRows, TheRowsAPullNamesAreReadAndOnlyThoseWhenTheyAreFew)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    // 1000 tasks: v equals the number in the uuid, and the odd ones are pending.
    await(db.transaction([](AppDbTxn& txn) {
        for (int i = 0; i < 1000; ++i) {
            Task t = sampleTask(QStringLiteral("t%1").arg(i), QStringLiteral("2026-01-01T00:00:00Z"));
            t.v = i;
            t.pending = i % 2;
            txn.upsertTask(t);
        }
    }));
    // named(from, count, step) lists count uuids from t<from> on; named(0, 200, 5) gives t0, t5,
    // ..., t995.
    auto named = [](int from, int count, int step = 1) {
        std::vector<QString> out;
        for (int i = 0; i < count; ++i)
            out.push_back(QStringLiteral("t%1").arg(from + i * step));
        return out;
    };
    struct Case
    {
        const char* name;
        std::vector<QString> uuids;
        bool onlyNamed;
    };
    // t10, t11, t12, a uuid never stored, and t10 once more.
    std::vector<QString> withUnknown = named(10, 3);
    withUnknown.push_back(QStringLiteral("not-stored"));
    withUnknown.push_back(QStringLiteral("t10"));
    // With 900 of 1000 named the result may list other rows too; in every case each named stored
    // row must be there.
    const Case cases[] = {
        {"none named", {}, true},
        {"a few, one unknown and one twice", withUnknown, true},
        {"more than a few, still a small share", named(0, 200, 5), true},
        {"most of the table", named(0, 900), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto rows = await(db.run([uuids = k.uuids](AppDbTxn& txn) { return txn.syncRows("tasks", uuids); }));
        std::set<QString> wanted(k.uuids.begin(), k.uuids.end());
        wanted.erase(QStringLiteral("not-stored"));
        std::set<QString> got;
        for (const AppDbTxn::SyncRow& r : rows) {
            // Each uuid at most once, although t10 is named twice.
            EXPECT_TRUE(got.insert(r.uuid).second) << "listed twice: " << r.uuid.toStdString();
            // The uuid's number gives the expected v and pending: t123 has v 123 and is pending.
            const int i = r.uuid.mid(1).toInt();
            EXPECT_EQ(r.v, i);
            EXPECT_EQ(r.pending, i % 2 == 1);
        }
        for (const QString& uuid : wanted)
            EXPECT_TRUE(got.count(uuid)) << uuid.toStdString();
        // Where only a few are named, nothing else may be listed.
        if (k.onlyNamed) {
            EXPECT_EQ(got, wanted);
        }
    }
}

TEST(AppDbRows, TheLiveTaskListReadAfterWritesMatchesAWholeRead)
{
    struct Case
    {
        const char* name;
        std::function<void(AppDb&, const test::TempDir&)> change;
    };
    // Stores a task with the given uuid, creation time and title, waiting for the write.
    auto write = [](AppDb& db, const char* uuid, const char* created, const char* title) {
        Task t = sampleTask(QString::fromLatin1(uuid), QString::fromLatin1(created));
        t.title = QString::fromLatin1(title);
        await(db.upsertTask(t));
    };
    const Case cases[] = {
        {"a title changes in the middle",
         [&](AppDb& db, const test::TempDir&) { write(db, "c", "2026-01-03T00:00:00Z", "renamed"); }},
        {"a creation time moves a task to another place",
         [&](AppDb& db, const test::TempDir&) { write(db, "b", "2026-01-09T00:00:00Z", "moved"); }},
        {"a new task ties with stored ones and goes after them",
         [&](AppDb& db, const test::TempDir&) { write(db, "n", "2026-01-02T00:00:00Z", "new"); }},
        {"a new task older than all",
         [&](AppDb& db, const test::TempDir&) { write(db, "o", "2025-12-01T00:00:00Z", "oldest"); }},
        {"archived and deleted tasks leave, an unarchived one comes back",
         [&](AppDb& db, const test::TempDir&) {
             Task archived = sampleTask(QStringLiteral("a"), QStringLiteral("2026-01-01T00:00:00Z"));
             archived.archivedAt = archived.createdAt;
             await(db.upsertTask(archived));
             Task deleted = sampleTask(QStringLiteral("d"), QStringLiteral("2026-01-04T00:00:00Z"));
             deleted.deletedAt = deleted.createdAt;
             await(db.upsertTask(deleted));
             write(db, "z", "2026-01-02T00:00:00Z", "back");
         }},
        {"another connection writes, then this one writes another task",
         [&](AppDb& db, const test::TempDir& dir) {
             // Another connection changes e's title; after its own next write this store's list
             // must show it.
             damage(dir, {"UPDATE tasks SET title = 'from outside' WHERE uuid = 'e'"});
             write(db, "a", "2026-01-01T00:00:00Z", "here");
         }},
        {"a step that read the list inside is undone",
         [&](AppDb& db, const test::TempDir&) {
             // A transaction writes c and u, reads the list inside, six live tasks a, b, c, d, e
             // and u, then throws.
             EXPECT_THROW(await(db.transaction([](AppDbTxn& txn) {
                              Task t = sampleTask(QStringLiteral("c"), QStringLiteral("2026-01-03T00:00:00Z"));
                              t.title = QStringLiteral("undone");
                              txn.upsertTask(t);
                              txn.upsertTask(sampleTask(QStringLiteral("u"), QStringLiteral("2026-01-05T00:00:00Z")));
                              EXPECT_EQ(txn.activeTasks().size(), 6u);
                              // The throw undoes the transaction, and await passes the
                              // runtime_error on.
                              throw std::runtime_error("undo");
                          })),
                          std::runtime_error);
         }},
        {"one step writes many more tasks than the list holds, over and between the stored ones",
         [&](AppDb& db, const test::TempDir&) {
             // 60 tasks over five days, many tied with stored ones, plus c moved before all and d
             // archived, all in one transaction.
             await(db.transaction([](AppDbTxn& txn) {
                 for (int i = 0; i < 60; ++i) {
                     Task t = sampleTask(QStringLiteral("m%1").arg(i),
                                         QStringLiteral("2026-01-0%1T00:00:00Z").arg(1 + i % 5));
                     t.title = QStringLiteral("many %1").arg(i);
                     txn.upsertTask(t);
                 }
                 Task moved = sampleTask(QStringLiteral("c"), QStringLiteral("2025-06-01T00:00:00Z"));
                 moved.title = QStringLiteral("moved first");
                 txn.upsertTask(moved);
                 Task archived = sampleTask(QStringLiteral("d"), QStringLiteral("2026-01-04T00:00:00Z"));
                 archived.archivedAt = archived.createdAt;
                 txn.upsertTask(archived);
             }));
         }},
        {"a few of a long list change after it was read",
         [&](AppDb& db, const test::TempDir&) {
             await(db.transaction([](AppDbTxn& txn) {
                 for (int i = 0; i < 200; ++i)
                     txn.upsertTask(
                         sampleTask(QStringLiteral("l%1").arg(i),
                                    QStringLiteral("2026-02-%1T00:00:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'))));
             }));
             // The long list is read once before the changes.
             await(db.run([](AppDbTxn& txn) { return txn.activeTasks().size(); }));
             await(db.transaction([](AppDbTxn& txn) {
                 // l0, l57 and l199 move to the moment of b and e, l100 is deleted and one new
                 // task is added.
                 for (int i : {0, 57, 199}) {
                     Task t = sampleTask(QStringLiteral("l%1").arg(i), QStringLiteral("2026-01-02T00:00:00Z"));
                     t.title = QStringLiteral("tied with b and e");
                     txn.upsertTask(t);
                 }
                 Task deleted = sampleTask(QStringLiteral("l100"), QStringLiteral("2026-02-01T00:00:00Z"));
                 deleted.deletedAt = deleted.createdAt;
                 txn.upsertTask(deleted);
                 txn.upsertTask(sampleTask(QStringLiteral("new"), QStringLiteral("2026-02-15T00:00:00Z")));
             }));
         }},
        {"everything is cleared and one task is stored",
         [&](AppDb& db, const test::TempDir&) {
             // clearAll, then a single task.
             await(db.clearAll());
             write(db, "f", "2026-01-01T00:00:00Z", "fresh");
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        test::TempDir dir;
        AppDb db([&] { return dir.path(); });
        // "z" is archived to begin with; "b" and "e" share a moment, stored in that order.
        write(db, "e", "2026-01-02T00:00:00Z", "e");
        write(db, "a", "2026-01-01T00:00:00Z", "a");
        write(db, "c", "2026-01-03T00:00:00Z", "c");
        write(db, "b", "2026-01-02T00:00:00Z", "b");
        write(db, "d", "2026-01-04T00:00:00Z", "d");
        Task z = sampleTask(QStringLiteral("z"), QStringLiteral("2026-01-02T00:00:00Z"));
        z.archivedAt = z.createdAt;
        await(db.upsertTask(z));
        // Reads the live list through this store, which has been reading and writing all along.
        auto read = [&] {
            std::vector<QString> out;
            for (const Task& t : await(db.run([](AppDbTxn& txn) { return txn.activeTasks(); })))
                out.push_back(t.uuid + QLatin1Char(' ') + t.title);
            return out;
        };
        // Before the change the two reads agree.
        ASSERT_EQ(read(), wholeActiveList(dir));
        k.change(db, dir);
        // After the change this store's list must equal a whole read by a new store.
        EXPECT_EQ(read(), wholeActiveList(dir));
        // And once more with nothing written in between.
        EXPECT_EQ(read(), wholeActiveList(dir));
    }
}

} // namespace app_db_test
