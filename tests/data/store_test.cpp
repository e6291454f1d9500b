/*
 * Runs Store against a real AppDb in a temporary directory and checks what each operation writes:
 * task, project and employer rows, which SyncOps are queued in which order and with which seq
 * numbers, how timers start and stop, and that a row and its queued change are committed together
 * or not at all. The fixture's fake clock starts at m_start, and at() turns seconds from that
 * start into an Instant, so tests move time by setting the clock. The Store gets a uuid generator
 * that counts up, which makes uuids and the client id predictable. Further tests run a child copy
 * of this binary to check that a finished operation survives SIGKILL, and check how the seq
 * counter in the meta table is recovered from odd values.
 */
#include "data/app_db.h"
#include "data/sqlite.h"
#include "data/store.h"
#include "models/errors.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <cstdio>

using namespace wb;
using wb::test::await;

namespace store_test {

class StoreTest : public ::testing::Test
{
protected:
    // Truncates to whole microseconds. For example, at(5) is m_start plus 5 000 000 µs, and
    // negative values give moments before the start.
    Instant at(double secondsFromStart) const
    {
        return m_start.plusMicros(static_cast<std::int64_t>(secondsFromStart * 1e6));
    }

    std::vector<SyncOp> ops() { return await(m_db.allOps()); }
    // One string per queued op in the form "seq type uuid", so tests can check order and numbering
    // by prefix.
    std::vector<std::string> opSummary()
    {
        std::vector<std::string> out;
        for (const SyncOp& op : ops())
            out.push_back(std::to_string(op.seq) + " " + op.type.toStdString() + " " +
                          op.payload["uuid"].get<std::string>());
        return out;
    }
    // On a missing uuid it records a non-fatal failure and returns a default Task, so the test
    // goes on to its other checks.
    Task stored(const QString& uuid)
    {
        for (const Task& t : await(m_db.allTasks()))
            if (t.uuid == uuid)
                return t;
        ADD_FAILURE() << "no task " << uuid.toStdString();
        return {};
    }
    Task newTask(const QString& title) { return await(m_store.createTask({.title = title})); }

    test::TempDir m_dir;
    test::FakeClock m_clock;
    Instant m_start = m_clock.now();
    AppDb m_db{[this] { return m_dir.path(); }};
    int m_uuids = 0;
    // Each call increments m_uuids and pads it to twelve digits, so the first uuid ends in
    // 000000000001. m_uuids is declared before m_store, so the counter is already 0 when the Store
    // first calls the lambda.
    Store m_store{
        m_db, [this] { return QStringLiteral("00000000-0000-4000-8000-%1").arg(++m_uuids, 12, 10, QLatin1Char('0')); }};
};

TEST_F(StoreTest, CreateTaskPayloadAndRow)
{
    const Task plain = await(m_store.createTask({.title = QStringLiteral("Logo"),
                                                 .description = QStringLiteral("v2"),
                                                 .employerUuid = QStringLiteral("e1"),
                                                 .projectUuid = QStringLiteral("p1"),
                                                 .projectName = QStringLiteral("Site"),
                                                 .projectColor = QStringLiteral("#112233"),
                                                 .projectCode = QStringLiteral("WEB")}));
    const Task urgent = await(m_store.createTask({.title = QStringLiteral("Fix"), .employerId = 4, .urgency = 1.5}));
    const auto queued = ops();
    ASSERT_EQ(queued.size(), 2u);
    // The first task was given no ids, so employer_id and project_id are null. Its project name,
    // colour and code are kept in the row but are not sent. Urgency appears in the payload only
    // when it was given.
    EXPECT_EQ(compact(queued[0].payload),
              R"({"uuid":"00000000-0000-4000-8000-000000000001","title":"Logo","description":"v2","status":"todo",)"
              R"("employer_id":null,"employer_uuid":"e1","project_id":null,"project_uuid":"p1"})");
    EXPECT_EQ(compact(queued[1].payload),
              R"({"uuid":"00000000-0000-4000-8000-000000000002","title":"Fix","description":"","status":"todo",)"
              R"("employer_id":4,"employer_uuid":null,"project_id":null,"project_uuid":null,"urgency":1.5})");
    EXPECT_EQ(queued[0].type, QStringLiteral("task.create"));

    const Task row = stored(plain.uuid);
    // A new row is pending, and both of its timestamps are the clock's current time.
    EXPECT_TRUE(row.pending);
    EXPECT_EQ(row.projectCode, QStringLiteral("WEB"));
    EXPECT_EQ(row.createdAt, m_start);
    EXPECT_EQ(row.updatedAt, m_start);
    EXPECT_EQ(stored(urgent.uuid).urgency, 1.5);
}

TEST_F(StoreTest, StartTimerStopsEveryOtherRunningTaskFirst)
{
    Task a = newTask(QStringLiteral("a"));
    Task b = newTask(QStringLiteral("b"));
    Task c = newTask(QStringLiteral("c"));
    Task deleted = newTask(QStringLiteral("deleted"));
    a = await(m_store.startTimer(a));
    m_clock.set(at(10.7));
    // Two running at once only happens through sync; write it directly.
    b = b.copyWith({.status = TaskStatus::inProgress, .activeSince = at(5)});
    await(m_db.upsertTask(b));
    Task archived = newTask(QStringLiteral("archived"))
                        .copyWith({.status = TaskStatus::inProgress, .archivedAt = at(1), .activeSince = at(2)});
    await(m_db.upsertTask(archived));
    deleted = deleted.copyWith({.status = TaskStatus::inProgress, .deletedAt = at(1), .activeSince = at(1)});
    await(m_db.upsertTask(deleted));
    // Clears the queue so that only the ops of the next startTimer remain. The four creates, a's
    // start and the archived task's create used seqs 1–6, so the next number handed out is 7.
    await(m_db.removeOps({1, 2, 3, 4, 5, 6, 7}));

    m_clock.set(at(100.9));
    await(m_store.startTimer(c));

    const auto summary = opSummary();
    ASSERT_EQ(summary.size(), 4u);
    // The stops come in the database's row order, before the start.
    std::vector<std::string> stops(summary.begin(), summary.begin() + 3);
    for (const std::string& s : stops)
        EXPECT_NE(s.find("timer.stop"), std::string::npos) << s;
    EXPECT_NE(summary[3].find("timer.start " + c.uuid.toStdString()), std::string::npos);
    // The stops take seqs 7–9 and the start takes 10, which shows the stops are numbered first.
    EXPECT_EQ(summary[0].substr(0, 2), "7 ");
    EXPECT_EQ(summary[3].substr(0, 3), "10 ");

    // Totals are truncated to whole seconds. a ran from 0 to 100.9 and gets 100, b from 5 gives
    // 95, and the archived task from 2 gives 98.
    EXPECT_EQ(stored(a.uuid).totalSeconds, 100.0) << "whole seconds from 0 to 100.9";
    EXPECT_EQ(stored(a.uuid).status, TaskStatus::todo);
    EXPECT_FALSE(stored(a.uuid).activeSince);
    EXPECT_EQ(stored(b.uuid).totalSeconds, 95.0);
    // An archived task that is running is stopped as well, and it becomes to do.
    EXPECT_EQ(stored(archived.uuid).status, TaskStatus::todo);
    EXPECT_EQ(stored(archived.uuid).totalSeconds, 98.0);
    EXPECT_EQ(stored(deleted.uuid).status, TaskStatus::inProgress) << "a deleted task is left alone";
    EXPECT_EQ(stored(c.uuid).status, TaskStatus::inProgress);
    EXPECT_EQ(stored(c.uuid).activeSince, at(100.9));
}

TEST_F(StoreTest, RestartingTheRunningTaskClosesItsSegment)
{
    Task a = await(m_store.startTimer(newTask(QStringLiteral("a"))));
    m_clock.set(at(61.999));
    a = await(m_store.startTimer(a));
    // Restarting adds the closed segment, truncated from 61.999 to 61, and opens a new segment at
    // the restart moment.
    EXPECT_EQ(a.totalSeconds, 61.0);
    EXPECT_EQ(a.activeSince, at(61.999));
    const auto summary = opSummary();
    // The queue holds the create and two starts; no timer.stop is queued between them.
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_NE(summary[1].find("timer.start"), std::string::npos);
    EXPECT_NE(summary[2].find("timer.start"), std::string::npos);
}

TEST_F(StoreTest, StopTimerAtRules)
{
    Task a = await(m_store.startTimer(newTask(QStringLiteral("a"))));
    m_clock.set(at(500));
    // The moment is clamped so the total never shrinks, but the op still carries that moment as
    // its clientTs.
    const Task early = await(m_store.stopTimerAt(a, at(-30)));
    EXPECT_EQ(early.totalSeconds, 0.0) << "a moment before the start adds nothing";
    EXPECT_EQ(early.status, TaskStatus::todo);
    EXPECT_EQ(early.updatedAt, at(500)) << "the update time is now, not the moment";
    auto queued = ops();
    EXPECT_EQ(queued.back().type, QStringLiteral("timer.stop"));
    EXPECT_EQ(queued.back().clientTs, at(-30));

    // This passes the original a, whose activeSince is still the start, so 200.5 seconds are
    // counted and truncated to 200.
    const Task idle = await(m_store.stopTimerAt(a, at(200.5)));
    EXPECT_EQ(idle.totalSeconds, 200.0);

    // Stopping a task that is not running still queues a timer.stop, stamped with the current
    // time.
    const Task notRunning = await(m_store.stopTimer(newTask(QStringLiteral("b"))));
    EXPECT_EQ(notRunning.status, TaskStatus::todo);
    EXPECT_EQ(ops().back().type, QStringLiteral("timer.stop"));
    EXPECT_EQ(ops().back().clientTs, at(500));
}

TEST_F(StoreTest, UpdateTaskChangeMaps)
{
    Task t = await(m_store.createTask({.title = QStringLiteral("a"),
                                       .employerId = 3,
                                       .employerUuid = QStringLiteral("e"),
                                       .projectId = 9,
                                       .projectUuid = QStringLiteral("p"),
                                       .projectName = QStringLiteral("Site"),
                                       .projectColor = QStringLiteral("#101010"),
                                       .projectCode = QStringLiteral("WEB")}));
    // Clearing projectUuid clears every project field, even though a projectName was given in the
    // same change. The employer fields stay as they were.
    const Task cleared = await(
        m_store.updateTask(t, {.projectUuid = Clearable<QString>::cleared(), .projectName = QStringLiteral("X")}));
    EXPECT_FALSE(cleared.projectId || cleared.projectUuid || cleared.projectName || cleared.projectColor ||
                 cleared.projectCode);
    EXPECT_EQ(cleared.employerId, 3);

    // Each update starts again from t. A new projectUuid combined with a cleared projectName keeps
    // the stored name "Site".
    const Task moved = await(
        m_store.updateTask(t, {.projectUuid = QStringLiteral("q"), .projectName = Clearable<QString>::cleared()}));
    EXPECT_EQ(moved.projectUuid, QStringLiteral("q"));
    EXPECT_EQ(moved.projectName, QStringLiteral("Site"));

    // A cleared employerUuid also clears the employer id, even when an employerId was given in the
    // same change.
    const Task noClient =
        await(m_store.updateTask(t, {.employerUuid = Clearable<QString>::cleared(), .employerId = 5}));
    EXPECT_FALSE(noClient.employerId || noClient.employerUuid);

    const Task urgent =
        await(m_store.updateTask(t, {.title = QStringLiteral("b"), .urgency = 2.0, .status = TaskStatus::inProgress}));
    EXPECT_EQ(urgent.urgency, 2.0);
    EXPECT_EQ(urgent.title, QStringLiteral("b"));
    EXPECT_EQ(urgent.status, TaskStatus::inProgress);
    EXPECT_FALSE(urgent.activeSince) << "only startTimer starts a timer";
    // The changes object lists only the given fields, in wire order, with the status written in
    // snake case.
    EXPECT_EQ(compact(ops().back().payload), R"({"uuid":")" + t.uuid.toStdString() +
                                                 R"(","changes":{"title":"b","urgency":2.0,"status":"in_progress"}})");
}

TEST_F(StoreTest, StatusChangeEndsARunningTimerWithoutATimerStop)
{
    Task t = await(m_store.startTimer(newTask(QStringLiteral("a"))));
    m_clock.set(at(42.4));
    const size_t before = ops().size();
    // Setting a status on a running task adds 42 whole seconds and clears activeSince. It queues a
    // single task.update and no timer op.
    const Task done = await(m_store.updateTask(t, {.status = TaskStatus::done}));
    EXPECT_EQ(done.status, TaskStatus::done);
    EXPECT_EQ(done.totalSeconds, 42.0);
    EXPECT_FALSE(done.activeSince);
    ASSERT_EQ(ops().size(), before + 1);
    EXPECT_EQ(ops().back().type, QStringLiteral("task.update"));
}

TEST_F(StoreTest, ArchiveAndUnarchive)
{
    Task done = await(m_store.updateTask(newTask(QStringLiteral("a")), {.status = TaskStatus::done}));
    m_clock.set(at(10));
    const Task archived = await(m_store.archiveTask(done));
    // A done task archived while not running sends only archived_at, even though the local status
    // changes.
    EXPECT_EQ(archived.status, TaskStatus::todo) << "the local row always becomes to do";
    EXPECT_EQ(compact(ops().back().payload["changes"]), R"({"archived_at":"2026-03-02T09:00:10.000Z"})");

    Task running = await(m_store.startTimer(newTask(QStringLiteral("b"))));
    m_clock.set(at(75.5));
    const Task stopped = await(m_store.archiveTask(running));
    EXPECT_EQ(stopped.totalSeconds, 65.0);
    EXPECT_FALSE(stopped.activeSince);
    EXPECT_EQ(compact(ops().back().payload["changes"]),
              R"({"archived_at":"2026-03-02T09:01:15.500Z","status":"todo"})");

    const Task back = await(m_store.unarchiveTask(stopped));
    EXPECT_FALSE(back.archivedAt);
    EXPECT_EQ(back.totalSeconds, 65.0);
    EXPECT_EQ(compact(ops().back().payload["changes"]), R"({"archived_at":null,"status":"todo"})");
}

TEST_F(StoreTest, DeleteMarksOnly)
{
    Task t = await(m_store.startTimer(newTask(QStringLiteral("a"))));
    // Deleting only marks the row with the current time, and the queued payload carries nothing
    // but the uuid.
    const Task gone = await(m_store.deleteTask(t));
    EXPECT_EQ(gone.deletedAt, m_start);
    EXPECT_EQ(gone.status, TaskStatus::inProgress) << "deleting does not stop the timer";
    EXPECT_EQ(compact(ops().back().payload), R"({"uuid":")" + t.uuid.toStdString() + R"("})");
}

TEST_F(StoreTest, ProjectsAndClients)
{
    // The code "  abcdefg " is trimmed, upper-cased and cut to five characters, giving "ABCDE",
    // both in the row and in the payload.
    const Project p = await(m_store.createProject(QStringLiteral("Site"), QStringLiteral("#aabbcc"),
                                                  QStringLiteral("e1"), QStringLiteral("  abcdefg ")));
    EXPECT_EQ(p.code, QStringLiteral("ABCDE"));
    EXPECT_EQ(compact(ops().back().payload),
              R"({"uuid":")" + p.uuid.toStdString() +
                  R"(","name":"Site","color":"#aabbcc","employer_uuid":"e1","code":"ABCDE"})");
    // With no client and an empty code, the project is stored with an empty code.
    const Project empty =
        await(m_store.createProject(QStringLiteral("X"), QStringLiteral("#000000"), std::nullopt, QString()));
    EXPECT_EQ(empty.code, QString());

    const Project renamed = await(m_store.updateProject(p, {.code = QStringLiteral(" xy ")}));
    EXPECT_EQ(renamed.code, QStringLiteral("XY"));
    EXPECT_EQ(renamed.name, QStringLiteral("Site"));
    EXPECT_EQ(compact(ops().back().payload["changes"]), R"({"code":"XY"})");
    const Project removed = await(m_store.deleteProject(p));
    EXPECT_TRUE(removed.deletedAt);

    // The integer rate 50 is sent as 50.0.
    const Employer e = await(m_store.createEmployer(QStringLiteral("Acme"), 50, QStringLiteral("#123456")));
    EXPECT_EQ(compact(ops().back().payload),
              R"({"uuid":")" + e.uuid.toStdString() + R"(","name":"Acme","hourly_rate":50.0,"color":"#123456"})");
    const Employer raised = await(m_store.updateEmployer(e, {.hourlyRate = 75.0}));
    EXPECT_EQ(raised.hourlyRate, 75.0);
    EXPECT_EQ(raised.name, QStringLiteral("Acme"));
    EXPECT_EQ(ops().back().type, QStringLiteral("employer.update"));
    await(m_store.deleteEmployer(e));
    EXPECT_EQ(ops().back().type, QStringLiteral("employer.delete"));
}

TEST_F(StoreTest, ClientIdIsMadeOnceAndReplacesAnEmptyOne)
{
    // Stores an empty id first, to show that an empty value counts as missing and is replaced.
    await(m_db.setMeta(QStringLiteral("client_id"), QString()));
    const QString id = await(m_store.clientId());
    // This is the first generated uuid with its dashes removed.
    EXPECT_EQ(id, QStringLiteral("00000000000040008000000000000001"));
    EXPECT_EQ(await(m_store.clientId()), id);
    // After the meta table is cleared, a new id is made from the next uuid.
    await(m_db.clearAll());
    EXPECT_NE(await(m_store.clientId()), id);
}

TEST_F(StoreTest, ANumberThatIsNotFiniteWritesNothing)
{
    const Task t = newTask(QStringLiteral("a"));
    const Employer e = await(m_store.createEmployer(QStringLiteral("Acme"), 50, QStringLiteral("#123456")));
    const size_t before = ops().size();
    // Each bad value goes with a valid title, so the test shows that the whole change is refused,
    // not just the bad field.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(await(m_store.updateTask(t, {.title = QStringLiteral("changed"), .urgency = bad})), TypeError);
        EXPECT_THROW(await(m_store.updateEmployer(e, {.name = QStringLiteral("changed"), .hourlyRate = bad})),
                     TypeError);
    }
    // Neither an op nor a row change was written: the title stays "a", the default urgency stays
    // 1.0, and the employer is unchanged.
    EXPECT_EQ(ops().size(), before);
    EXPECT_EQ(stored(t.uuid).title, QStringLiteral("a"));
    EXPECT_EQ(stored(t.uuid).urgency, 1.0);
    const std::vector<Employer> employers = await(m_db.allEmployers());
    ASSERT_EQ(employers.size(), 1u);
    EXPECT_EQ(employers[0].name, QStringLiteral("Acme"));
    EXPECT_EQ(employers[0].hourlyRate, 50.0);
}

TEST_F(StoreTest, RowAndQueuedChangeAreAllOrNothing)
{
    Task t = newTask(QStringLiteral("a"));
    Task other = newTask(QStringLiteral("other"));
    await(m_store.startTimer(other));
    // Make the next queued change fail: a change queued at the last number leaves none to hand out.
    SyncOp last;
    last.seq = std::numeric_limits<std::int64_t>::max();
    last.type = QStringLiteral("task.delete");
    last.payload = Json::object({{"uuid", "u"}});
    // Together with the counter set to int64 max on the next line, this leaves no seq to hand out,
    // so any write that queues a change must fail.
    await(m_db.appendOp(last));
    await(m_db.setMeta(QStringLiteral("next_seq"), QStringLiteral("9223372036854775807")));
    const auto before = opSummary();

    EXPECT_THROW(await(m_store.updateTask(t, {.title = QStringLiteral("changed")})), UserError);
    // startTimer would first stop the other running task; that stop must roll back with the failed
    // start.
    EXPECT_THROW(await(m_store.startTimer(t)), UserError);
    EXPECT_EQ(stored(t.uuid).title, QStringLiteral("a"));
    EXPECT_EQ(stored(t.uuid).status, TaskStatus::todo);
    EXPECT_EQ(stored(other.uuid).status, TaskStatus::inProgress) << "the other task's stop was rolled back too";
    EXPECT_EQ(opSummary(), before);
    // The counter is left unchanged, so the failed attempts consumed no number.
    EXPECT_EQ(await(m_db.getMeta(QStringLiteral("next_seq"))), QStringLiteral("9223372036854775807"));
}

TEST_F(StoreTest, AnUnreadableRunningRowDoesNotBlockStartingATimer)
{
    Task t = newTask(QStringLiteral("a"));
    // Removes the create op, so the only op the summary can show is the start.
    await(m_db.removeOps({1}));
    // A running task whose start time a foreign writer left unreadable.
    {
        // The connection is scoped to this block, so it is destroyed before the Store carries on.
        SqliteConnection c;
        c.open(m_dir.file(QStringLiteral("hourloom.sqlite")).toStdString());
        c.exec("INSERT INTO tasks (uuid, title, status, created_at, updated_at, active_since) VALUES "
               "('broken', 'Broken', 'in_progress', '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z', "
               "'99999-01-01T00:00:00Z')");
    }
    const Task running = await(m_store.startTimer(t));
    EXPECT_EQ(running.status, TaskStatus::inProgress);
    // The start takes seq 2, since the create used 1, and no stop is queued for the unreadable
    // row.
    EXPECT_EQ(opSummary(), (std::vector<std::string>{"2 timer.start " + t.uuid.toStdString()}));
    EXPECT_EQ(stored(t.uuid).status, TaskStatus::inProgress);
    // allTasks leaves out the unreadable row, so only the test's own task is counted.
    EXPECT_EQ(await(m_db.allTasks()).size(), 1u);
}

// Runs in a child process only: performs one operation, says so, and waits to be killed.
TEST(StoreCrashChild, StartTimerThenWait)
{
    const QString dir = qEnvironmentVariable("WB_CRASH_CHILD_DIR");
    // The parent test sets this variable; a normal test run skips the child.
    if (dir.isEmpty())
        GTEST_SKIP() << "started by StoreDurability only";
    AppDb db([dir] { return dir; });
    Store store(db);
    const Task t = await(store.createTask({.title = QStringLiteral("survivor")}));
    await(store.startTimer(t));
    // Printed only after startTimer has returned, so the parent kills the process after the
    // operation has completed.
    std::printf("READY\n");
    std::fflush(stdout);
    QThread::sleep(60);
}

TEST(StoreDurability, CompletedOperationSurvivesAKilledProcess)
{
    test::TempDir dir;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WB_CRASH_CHILD_DIR"), dir.path());
    child.setProcessEnvironment(env);
    // Runs this same binary, filtered to the child test, with the temp directory passed through
    // the environment.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreCrashChild.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    // Output may arrive in pieces, so it is accumulated until READY appears, waiting up to 20 s
    // for each piece.
    while (!out.contains("READY")) {
        ASSERT_TRUE(child.waitForReadyRead(20000)) << out.toStdString();
        out += child.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished(10000);

    AppDb db([&] { return dir.path(); });
    // Reopens the same directory in this process and expects the task to be running, with the
    // create and the start both queued.
    const auto tasks = await(db.allTasks());
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].status, TaskStatus::inProgress);
    const auto queued = await(db.allOps());
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[1].type, QStringLiteral("timer.start"));
}

TEST(StoreNumbering, NeverFallsToAQueuedNumberWhateverTheCounterHolds)
{
    struct Case
    {
        const char* counter; // nullptr: no counter row at all
        std::int64_t next;
    };
    // Seven creates use seqs 1–7, and removing 1–4 leaves 5–7 queued. A counter that is
    // unreadable, missing, empty, negative or not above 7 continues at 8, as does int64 max while
    // ops are queued. A counter of 100 gives 101, so the counter holds the last number handed out.
    const Case cases[] = {
        {"zz", 8},  {nullptr, 8}, {"", 8},
        {"3", 8},   {"7", 8},     {"-4", 8},
        {"6.5", 8}, {"100", 101}, {"9223372036854775807", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter ? c.counter : "(none)");
        test::FakeClock clock;
        test::TempDir dir;
        AppDb db([&] { return dir.path(); });
        Store store(db);
        for (int i = 0; i < 7; ++i)
            await(store.createTask({.title = QStringLiteral("t%1").arg(i)}));
        await(db.removeOps({1, 2, 3, 4}));
        // Inside one transaction, either writes the odd counter value or empties the meta table.
        await(db.run([&](AppDbTxn& t) {
            if (c.counter)
                t.setMeta(QStringLiteral("next_seq"), QString::fromLatin1(c.counter));
            else
                t.clearAll();
        }));
        if (!c.counter) {
            // An emptied meta table beside changes that are still queued.
            for (std::int64_t seq : {5, 6, 7}) {
                SyncOp op;
                op.seq = seq;
                op.type = QStringLiteral("task.delete");
                op.payload = Json::object({{"uuid", "u"}});
                await(db.appendOp(op));
            }
        }
        // Three creates in a row must take consecutive numbers from the expected start.
        for (std::int64_t expected = c.next; expected < c.next + 3; ++expected) {
            await(store.createTask({.title = QStringLiteral("after")}));
            EXPECT_EQ(await(db.allOps()).back().seq, expected);
        }
    }
}

TEST(StoreNumbering, ACounterAtItsEndStartsAgainFromOneWhenNothingIsQueued)
{
    test::TempDir dir;
    QString oldClientId;
    {
        AppDb db([&] { return dir.path(); });
        Store store(db);
        oldClientId = await(store.clientId());
        // The first AppDb and Store go out of scope at the end of this block, before the second
        // pair opens the same directory.
        await(db.setMeta(QStringLiteral("next_seq"), QStringLiteral("9223372036854775807")));
    }
    // Also after a restart: the counter is read from the file, not from memory.
    AppDb db([&] { return dir.path(); });
    Store store(db);
    await(store.createTask({.title = QStringLiteral("a")}));
    await(store.createTask({.title = QStringLiteral("b")}));
    const auto queued = await(db.allOps());
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].seq, 1);
    EXPECT_EQ(queued[1].seq, 2);
    // After two creates the counter holds 2, the last number handed out.
    EXPECT_EQ(await(db.getMeta(QStringLiteral("next_seq"))), QStringLiteral("2"));
    const QString newClientId = await(store.clientId());
    // Starting again from 1 comes with a new client id.
    EXPECT_NE(newClientId, oldClientId) << "the server must not take the new numbers for ones it has applied";
    EXPECT_EQ(newClientId.size(), 32);
}

TEST(StoreNumbering, AChangeQueuedAtTheLastNumberBlocksOnlyUntilItIsSent)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    test::TempDir dir;
    AppDb db([&] { return dir.path(); });
    Store store(db);
    SyncOp last;
    last.seq = kMax;
    last.type = QStringLiteral("task.delete");
    last.payload = Json::object({{"uuid", "u"}});
    await(db.appendOp(last));

    // Numbering after it would put a change before it in push order; the user is told in a sentence of its own.
    try {
        await(store.createTask({.title = QStringLiteral("t")}));
        ADD_FAILURE() << "a change was numbered past the last number";
    } catch (const UserError& e) {
        EXPECT_EQ(e.key(), QStringLiteral("error.seqUsedUp"));
    }
    EXPECT_EQ(await(db.allOps()).size(), 1u);
    // Neither the task row nor its op was written.
    EXPECT_TRUE(await(db.allTasks()).empty()) << "the row and its change are one step";

    // Once the op at the last number is gone, nothing is queued and numbering starts again from 1.
    await(db.removeOps({kMax}));
    await(store.createTask({.title = QStringLiteral("t")}));
    const auto queued = await(db.allOps());
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].seq, 1);
}

} // namespace store_test
