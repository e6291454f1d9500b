#include "ui/kit/user_action.h"

#include "data/sync_engine.h"
#include "l10n/l10n_context.h"
#include "support/screen_test.h"
#include "ui/kit/error_text.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace wb;
using namespace wb::test;

namespace user_action_test {

// Every test here runs in a screen environment built with Server::syncs. The tests count POST
// /sync requests on its service.
class UserActionTest : public ScreenTest
{
protected:
    UserActionTest() : ScreenTest(Server::syncs) {}
};

// A write that always fails. It throws before its co_return, and the co_return is there only
// because it makes the function a coroutine.
QCoro::Task<> failing()
{
    throw std::runtime_error("disk full");
    co_return;
}

TEST_F(UserActionTest, AWriteThenAPush)
{
    const Task t = task(QStringLiteral("Pushed"));
    // await runs the coroutine to its end. The write here is startTimer on the task, which should
    // leave activeSince set.
    const bool done = await(runUserAction(scope().syncEngine(), store().startTimer(t)));
    EXPECT_TRUE(done);
    EXPECT_TRUE(current(t.uuid).activeSince.has_value());
    EXPECT_TRUE(shell.snacks.isEmpty());
    // An empty operations queue shows that the push ran and took what the write queued.
    EXPECT_TRUE(ops().empty()) << "the push took the queued changes";
}

TEST_F(UserActionTest, AFailedWriteShowsItsTextAndSkipsThePush)
{
    const Task t = task(QStringLiteral("Kept"));
    setLanguage("en");
    // Counts the pushes made so far, so the check below sees only pushes caused by this action.
    const size_t pushesBefore = service().requestsTo("POST", "/sync").size();
    const bool done = await(runUserAction(scope().syncEngine(), failing()));
    EXPECT_FALSE(done);
    ASSERT_EQ(shell.snacks.size(), 1);
    // The snack must equal errorText for the same exception, and that text must be the generic
    // sentence, not the exception's message.
    EXPECT_EQ(shell.snacks[0], errorText(std::make_exception_ptr(std::runtime_error("disk full"))));
    EXPECT_EQ(shell.snacks[0],
              QStringLiteral("Something went wrong and the action was not completed. Please try again."))
        << "a failure of the program's own is told in a sentence, its details go to the log";
    EXPECT_EQ(service().requestsTo("POST", "/sync").size(), pushesBefore) << "no push after a failed write";

    // The same for a write the database itself refuses.
    settle();
    // settle lets pending work finish first. failTaskWrites then makes task writes fail in the
    // database itself, so this time startTimer fails inside SQLite instead of in a thrown C++
    // exception.
    failTaskWrites();
    const bool stopped = await(runUserAction(scope().syncEngine(), store().startTimer(current(t.uuid))));
    EXPECT_FALSE(stopped);
    ASSERT_EQ(shell.snacks.size(), 2);
    EXPECT_EQ(shell.snacks[1],
              QStringLiteral("The data on this computer could not be read or written. Please try again."));
    EXPECT_FALSE(shell.snacks[1].contains(QStringLiteral("disk full"))) << "SQLite's words go to the log";
    // The refused write leaves no trace: the timer did not start.
    EXPECT_FALSE(current(t.uuid).activeSince.has_value());
}

// Every connection the program opens, so a test can put a limit on the program's own one.
std::mutex openedLock;
// Filled from SQLite's auto extension callback, which runs in whichever thread opens a connection.
// That is why every access goes through openedLock.
std::vector<sqlite3*> opened;

// SQLite calls this for each new connection. It only records the handle and returns SQLITE_OK, so
// the open carries on.
int noteConnection(sqlite3* db, char**, const sqlite3_api_routines*)
{
    const std::lock_guard lock(openedLock);
    opened.push_back(db);
    return SQLITE_OK;
}

// The connection the scope's database runs on: the first one opened on its file.
sqlite3* programConnection(const QString& file)
{
    const std::lock_guard lock(openedLock);
    for (sqlite3* db : opened) {
        // A null filename is skipped. Names are canonicalized so they compare equal to the
        // canonical path the test builds, and the first match is the earliest connection opened on
        // that file.
        const char* name = sqlite3_db_filename(db, "main");
        if (name && QFileInfo(QString::fromUtf8(name)).canonicalFilePath() == file)
            return db;
    }
    return nullptr;
}

class DatabaseRefusalTest : public UserActionTest
{
protected:
    void SetUp() override
    {
        // The extension must be registered before the base SetUp opens the database, or that
        // connection would never be recorded.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&noteConnection));
        UserActionTest::SetUp();
    }
    void TearDown() override
    {
        UserActionTest::TearDown();
        // Unregistered only after the base has torn down. The list is then cleared so no handle
        // from this test can be found by the next one.
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&noteConnection));
        const std::lock_guard lock(openedLock);
        opened.clear();
    }
};

TEST_F(DatabaseRefusalTest, AFullOrReadOnlyDatabaseIsToldInTheInterfaceLanguage)
{
    struct Case
    {
        const char* what;
        // Run on the program's own connection; "%1" is its page count at that moment.
        const char* pragma;
        const char* sentence;
    };
    // For "full", max_page_count is set to the current page count, so the file cannot grow. For
    // "read-only", query_only refuses any write. Each case expects its own Russian sentence,
    // because the language is set to ru below.
    const Case cases[] = {
        {"full", "PRAGMA max_page_count = %1",
         "На диске нет места, данные не записаны. Набранное не потеряно: освободите место и повторите."},
        {"read-only", "PRAGMA query_only = ON",
         "Файл с данными доступен только для чтения, изменения не сохраняются. Проверьте права на папку данных."},
    };
    setLanguage("ru");
    const Task t = task(QStringLiteral("Kept"));
    // Built the same way programConnection canonicalizes names: the test directory joined with the
    // database's file name.
    const QString file =
        QFileInfo(env.dir.path() + QLatin1Char('/') + QLatin1String(AppDb::kFileName)).canonicalFilePath();
    sqlite3* db = programConnection(file);
    ASSERT_NE(db, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts settled and with no snacks, so exactly one snack comes from this write.
        settle();
        shell.snacks.clear();
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        const auto pages = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        const QByteArray pragma = QString::fromLatin1(c.pragma).arg(pages).toUtf8();
        ASSERT_EQ(sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr), SQLITE_OK);

        // A description larger than the pages left, so the write needs pages the file may not get.
        Task changed = current(t.uuid);
        const bool done = await(runUserAction(scope().syncEngine(),
                                              store().updateTask(changed, {.description = QString(64 * 1024, u'x')})));
        EXPECT_FALSE(done);
        ASSERT_EQ(shell.snacks.size(), 1);
        EXPECT_EQ(shell.snacks[0], QString::fromUtf8(c.sentence));
        // The description is still empty, so the update was rolled back, not partly stored.
        EXPECT_TRUE(current(t.uuid).description.isEmpty()) << "nothing of the refused write is kept";

        // Lifts both limits before the next case, so it starts from a writable file with room to
        // grow.
        ASSERT_EQ(
            sqlite3_exec(db, "PRAGMA query_only = OFF; PRAGMA max_page_count = 1073741823", nullptr, nullptr, nullptr),
            SQLITE_OK);
    }
    // Once the disk has room again, the same change goes through.
    const bool done = await(runUserAction(
        scope().syncEngine(), store().updateTask(current(t.uuid), {.description = QStringLiteral("written")})));
    // With the limits lifted, an update of the same kind succeeds, so the refusals left nothing
    // stuck.
    EXPECT_TRUE(done);
    EXPECT_EQ(current(t.uuid).description, QStringLiteral("written"));
}

} // namespace user_action_test
