/*
 * Checks that AppDb puts each field of tasks, projects, employers, queued changes and meta entries
 * into the column of its own name, and reads each back from that column. storedRow bypasses AppDb
 * with its own SqliteConnection on the same file and returns one row as SQLite's text for each
 * column, so the expected maps pin the stored form. Each round trip reads a row through AppDb,
 * writes it under a new key and compares again with the key put back, so a field read from the
 * wrong column shows up as a changed column. The last test drives dbrows::RowBinder and RowReader
 * directly on a bare meta table.
 */
#include "data/app_db_rows.h"

#include "data/app_db.h"
#include "data/schema.h"
#include "data/sqlite.h"
#include "support/coro.h"
#include "support/temp_dir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

using namespace wb;
using wb::test::await;

namespace app_db_rows_test {

// Every column of one stored row by its name, as SQLite gives it back as text; "NULL" for a null.
std::map<std::string, std::string> storedRow(const QString& dir, const char* table, const char* key,
                                             const std::string& value)
{
    // A second connection on the file AppDb writes, found by joining the folder with
    // AppDb::kFileName; every write before a call was awaited, so its row is there to read.
    SqliteConnection c;
    c.open(QDir(dir).filePath(QString::fromLatin1(AppDb::kFileName)).toStdString());
    sqlite3_stmt* st = nullptr;
    // Only the value is bound; the table and key go into the text between double quotes, so
    // callers pass plain literal names.
    const std::string sql = std::string("SELECT * FROM \"") + table + "\" WHERE \"" + key + "\" = ?";
    EXPECT_EQ(sqlite3_prepare_v2(c.handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_text(st, 1, value.c_str(), -1, SQLITE_TRANSIENT);
    std::map<std::string, std::string> out;
    // Only the first match is read; with no match the map stays empty and the comparison against
    // the expected row fails.
    if (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // sqlite3_column_text renders numbers as text, so an INTEGER 1 reads as "1" and a REAL
            // 106.5 as "106.5"; a null gives a null pointer.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            out[sqlite3_column_name(st, i)] = text ? text : "NULL";
        }
    }
    // Released here, before the connection closes at the end of the scope.
    sqlite3_finalize(st);
    return out;
}

// Parses an ISO text into an Instant; the tests pass only Latin-1 texts.
Instant at(const char* text)
{
    return Instant::parse(QString::fromLatin1(text));
}

// A task with every field set, and each to a value no other field holds.
Task fullTask(const QString& uuid)
{
    Task t;
    t.uuid = uuid;
    t.id = 101;
    t.number = 102;
    t.v = 103;
    t.title = QStringLiteral("Title");
    t.description = QStringLiteral("Description");
    t.status = TaskStatus::done;
    t.employerId = 104;
    t.employerUuid = QStringLiteral("employer-uuid");
    t.projectId = 105;
    t.projectUuid = QStringLiteral("project-uuid");
    t.projectName = QStringLiteral("Project name");
    t.projectColor = QStringLiteral("#112233");
    t.projectCode = QStringLiteral("WEB");
    t.createdAt = at("2026-01-01T01:00:00Z");
    t.updatedAt = at("2026-01-02T02:00:00Z");
    t.archivedAt = at("2026-01-03T03:00:00Z");
    t.deletedAt = at("2026-01-04T04:00:00Z");
    t.pending = true;
    // The halves make the stored text show whether a number kept its fraction: 106.5 must not come
    // back as 106.
    t.totalSeconds = 106.5;
    t.activeSince = at("2026-01-05T05:00:00Z");
    t.paidAt = at("2026-01-06T06:00:00Z");
    t.rejectedAt = at("2026-01-07T07:00:00Z");
    t.rejectComment = QStringLiteral("Reject comment");
    t.urgency = 1.25;
    t.earned = 107.5;
    t.earnedSeconds = 108.5;
    return t;
}

TEST(AppDbRowColumns, EveryTaskFieldIsStoredInItsNamedColumnAndReadBackFromIt)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    // await runs the write to its end, so the row is in the file before storedRow opens its own
    // connection.
    await(db.upsertTask(fullTask(QStringLiteral("a"))));

    // Instants come back with a three-digit fraction although they were parsed without one, the id
    // field goes to server_id, the status is stored by its name and a true flag as 1.
    const std::map<std::string, std::string> expected = {
        {"uuid", "a"},
        {"server_id", "101"},
        {"number", "102"},
        {"v", "103"},
        {"title", "Title"},
        {"description", "Description"},
        {"status", "done"},
        {"employer_id", "104"},
        {"employer_uuid", "employer-uuid"},
        {"project_id", "105"},
        {"project_uuid", "project-uuid"},
        {"project_name", "Project name"},
        {"project_color", "#112233"},
        {"project_code", "WEB"},
        {"created_at", "2026-01-01T01:00:00.000Z"},
        {"updated_at", "2026-01-02T02:00:00.000Z"},
        {"archived_at", "2026-01-03T03:00:00.000Z"},
        {"deleted_at", "2026-01-04T04:00:00.000Z"},
        {"pending", "1"},
        {"total_seconds", "106.5"},
        {"active_since", "2026-01-05T05:00:00.000Z"},
        {"paid_at", "2026-01-06T06:00:00.000Z"},
        {"rejected_at", "2026-01-07T07:00:00.000Z"},
        {"reject_comment", "Reject comment"},
        {"urgency", "1.25"},
        {"earned", "107.5"},
        {"earned_seconds", "108.5"},
    };
    EXPECT_EQ(storedRow(dir.path(), "tasks", "uuid", "a"), expected);

    // Read back and written again under another key, the row is the same column for column: nothing was read
    // from a neighbouring column.
    auto rows = await(db.allTasks());
    // Exactly one row, so rows[0] is the task written above.
    ASSERT_EQ(rows.size(), 1u);
    Task copy = rows[0];
    copy.uuid = QStringLiteral("b");
    await(db.upsertTask(copy));
    auto again = storedRow(dir.path(), "tasks", "uuid", "b");
    // The key is put back so the map compares only the columns that were read and written again.
    again["uuid"] = "a";
    EXPECT_EQ(again, expected);
}

TEST(AppDbRowColumns, ProjectsClientsAndQueuedChangesGoThroughTheirNamedColumns)
{
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });

    Project p;
    p.uuid = QStringLiteral("p1");
    p.id = 201;
    p.v = 202;
    p.employerUuid = QStringLiteral("employer-uuid");
    p.employerId = 203;
    p.name = QStringLiteral("Name");
    p.color = QStringLiteral("#445566");
    p.code = QStringLiteral("APP");
    p.createdAt = at("2026-02-01T01:00:00Z");
    p.updatedAt = at("2026-02-02T02:00:00Z");
    p.deletedAt = at("2026-02-03T03:00:00Z");
    p.pending = true;
    await(db.upsertProject(p));
    const std::map<std::string, std::string> project = {
        {"uuid", "p1"},
        {"server_id", "201"},
        {"v", "202"},
        {"employer_uuid", "employer-uuid"},
        {"employer_id", "203"},
        {"name", "Name"},
        {"color", "#445566"},
        {"code", "APP"},
        {"created_at", "2026-02-01T01:00:00.000Z"},
        {"updated_at", "2026-02-02T02:00:00.000Z"},
        {"deleted_at", "2026-02-03T03:00:00.000Z"},
        {"pending", "1"},
    };
    EXPECT_EQ(storedRow(dir.path(), "projects", "uuid", "p1"), project);
    // at(0) throws on an empty list, so a missing project fails the test instead of reading past
    // the end.
    Project readProject = await(db.allProjects()).at(0);
    readProject.uuid = QStringLiteral("p2");
    await(db.upsertProject(readProject));
    auto projectAgain = storedRow(dir.path(), "projects", "uuid", "p2");
    projectAgain["uuid"] = "p1";
    EXPECT_EQ(projectAgain, project);

    Employer e;
    e.uuid = QStringLiteral("e1");
    e.id = 301;
    e.v = 302;
    e.name = QStringLiteral("Client");
    e.hourlyRate = 303.5;
    e.color = QStringLiteral("#778899");
    e.createdAt = at("2026-03-01T01:00:00Z");
    e.updatedAt = at("2026-03-02T02:00:00Z");
    // pending false is stored as 0, and deletedAt, never set, as NULL.
    e.pending = false;
    await(db.upsertEmployer(e));
    const std::map<std::string, std::string> employer = {
        {"uuid", "e1"},
        {"server_id", "301"},
        {"v", "302"},
        {"name", "Client"},
        {"hourly_rate", "303.5"},
        {"color", "#778899"},
        {"created_at", "2026-03-01T01:00:00.000Z"},
        {"updated_at", "2026-03-02T02:00:00.000Z"},
        {"deleted_at", "NULL"},
        {"pending", "0"},
    };
    EXPECT_EQ(storedRow(dir.path(), "employers", "uuid", "e1"), employer);
    Employer readEmployer = await(db.allEmployers()).at(0);
    readEmployer.uuid = QStringLiteral("e2");
    await(db.upsertEmployer(readEmployer));
    auto employerAgain = storedRow(dir.path(), "employers", "uuid", "e2");
    employerAgain["uuid"] = "e1";
    EXPECT_EQ(employerAgain, employer);

    SyncOp op;
    op.seq = 7;
    op.type = QStringLiteral("task.update");
    op.clientTs = at("2026-04-01T01:00:00Z");
    // The payload is stored as compact JSON text, without spaces, in payload_json.
    op.payload = Json{{"uuid", "a"}};
    await(db.appendOp(op));
    EXPECT_EQ(storedRow(dir.path(), "outbox", "seq", "7"),
              (std::map<std::string, std::string>{{"seq", "7"},
                                                  {"type", "task.update"},
                                                  {"client_ts", "2026-04-01T01:00:00.000Z"},
                                                  {"payload_json", R"({"uuid":"a"})"}}));
    // Every field read back must equal what was appended.
    const auto ops = await(db.allOps());
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].seq, 7);
    EXPECT_EQ(ops[0].type, op.type);
    EXPECT_EQ(ops[0].clientTs, op.clientTs);
    EXPECT_EQ(ops[0].payload, op.payload);

    // Meta is a plain key and value table; the value read back is the text written.
    await(db.setMeta(QStringLiteral("owner_id"), QStringLiteral("42")));
    EXPECT_EQ(storedRow(dir.path(), "meta", "key", "owner_id"),
              (std::map<std::string, std::string>{{"key", "owner_id"}, {"value", "42"}}));
    EXPECT_EQ(await(db.getMeta(QStringLiteral("owner_id"))), QStringLiteral("42"));
}

TEST(AppDbRowColumns, AColumnLeftOutOrUnknownIsAFaultNotANull)
{
    test::TempDir dir;
    // A bare connection on a file of its own, without AppDb, so only the schema and dbrows code
    // runs here.
    SqliteConnection c;
    c.open(QDir(dir.path()).filePath(QStringLiteral("t.sqlite")).toStdString());
    c.exec(schema::createTableSql(schema::table("meta")));
    // One upsert statement serves both binders below; the reset between them lets it be bound
    // again.
    SqliteStatement st(c, dbrows::upsertSql("meta"));

    // Bound in any order, each value goes to its own column.
    dbrows::RowBinder reversed(st, "meta");
    reversed.bind("value", QStringLiteral("v"));
    reversed.bind("key", QStringLiteral("k"));
    // finish is where a column left out is reported, as the partial binder below shows.
    reversed.finish();
    st.step();
    st.reset();
    SqliteStatement read(c, dbrows::selectSql("meta"));
    ASSERT_TRUE(read.step());
    // RowReader finds each column of the current row by name; an unknown name throws
    // std::logic_error instead of reading as null.
    const dbrows::RowReader row(read, "meta");
    EXPECT_EQ(row.text("value"), QStringLiteral("v"));
    EXPECT_EQ(row.text("key"), QStringLiteral("k"));
    EXPECT_THROW(row.text("no_such_column"), std::logic_error);
    read.reset();

    dbrows::RowBinder partial(st, "meta");
    partial.bind("key", QStringLiteral("k2"));
    // Only key was bound, so finish throws; value is not stored as null.
    EXPECT_THROW(partial.finish(), std::logic_error);
    // An unknown name fails at bind time already, not only at finish.
    EXPECT_THROW(partial.bind("no_such_column", QStringLiteral("x")), std::logic_error);
}

} // namespace app_db_rows_test
