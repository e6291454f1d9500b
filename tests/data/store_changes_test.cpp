/*
 * Checks the JSON that Store queues when a task, project or employer is updated. Each case creates
 * a fresh record, applies one change through the Store, reads the newest queued SyncOp from AppDb
 * and compares its compacted payload with the record's uuid plus the expected changes object. The
 * fixture builds the temp directory, fake clock, database and store in member order, so the
 * directory exists before AppDb and the Store is bound to that AppDb. All cases of a test share
 * one database, so each check looks only at the last op rather than at the queue's length.
 */
#include "data/app_db.h"
#include "data/store.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <limits>

using namespace wb;
using wb::test::await;

namespace store_changes_test {

// The queued change of an update carries exactly the bytes the server has always been sent: its keys in the
// wire's order, a cleared field as null.
class StoreChangesTest : public ::testing::Test
{
protected:
    // Reads the whole queue and returns the newest op's payload in compact form. When nothing was
    // queued it returns an empty string, so the comparison fails instead of reading past the end
    // of an empty vector.
    std::string lastChanges()
    {
        const std::vector<SyncOp> ops = await(m_db.allOps());
        if (ops.empty())
            return {};
        return compact(ops.back().payload);
    }
    std::string expected(const QString& uuid, const std::string& changes) const
    {
        // Builds the full payload as compact() renders it, with the uuid first and the changes
        // object spliced in verbatim. Case strings must therefore already be compact JSON with
        // their keys in wire order.
        return R"({"uuid":")" + uuid.toStdString() + R"(","changes":)" + changes + "}";
    }

    test::TempDir m_dir;
    test::FakeClock m_clock;
    // The lambda reads m_dir through this; m_dir is declared earlier, so it is constructed before
    // AppDb.
    AppDb m_db{[this] { return m_dir.path(); }};
    // Declared after m_db so that the database it refers to is already constructed.
    Store m_store{m_db};
};

TEST_F(StoreChangesTest, TaskChanges)
{
    struct Case
    {
        const char* name;
        TaskChange change;
        std::string payload;
    };
    // Fields left unset are absent from changes, fields set with cleared() are null, and an empty
    // QString is sent as "" rather than null (description = QString() gives "description":""). A
    // double keeps its fraction mark, so urgency 2.0 is written 2.0, and int64 max is written in
    // full.
    const Case cases[] = {
        {"a drop on another column", {.status = TaskStatus::done}, R"({"status":"done"})"},
        {"back to do", {.status = TaskStatus::todo}, R"({"status":"todo"})"},
        {"a title alone", {.title = u"local 2"_qs}, R"({"title":"local 2"})"},
        {"a description alone", {.description = u"written"_qs}, R"({"description":"written"})"},
        {"an edit with client and project, urgency and status",
         {.title = u"New"_qs,
          .description = u" as typed\n\"quoted\" текст "_qs,
          .employerUuid = u"e-1"_qs,
          .employerId = 11,
          .projectUuid = u"p-1"_qs,
          .projectId = 21,
          .projectName = u"Web"_qs,
          .projectColor = u"#445566"_qs,
          .projectCode = u"WEB"_qs,
          .urgency = 2.0,
          .status = TaskStatus::done},
         R"({"title":"New","description":" as typed\n\"quoted\" текст ","employer_uuid":"e-1","employer_id":11,)"
         R"("project_uuid":"p-1","project_id":21,"project_name":"Web","project_color":"#445566",)"
         R"("project_code":"WEB","urgency":2.0,"status":"done"})"},
        {"an edit that clears client and project",
         {.title = u"T"_qs,
          .description = QString(),
          .employerUuid = Clearable<QString>::cleared(),
          .employerId = Clearable<std::int64_t>::cleared(),
          .projectUuid = Clearable<QString>::cleared(),
          .projectId = Clearable<std::int64_t>::cleared(),
          .projectName = Clearable<QString>::cleared(),
          .projectColor = Clearable<QString>::cleared(),
          .projectCode = Clearable<QString>::cleared()},
         R"({"title":"T","description":"","employer_uuid":null,"employer_id":null,"project_uuid":null,)"
         R"("project_id":null,"project_name":null,"project_color":null,"project_code":null})"},
        {"an edit to a client and project not synced yet",
         {.title = u"T"_qs,
          .description = u"d"_qs,
          .employerUuid = u"e-new"_qs,
          .employerId = Clearable<std::int64_t>::cleared(),
          .projectUuid = u"p-new"_qs,
          .projectId = Clearable<std::int64_t>::cleared(),
          .projectName = u"Fresh"_qs,
          .projectColor = u"#000000"_qs,
          .projectCode = QString(),
          .urgency = 1.25},
         R"({"title":"T","description":"d","employer_uuid":"e-new","employer_id":null,"project_uuid":"p-new",)"
         R"("project_id":null,"project_name":"Fresh","project_color":"#000000","project_code":"","urgency":1.25})"},
        {"a client that is gone",
         {.employerUuid = u"e-gone"_qs, .employerId = Clearable<std::int64_t>::cleared()},
         R"({"employer_uuid":"e-gone","employer_id":null})"},
        {"a large id",
         {.employerId = std::numeric_limits<std::int64_t>::max(), .projectId = std::int64_t{-1}},
         R"({"employer_id":9223372036854775807,"project_id":-1})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own new task, so the changes of earlier cases are never merged
        // into this payload.
        const Task t = await(m_store.createTask({.title = QStringLiteral("a")}));
        await(m_store.updateTask(t, c.change));
        EXPECT_EQ(lastChanges(), expected(t.uuid, c.payload));
    }
}

TEST_F(StoreChangesTest, ProjectChanges)
{
    struct Case
    {
        const char* name;
        ProjectChange change;
        std::string payload;
    };
    // The code is sent in its stored form: it is trimmed, upper-cased and cut to five characters,
    // so " xy " becomes "XY" and "abcdefgh" becomes "ABCDE".
    const Case cases[] = {
        {"a rename", {.name = u"Site 2"_qs}, R"({"name":"Site 2"})"},
        {"a code, sent as stored", {.code = u" xy "_qs}, R"({"code":"XY"})"},
        {"a long code is cut", {.code = u"abcdefgh"_qs}, R"({"code":"ABCDE"})"},
        {"a colour", {.color = u"#112233"_qs}, R"({"color":"#112233"})"},
        {"another client", {.employerUuid = u"e-2"_qs}, R"({"employer_uuid":"e-2"})"},
        {"no client", {.employerUuid = Clearable<QString>::cleared()}, R"({"employer_uuid":null})"},
        {"everything",
         {.name = u"N"_qs, .color = u"#abcdef"_qs, .code = u"ab"_qs, .employerUuid = u"e-3"_qs},
         R"({"name":"N","color":"#abcdef","code":"AB","employer_uuid":"e-3"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a project that already has client e-1 and code WEB, so a cleared
        // client is a real change.
        const Project p = await(m_store.createProject(QStringLiteral("Site"), QStringLiteral("#aabbcc"),
                                                      QStringLiteral("e-1"), QStringLiteral("WEB")));
        await(m_store.updateProject(p, c.change));
        EXPECT_EQ(lastChanges(), expected(p.uuid, c.payload));
    }
}

TEST_F(StoreChangesTest, AProjectWhoseClientIsClearedHasNoneLocallyEither)
{
    const Project p = await(m_store.createProject(u"Site"_qs, u"#aabbcc"_qs, u"e-1"_qs, u"WEB"_qs));
    // The first update moves the project to another client; the second one clears it, starting
    // from the moved value.
    const Project moved = await(m_store.updateProject(p, {.employerUuid = u"e-2"_qs}));
    EXPECT_EQ(moved.employerUuid, u"e-2"_qs);
    const Project alone = await(m_store.updateProject(moved, {.employerUuid = Clearable<QString>::cleared()}));
    EXPECT_FALSE(alone.employerUuid) << "the row must not keep a client the server is told is gone";
    // Reads the row back from the database rather than trusting the returned value, and checks
    // that name and code were left untouched.
    const std::vector<Project> stored = await(m_db.allProjects());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].employerUuid);
    EXPECT_EQ(stored[0].name, u"Site"_qs);
    EXPECT_EQ(stored[0].code, u"WEB"_qs);
}

TEST_F(StoreChangesTest, EmployerChanges)
{
    struct Case
    {
        const char* name;
        EmployerChange change;
        std::string payload;
    };
    // A rate that is a whole number is still written with ".0", and 0.0 is sent rather than
    // omitted.
    const Case cases[] = {
        {"a rename", {.name = u"Acme 2"_qs}, R"({"name":"Acme 2"})"},
        {"a whole rate", {.hourlyRate = 75.0}, R"({"hourly_rate":75.0})"},
        {"a rate with a fraction", {.hourlyRate = 12.345}, R"({"hourly_rate":12.345})"},
        {"a rename and a rate", {.name = u"B"_qs, .hourlyRate = 60.5}, R"({"name":"B","hourly_rate":60.5})"},
        {"a colour", {.color = u"#abcdef"_qs}, R"({"color":"#abcdef"})"},
        {"everything",
         {.name = u"C"_qs, .hourlyRate = 0.0, .color = u"#000000"_qs},
         R"({"name":"C","hourly_rate":0.0,"color":"#000000"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an employer with rate 50, so each listed field differs from what
        // is stored.
        const Employer e = await(m_store.createEmployer(QStringLiteral("Acme"), 50, QStringLiteral("#123456")));
        await(m_store.updateEmployer(e, c.change));
        EXPECT_EQ(lastChanges(), expected(e.uuid, c.payload));
    }
}

} // namespace store_changes_test
