// The board with 2,000 visible tasks: time to open, cost of the once-a-second redraw, memory. Run:
// QT_QPA_PLATFORM=offscreen build/test/bench/board_bench
#include "data/app_db.h"
#include "state/app_scope.h"
#include "support/fake_timers.h"
#include "support/memory_secure_store.h"
#include "ui/board/board_page.h"
#include "ui/board/board_column.h"
#include "platform/thread_arenas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace wb;

namespace {

// Reads resident memory from /proc/self/status: it takes the first number after "VmRSS:", which
// the kernel gives in kilobytes. It returns 0 when the file cannot be opened or has no such line,
// so where /proc is absent the memory line prints 0.0 MB.
long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Processor time used by every thread of this process, in seconds, read from the per-process CPU
// clock; only the difference between two readings is used.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Writes 5 clients, 20 projects and 2,000 tasks in one transaction and blocks until it completes.
// Task i belongs to client i % 5 and project i % 20. Task 0 is in progress, tasks with i % 3 == 1
// are done, and the rest are to do; for example, task 4 is done and task 5 is to do.
void seed(AppDb& db)
{
    test::spin(1);
    auto step = db.transaction([](AppDbTxn& txn) {
        const Instant base = Instant::parse(QStringLiteral("2026-03-01T09:00:00Z"));
        for (int c = 0; c < 5; ++c) {
            Employer e;
            e.uuid = QStringLiteral("client-%1").arg(c);
            e.name = QStringLiteral("Client %1").arg(c);
            e.hourlyRate = 40 + 10 * c;
            e.color = QStringLiteral("#3366aa");
            e.createdAt = e.updatedAt = base;
            txn.upsertEmployer(e);
        }
        for (int p = 0; p < 20; ++p) {
            Project pr;
            pr.uuid = QStringLiteral("project-%1").arg(p);
            pr.employerUuid = QStringLiteral("client-%1").arg(p % 5);
            pr.name = QStringLiteral("Project %1").arg(p);
            pr.color = QStringLiteral("#aa6633");
            pr.code = QStringLiteral("P%1").arg(p);
            pr.createdAt = pr.updatedAt = base;
            txn.upsertProject(pr);
        }
        for (int i = 0; i < 2000; ++i) {
            Task t;
            t.uuid = QStringLiteral("task-%1").arg(i);
            t.id = i + 1;
            t.number = i + 1;
            t.title = QStringLiteral("Task number %1 with a title of ordinary length").arg(i);
            // Only tasks whose index divides by 3 get a description, so a third of the cards carry
            // the extra text.
            t.description = i % 3 ? QString() : QStringLiteral("Some notes about the work to be done.");
            t.status = i == 0 ? TaskStatus::inProgress : (i % 3 == 1 ? TaskStatus::done : TaskStatus::todo);
            t.employerUuid = QStringLiteral("client-%1").arg(i % 5);
            t.projectUuid = QStringLiteral("project-%1").arg(i % 20);
            t.projectName = QStringLiteral("Project %1").arg(i % 20);
            t.projectCode = QStringLiteral("P%1").arg(i % 20);
            t.projectColor = QStringLiteral("#aa6633");
            t.createdAt = t.updatedAt = base.plusSeconds(i);
            // Recorded time grows with the index: task 10 has 600 seconds.
            t.totalSeconds = 60.0 * i;
            // Task 0 is the only one with activeSince set, so it is the card the once-a-second
            // tick keeps redrawing.
            if (i == 0)
                t.activeSince = base;
            txn.upsertTask(t);
        }
    });
    QEventLoop loop;
    // The coroutine awaits the transaction and then quits the loop, so exec() below returns only
    // after the write is done.
    auto waiter = [&](QCoro::Task<> s) -> QCoro::Task<> {
        co_await s;
        loop.quit();
    }(std::move(step));
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // These timers are handed to the scope, and the tick loop below moves them by hand with
    // advance().
    test::FakeTimerSource timers;
    AppScope::Overrides o;
    o.dataDirectory = [&] { return dir.path(); };
    o.apiBaseUrl = QStringLiteral("http://127.0.0.1:9/api");
    o.secureStore = [] { return std::make_unique<test::MemorySecureStore>(); };
    o.timers = &timers;
    AppScope scope(o);
    seed(scope.db());
    // The lists are loaded before the board opens, as they are when the user returns to it.
    scope.tasks();
    scope.projects();
    scope.employers();
    // The wait ensures the database reads are finished before the clock starts, so openMs covers
    // only building and filling the board.
    test::waitUntil(
        [&] { return scope.tasks()->hasValue() && scope.projects()->hasValue() && scope.employers()->hasValue(); });

    // Memory is read after the lists are loaded, so the MB figure is the board's own share above
    // them.
    const long before = rssKb();
    QElapsedTimer opening;
    opening.start();
    BoardPage board(scope);
    board.resize(1280, 820);
    board.show();
    auto cardsShown = [&] {
        int n = 0;
        for (TaskStatus s : {TaskStatus::todo, TaskStatus::inProgress, TaskStatus::done})
            if (auto* c = board.column(s))
                n += c->count();
        return n;
    };
    // The board counts as open only when all 2,000 seeded tasks appear as cards across the three
    // columns. The wait is capped at 60000.
    test::waitUntil([&] { return cardsShown() == 2000; }, 60000);
    // One more pass lets pending layout and paint events run before the clock is read.
    QCoreApplication::processEvents();
    const qint64 openMs = opening.elapsed();
    const long after = rssKb();

    // Thirty seconds of ticks, each followed by the repaint it causes.
    const double cpuStart = cpuSeconds();
    // Each advance of 1000 stands for one second. processEvents then runs the repaint that tick
    // causes, so cpuPerTick is the CPU time divided by 30 ticks.
    for (int i = 0; i < 30; ++i) {
        timers.advance(1000);
        QCoreApplication::processEvents();
    }
    const double cpuPerTick = (cpuSeconds() - cpuStart) / 30.0;

    std::printf("board with %d tasks: opened in %lld ms\n", cardsShown(), static_cast<long long>(openMs));
    // Because a tick comes once a second, seconds per tick × 100 is the percentage of one core.
    // For example, 0.004 s per tick prints 4.00 ms and 0.40 %.
    std::printf("once-a-second redraw: %.2f ms of CPU per tick (%.2f %% of one core)\n", cpuPerTick * 1000,
                cpuPerTick * 100);
    std::printf("memory for the board: %.1f MB above the loaded lists\n", static_cast<double>(after - before) / 1024.0);
    return 0;
}
