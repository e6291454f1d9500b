// Store and live-query costs on a real database file. Run: build/test/bench/store_bench
#include "data/app_db.h"
#include "data/store.h"
#include "platform/thread_arenas.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <exception>

using namespace wb;

namespace {

// Drives a QCoro task to completion on a nested event loop and returns its value, or rethrows the
// exception it ended with.
template <typename T> T run(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::optional<T> out;
    std::exception_ptr error;
    // The runner takes the task by value and quits the loop whether the task returned or threw.
    auto runner = [&](QCoro::Task<T> t) -> QCoro::Task<> {
        try {
            out.emplace(co_await t);
        } catch (...) {
            error = std::current_exception();
        }
        loop.quit();
    };
    auto r = runner(std::move(task));
    // If the task finished synchronously, quit already ran before any loop was running; exec would
    // then wait with nothing left to end it, so it is skipped.
    if (!out && !error)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    // Reached only when no exception was stored, so out holds the value.
    return std::move(*out);
}

void fill(AppDb& db, int count)
{
    // All rows go in one transaction; the lambda's 0 is the transaction's result, which run
    // returns and fill drops.
    run(db.transaction([count](AppDbTxn& t) {
        for (int i = 0; i < count; ++i) {
            Task task;
            task.uuid = QStringLiteral("seed-%1").arg(i);
            task.title = QStringLiteral("Seed task %1").arg(i);
            // Each seed gets a creation time one microsecond after the previous one, so no two are
            // equal.
            task.createdAt = Instant::fromMicros(1700000000000000 + i);
            task.updatedAt = task.createdAt;
            task.totalSeconds = i;
            t.upsertTask(task);
        }
        return 0;
    }));
}

void BM_CreateTask(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDb db([&] { return dir.path(); });
    Store store(db);
    // The seed count comes from the benchmark's argument, 100 or 10000; each iteration adds one
    // more task, so the table grows as the run goes on.
    fill(db, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(run(store.createTask({.title = QStringLiteral("bench")})));
}

void BM_StartTimer(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDb db([&] { return dir.path(); });
    Store store(db);
    fill(db, static_cast<int>(state.range(0)));
    Task a = run(store.createTask({.title = QStringLiteral("a")}));
    Task b = run(store.createTask({.title = QStringLiteral("b")}));
    for (auto _ : state) {
        // The returned task replaces a before the swap, so the calls alternate between the two
        // tasks, each using its latest state.
        a = run(store.startTimer(a));
        std::swap(a, b);
    }
}

// An edit as the task editor saves it: every field, client and project set.
void BM_UpdateTask(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDb db([&] { return dir.path(); });
    Store store(db);
    fill(db, static_cast<int>(state.range(0)));
    Task t = run(store.createTask({.title = QStringLiteral("a")}));
    for (auto _ : state) {
        TaskChange change{.title = QStringLiteral("edited"),
                          .description = QStringLiteral("a description of some length"),
                          .employerUuid = QStringLiteral("e-1"),
                          .employerId = 11,
                          .projectUuid = QStringLiteral("p-1"),
                          .projectId = 21,
                          .projectName = QStringLiteral("Website"),
                          .projectColor = QStringLiteral("#445566"),
                          .projectCode = QStringLiteral("WEB"),
                          .urgency = 2.0};
        // Each update starts from the task the previous one returned.
        t = run(store.updateTask(t, std::move(change)));
    }
}

// From a write to the moment the live list of 2,000 tasks has been delivered again.
void BM_LiveQueryReemit(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDb db([&] { return dir.path(); });
    fill(db, 2000);
    auto* tasks = db.watchTasks();
    QEventLoop loop;
    QObject context;
    // The context object owns the connection; each update of the live list quits the loop.
    QObject::connect(tasks, &LiveQueryBase::updated, &context, [&] { loop.quit(); });
    tasks->listen();
    // Waits for the initial delivery of the 2,000 rows before any timing starts.
    loop.exec();
    Task t;
    // The uuid of an existing seed row, so the upsert replaces it and the count stays at 2,000,
    // which is checked below.
    t.uuid = QStringLiteral("seed-0");
    t.title = QStringLiteral("edited");
    t.createdAt = Instant::fromMicros(1700000000000000);
    t.updatedAt = t.createdAt;
    for (auto _ : state) {
        auto write = db.upsertTask(t);
        // Returns when the live list has been delivered again after this write.
        loop.exec();
        if (tasks->rows()->size() != 2000)
            state.SkipWithError("wrong row count");
        // Keep successive writes apart from the coalescing gap so each one is measured on its own.
        state.PauseTiming();
        QEventLoop pause;
        QTimer::singleShot(35, &pause, &QEventLoop::quit);
        pause.exec();
        state.ResumeTiming();
    }
}

} // namespace

// Medians: run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true.
BENCHMARK(BM_CreateTask)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartTimer)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateTask)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
// A fixed 30 iterations, each of which also waits out the 35 ms pause.
BENCHMARK(BM_LiveQueryReemit)->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    // The application object exists before any benchmark builds event loops; benchmark::Initialize
    // then removes its own flags from argc and argv.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
