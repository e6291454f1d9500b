// Sync costs against the in-process fake service. Run: build/test/bench/sync_bench
#include "data/api.h"
#include "data/app_db.h"
#include "data/app_db_rows.h"
#include "data/schema.h"
#include "data/sqlite.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "pull_floor.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/fake_timers.h"
#include "platform/thread_arenas.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace wb;

namespace {

struct Installation
{
    explicit Installation(const QString& baseUrl, TimerSource& timers)
        : db([this] { return dir.path(); }), store(db), api(baseUrl), engine(api, db, store, timers)
    {
        api.setToken(QStringLiteral("tok"));
    }
    QTemporaryDir dir;
    AppDb db;
    Store store;
    Api api;
    SyncEngine engine;
};

void pushThousand()
{
    test::FakeService http;
    test::FakeSyncService server(http);
    test::FakeTimerSource timers;
    Installation app(http.baseUrl(), timers);
    for (int i = 0; i < 1000; ++i)
        test::await(app.store.createTask({.title = QStringLiteral("bench %1").arg(i)}));
    QElapsedTimer t;
    t.start();
    while (!test::await(app.db.allOps()).empty())
        test::await(app.engine.push());
    std::printf("push of 1000 queued changes (%d requests): %lld ms\n", server.pushCount(),
                static_cast<long long>(t.elapsed()));
}

constexpr int kPullTasks = 10000;
constexpr int kRuns = 5;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

Json pullAnswer()
{
    Json tasks = Json::array();
    for (int i = 0; i < kPullTasks; ++i) {
        Json task = Json::object();
        task["uuid"] = "task-" + std::to_string(i);
        task["id"] = i + 1;
        task["title"] = "Server task " + std::to_string(i);
        task["status"] = "todo";
        task["created_at"] = "2026-01-01T00:00:00.000Z";
        task["updated_at"] = "2026-03-01T00:00:00.000Z";
        task["total_seconds"] = 60.0 * i;
        tasks.push_back(task);
    }
    return Json::object({{"tasks", tasks},
                         {"employers", Json::array()},
                         {"projects", Json::array()},
                         {"server_time", "2026-03-02T00:00:00.000Z"}});
}

// The local rows the pull merges into: older than the server's copies, so every copy is written.
void writeLocalTasks(AppDbTxn& txn)
{
    for (int i = 0; i < kPullTasks; ++i) {
        Task t;
        t.uuid = QStringLiteral("task-%1").arg(i);
        t.title = QStringLiteral("Local task %1").arg(i);
        t.createdAt = Instant::parse(QStringLiteral("2026-01-01T00:00:00Z"));
        t.updatedAt = t.createdAt;
        txn.upsertTask(t);
    }
}

// The floor of a pull: a plain parse of the same answer and plain upserts of its rows in one transaction, on a
// file with the same tables, indexes, settings and local rows, without any of the pull's rules.
std::vector<double> floorRuns(const std::string& body)
{
    QTemporaryDir dir;
    bench::PullFloor floor(QDir(dir.path()).filePath(QStringLiteral("floor.sqlite")).toStdString());
    SqliteConnection& db = floor.db();
    const schema::Table& table = schema::table("tasks");

    // Run -1 warms the process up, as the pulls before it are warmed up (see mergeTenThousand).
    std::vector<double> runs;
    for (int run = -1; run < kRuns; ++run) {
        {
            db.exec("BEGIN IMMEDIATE");
            SqliteStatement local(db, floor.upsertSql());
            for (int i = 0; i < kPullTasks; ++i) {
                const std::string uuid = "task-" + std::to_string(i);
                for (std::size_t c = 0; c < table.columns.size(); ++c) {
                    const std::string name = table.columns[c].name;
                    const int at = static_cast<int>(c) + 1;
                    if (name == "uuid")
                        local.bind(at, uuid);
                    else if (name == "title")
                        local.bind(at, "Local task " + std::to_string(i));
                    else if (name == "status")
                        local.bind(at, std::string("todo"));
                    else if (name == "created_at" || name == "updated_at")
                        local.bind(at, std::string("2026-01-01T00:00:00.000Z"));
                    else if (name == "description")
                        local.bind(at, std::string());
                    else if (name == "v" || name == "pending")
                        local.bind(at, std::int64_t{0});
                    else if (name == "total_seconds" || name == "earned_seconds")
                        local.bind(at, 0.0);
                    else if (name == "urgency")
                        local.bind(at, 1.0);
                    else
                        local.bindNull(at);
                }
                local.step();
                local.reset();
            }
            db.exec("COMMIT");
        }
        const double ms = floor.run(body);
        if (run >= 0)
            runs.push_back(ms);
    }
    return runs;
}

void mergeTenThousand()
{
    test::FakeService http;
    const Json answer = pullAnswer();
    http.on("GET", "/health", test::FakeAnswer::json(Json::object()));
    http.on("GET", "/sync/pull", test::FakeAnswer::json(answer));
    test::FakeTimerSource timers;
    Installation app(http.baseUrl(), timers);
    // The first pull of a process also pays for its first use of the memory it needs (the allocator's arenas grow,
    // every page is touched for the first time); a running program has pulled before. It is shown on its own, and
    // the median is of the pulls after it, as the floor's is of its runs after a first one.
    double first = 0;
    std::vector<double> pulls;
    for (int run = -1; run < kRuns; ++run) {
        test::await(app.db.transaction(writeLocalTasks));
        QElapsedTimer t;
        t.start();
        test::await(app.engine.pullIncremental());
        if (run < 0)
            first = msSince(t);
        else
            pulls.push_back(msSince(t));
    }
    const std::vector<double> floors = floorRuns(answer.dump());

    const auto list = [](const std::vector<double>& v) {
        QString out;
        for (double ms : v)
            out += QString::number(ms, 'f', 0) + QLatin1Char(' ');
        return out.trimmed().toStdString();
    };
    std::printf("first pull of the process, %d task objects merged into %d local tasks: %.0f ms\n", kPullTasks,
                kPullTasks, first);
    std::printf("pull of %d task objects merged into %d local tasks: median %.0f ms (runs: %s ms)\n", kPullTasks,
                kPullTasks, median(pulls), list(pulls).c_str());
    std::printf("floor, plain parse of the same answer + plain upserts in one transaction: median %.0f ms (runs: %s "
                "ms)\n",
                median(floors), list(floors).c_str());
    std::printf("pull / floor: %.2f (goal: below 150 ms and at most 2)\n", median(pulls) / median(floors));
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the program sets it up, before any thread starts.
    wb::shareThreadArenas();
    QCoreApplication app(argc, argv);
    pushThousand();
    mergeTenThousand();
    return 0;
}
