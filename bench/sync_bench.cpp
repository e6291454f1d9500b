// Sync costs against the in-process fake service. Run: build/test/bench/sync_bench
#include "data/api.h"
#include "data/app_db.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/fake_timers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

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

void mergeTenThousand()
{
    test::FakeService http;
    Json tasks = Json::array();
    for (int i = 0; i < 10000; ++i) {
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
    Json answer = Json::object({{"tasks", tasks},
                                {"employers", Json::array()},
                                {"projects", Json::array()},
                                {"server_time", "2026-03-02T00:00:00.000Z"}});
    http.on("GET", "/health", test::FakeAnswer::json(Json::object()));
    http.on("GET", "/sync/pull", test::FakeAnswer::json(answer));
    test::FakeTimerSource timers;
    Installation app(http.baseUrl(), timers);
    test::await(app.db.transaction([](AppDbTxn& txn) {
        for (int i = 0; i < 10000; ++i) {
            Task t;
            t.uuid = QStringLiteral("task-%1").arg(i);
            t.title = QStringLiteral("Local task %1").arg(i);
            t.createdAt = Instant::parse(QStringLiteral("2026-01-01T00:00:00Z"));
            t.updatedAt = t.createdAt;
            txn.upsertTask(t);
        }
    }));
    QElapsedTimer t;
    t.start();
    test::await(app.engine.pullIncremental());
    std::printf("pull of 10000 task objects merged into 10000 local tasks: %lld ms\n",
                static_cast<long long>(t.elapsed()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pushThousand();
    mergeTenThousand();
    return 0;
}
