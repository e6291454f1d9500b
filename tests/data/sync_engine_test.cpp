/*
 * Integration tests for the sync engine. In ScriptedTest, one Installation (a database in a
 * temporary folder, a Store, an Api client and a SyncEngine) talks to a FakeService, and each test
 * scripts that service with canned answers, handlers or held gates. FakeTimerSource and FakeClock
 * control time, so debounce, reconnect, silence and periodic timers fire only when a test advances
 * them. Tests make local changes through the Store, then call push, pullIncremental, bootstrapFull
 * or start. They then inspect the outbox, the rows, meta keys such as last_pull_at and
 * bootstrapped, and the engine's state. TwoInstallations puts two installations behind a
 * FakeSyncService that applies pushes and announces changes over event streams, and a seeded soak
 * mixes random edits with push faults before checking that both installations converge.
 */
#include "data/api.h"
#include "data/app_db.h"
#include "data/event_stream.h"
#include "data/store.h"
#include "data/sync_engine.h"
#include "support/coro.h"
#include "support/fake_clock.h"
#include "support/fake_service.h"
#include "support/fake_sync_service.h"
#include "support/fake_timers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeService;
using wb::test::FakeSyncService;
using wb::test::waitUntil;

namespace sync_engine_test {

// One installation of the app: its own database, store, API client and engine.
struct Installation
{
    // Members are initialised in declaration order, so dir exists before db, whose path lambda
    // reads it. The engine is built last, from the api, db, store and timer source it is handed.
    // The lambda captures this, so it reads the folder of this very installation.
    Installation(const QString& baseUrl, TimerSource& timers)
        : db([this] { return dir.path(); }), store(db), api(baseUrl), engine(api, db, store, timers)
    {
        // Every request carries this token in its Authorization header; the line-break test swaps
        // it for one the Api refuses to send.
        api.setToken(QStringLiteral("tok"));
        // A short transfer timeout keeps the stalled-server tests quick; tests whose answers are
        // large, slow or many raise it on their own installation.
        api.setTransferTimeout(300);
    }
    // Disposing here stops the engine's timers and event-stream loop while the api, db and store
    // it uses still exist; a test that already disposed the engine disposes it a second time here.
    ~Installation() { engine.dispose(); }

    // Blocks the test until the database coroutine ends, like every helper here, so the result
    // reflects every earlier awaited write.
    std::vector<Task> tasks() { return await(db.allTasks()); }
    // Linear scan of every row; nullopt means no row carries the uuid, which tests use to show
    // that a copy was skipped rather than written.
    std::optional<Task> task(const QString& uuid)
    {
        for (Task& t : tasks())
            if (t.uuid == uuid)
                return t;
        return std::nullopt;
    }
    // Number of outbox entries, that is, the changes still waiting for a push answer that removes
    // them.
    std::size_t queued() { return await(db.allOps()).size(); }

    test::TempDir dir;
    AppDb db;
    Store store;
    Api api;
    SyncEngine engine;
};

// Builds one task as the server sends it in pull lists and push results. id and created_at are
// fixed, and updatedAt is passed as text so tests can hand in a stamp with an offset instead of Z,
// or an empty one to erase afterwards.
Json serverTask(const QString& uuid, const QString& title, const QString& updatedAt, const char* status = "todo")
{
    Json t = Json::object();
    t["uuid"] = uuid.toStdString();
    t["id"] = 1;
    t["title"] = title.toStdString();
    t["status"] = status;
    t["created_at"] = "2026-03-01T00:00:00Z";
    t["updated_at"] = updatedAt.toStdString();
    return t;
}

// Wraps a task list as a pull answer with an empty employers list and a null projects value, which
// the fixture's default answer shows a pull accepts. server_time is what a successful pull stores
// as the new last_pull_at cursor.
Json pullAnswer(Json tasks, const char* serverTime = "2026-03-02T10:00:00.000Z")
{
    Json a = Json::object();
    a["tasks"] = std::move(tasks);
    a["employers"] = Json::array();
    a["projects"] = nullptr;
    a["server_time"] = serverTime;
    return a;
}

// Returns levels opening brackets followed by as many closing ones; for example, levels 3 gives
// three nested arrays, so the text adds exactly levels nesting levels wherever it is embedded.
std::string nestedArrays(int levels)
{
    return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
}

// Collects every seq and removes them in one transaction, leaving the outbox empty; callers then
// read the seq of the next change from allOps instead of assuming its number.
void clearOutbox(AppDb& db)
{
    await(db.run([](AppDbTxn& t) {
        std::vector<std::int64_t> seqs;
        for (const SyncOp& op : t.allOps())
            seqs.push_back(op.seq);
        t.removeOps(seqs);
    }));
}

struct ScriptedTest : ::testing::Test
{
    ScriptedTest()
    {
        // Defaults for every scripted test are a healthy server and an empty pull answer, so start
        // can finish its first download. Tests replace a route by calling on again for the same
        // method and path.
        http.on("GET", "/health", FakeAnswer::json(Json::object()));
        http.on("GET", "/sync/pull", FakeAnswer::json(pullAnswer(Json::array())));
    }
    test::FakeClock clock;
    FakeService http;
    test::FakeTimerSource timers;
    // Declared after http so its base URL exists when the installation is built, and after timers,
    // which the engine keeps using for its whole life.
    Installation app{http.baseUrl(), timers};
};

TEST_F(ScriptedTest, EmptyOutboxAndOfflinePushesSendNothing)
{
    // With nothing queued, push makes no request at all, so it also skips the pull that follows a
    // real push.
    await(app.engine.push());
    EXPECT_TRUE(http.requestsTo("POST", "/sync").empty());
    EXPECT_TRUE(http.requestsTo("GET", "/sync/pull").empty()) << "an empty push does not pull";
    EXPECT_EQ(app.engine.state().pending, 0);

    await(app.store.createTask({.title = QStringLiteral("a")}));
    // With health failing, start leaves the engine offline; push then sends nothing, and the new
    // change stays in the outbox.
    http.on("GET", "/health", FakeAnswer::text(503, "down"));
    await(app.engine.start());
    EXPECT_FALSE(app.engine.state().online);
    await(app.engine.push());
    EXPECT_TRUE(http.requestsTo("POST", "/sync").empty());
    EXPECT_TRUE(http.requestsTo("GET", "/sync/pull").empty());
    EXPECT_EQ(app.queued(), 1u);
}

TEST_F(ScriptedTest, ResultsRemoveTheirChangesAndWriteCopiesOnlyWhenNothingElseWaits)
{
    // A fresh database gets three outbox entries: seq 1 creates t, seq 2 updates t and seq 3
    // creates other. The check on the sent body confirms that the first one is seq 1.
    const Task t = await(app.store.createTask({.title = QStringLiteral("local")}));
    await(app.store.updateTask(t, {.title = QStringLiteral("local 2")}));
    const Task other = await(app.store.createTask({.title = QStringLiteral("other")}));
    Json first = serverTask(t.uuid, QStringLiteral("first copy"), QStringLiteral("2026-03-02T09:00:01Z"));
    Json second =
        serverTask(t.uuid, QStringLiteral("second copy"), QStringLiteral("2026-03-02T09:00:02Z"), "in_progress");
    Json third = serverTask(other.uuid, QStringLiteral("other copy"), QStringLiteral("2026-03-02T09:00:02Z"));
    Json results = Json::array();
    // Seq 1's copy is not written, because seq 2 for the same task is still queued when seq 1 is
    // handled. Seq 2's conflict copy is written once nothing else waits, and it records conflict
    // as lastError. Seq 3's error result is still removed, and its copy is written.
    results.push_back({{"seq", 1}, {"status", "ok"}, {"entity", "task"}, {"server_value", first}});
    results.push_back({{"seq", 2}, {"status", "conflict"}, {"entity", "task"}, {"server_value", second}});
    results.push_back({{"seq", 3}, {"status", "error"}, {"entity", "task"}, {"server_value", third}});
    http.on("POST", "/sync", FakeAnswer::json(Json::object({{"results", results}})));

    await(app.engine.push());
    EXPECT_EQ(app.queued(), 0u);
    const Task stored = *app.task(t.uuid);
    EXPECT_EQ(stored.title, QStringLiteral("second copy")) << "the first copy was held back, the second written";
    EXPECT_EQ(stored.status, TaskStatus::todo) << "in progress without a start is stored as to do";
    EXPECT_FALSE(stored.pending);
    EXPECT_EQ(app.task(other.uuid)->title, QStringLiteral("other copy")) << "an error result still writes its copy";
    EXPECT_EQ(app.engine.state().lastError, QStringLiteral("conflict"));
    EXPECT_TRUE(app.engine.state().lastSyncAt);
    EXPECT_EQ(http.requestsTo("GET", "/sync/pull").size(), 1u) << "a push ends with a pull";

    const Json sent = Json::parse(http.requestsTo("POST", "/sync")[0].body);
    EXPECT_EQ(sent["ops"].size(), 3u);
    EXPECT_EQ(sent["ops"][0]["seq"], 1);
    // Besides the ops, the push body carries a client_id that is 32 characters long.
    EXPECT_EQ(sent["client_id"].get<std::string>().size(), 32u);
}

TEST_F(ScriptedTest, FailedPushKeepsEverythingQueuedAndSaysWhy)
{
    // 105 changes is five more than one push sends, so the batch limit shows in the first request.
    for (int i = 0; i < 105; ++i)
        await(app.store.createTask({.title = QStringLiteral("t%1").arg(i)}));
    // Each answer fails the push in its own way. An empty expected text makes find return 0, so
    // those two rows only require that some lastError is set, while the others also check how the
    // status and body are reported.
    const std::pair<FakeAnswer, std::string> failures[] = {
        {FakeAnswer::text(500, "<html>oops</html>", "text/html"), "ApiException(500): <html>oops</html>"},
        {FakeAnswer::json(Json::object({{"detail", "no"}}), 401), "ApiException(401)"},
        {FakeAnswer::text(200, "not json"), ""},
        {FakeAnswer::json(Json::object({{"results", 5}})), ""},
    };
    for (const auto& [answer, text] : failures) {
        http.on("POST", "/sync", answer);
        await(app.engine.push());
        // Whatever the failure, no change leaves the outbox, so the next push resends them all.
        EXPECT_EQ(app.queued(), 105u) << text;
        ASSERT_TRUE(app.engine.state().lastError);
        EXPECT_NE(app.engine.state().lastError->toStdString().find(text), std::string::npos)
            << app.engine.state().lastError->toStdString();
        // The in-flight flag is cleared on every failure path; otherwise the next push would be
        // held back.
        EXPECT_FALSE(app.engine.pushing());
    }
    const Json sent = Json::parse(http.requestsTo("POST", "/sync")[0].body);
    // Only the first 100 changes, seq 1 to 100, go into one request; the remaining five wait for a
    // later push.
    EXPECT_EQ(sent["ops"].size(), 100u) << "one push sends at most 100 changes";
    EXPECT_EQ(sent["ops"][99]["seq"], 100);
}

TEST_F(ScriptedTest, AnUnreadableResultOrCopyIsSkippedOnItsOwn)
{
    const Task first = await(app.store.createTask({.title = QStringLiteral("first")}));
    const Task second = await(app.store.createTask({.title = QStringLiteral("second")}));
    const Task third = await(app.store.createTask({.title = QStringLiteral("third")}));
    const Task fourth = await(app.store.createTask({.title = QStringLiteral("fourth")}));
    // The offset form +00:00 instead of Z makes this copy unreadable, as the numeric title does
    // for the next one.
    Json badTime = serverTask(first.uuid, QStringLiteral("copy"), QStringLiteral("2026-03-02T09:00:00+00:00"));
    Json badKind = serverTask(second.uuid, QStringLiteral("copy"), QStringLiteral("2026-03-02T09:00:00Z"));
    badKind["title"] = 5;
    Json good = serverTask(third.uuid, QStringLiteral("third copy"), QStringLiteral("2026-03-02T09:00:00Z"));
    Json results = Json::array();
    // Results 1 to 3 all say ok, so each removes its change, even when its copy cannot be read and
    // is therefore not written.
    results.push_back({{"seq", 1}, {"status", "ok"}, {"entity", "task"}, {"server_value", badTime}});
    results.push_back({{"seq", 2}, {"status", "ok"}, {"entity", "task"}, {"server_value", badKind}});
    results.push_back({{"seq", 3}, {"status", "ok"}, {"entity", "task"}, {"server_value", good}});
    // Without a readable sequence number nothing can be removed: that change goes again next time.
    results.push_back({{"seq", "4"}, {"status", "ok"}});
    // A result that is not an object at all is skipped without failing the push, which is why
    // lastError stays empty below.
    results.push_back(7);
    http.on("POST", "/sync", FakeAnswer::json(Json::object({{"results", results}})));

    await(app.engine.push());
    const std::vector<SyncOp> left = await(app.db.allOps());
    ASSERT_EQ(left.size(), 1u) << "the unreadable copies did not hold back the removals";
    // Seq 4 stays because its result gave the seq as text; the fourth task keeps its local title,
    // and the engine counts one pending change.
    EXPECT_EQ(left[0].seq, 4);
    EXPECT_EQ(app.task(third.uuid)->title, QStringLiteral("third copy"));
    EXPECT_FALSE(app.task(third.uuid)->pending);
    EXPECT_EQ(app.task(first.uuid)->title, QStringLiteral("first")) << "an unreadable copy is not written";
    EXPECT_EQ(app.task(second.uuid)->title, QStringLiteral("second"));
    EXPECT_EQ(app.task(fourth.uuid)->title, QStringLiteral("fourth"));
    EXPECT_EQ(app.engine.state().lastError, std::nullopt);
    EXPECT_EQ(app.engine.state().pending, 1);

    // Pull and full download: the readable objects are written and the cursor moves on.
    Json tasks = Json::array();
    // Of the five list entries, only the two well-formed tasks are written. The offset stamp, the
    // textual total_seconds and the non-object are each skipped, and so is the employer with a
    // numeric name, yet the cursor still moves to server_time.
    tasks.push_back(serverTask(QStringLiteral("good"), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:00Z")));
    tasks.push_back(
        serverTask(QStringLiteral("offset"), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:00+00:00")));
    Json wrongKind =
        serverTask(QStringLiteral("wrong-kind"), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:00Z"));
    wrongKind["total_seconds"] = "lots";
    tasks.push_back(wrongKind);
    tasks.push_back("not an object");
    tasks.push_back(
        serverTask(QStringLiteral("good too"), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:00Z")));
    Json employers = Json::array();
    employers.push_back(Json::object({{"uuid", "client"}, {"name", 3}}));
    Json answer = pullAnswer(tasks, "2026-03-02T10:00:00Z");
    answer["employers"] = employers;
    http.on("GET", "/sync/pull", FakeAnswer::json(answer));
    // A stored cursor makes pullIncremental ask with since rather than download everything.
    await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-02T09:10:00Z")));
    await(app.engine.pullIncremental());
    EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), QStringLiteral("2026-03-02T10:00:00Z"));
    EXPECT_TRUE(app.task(QStringLiteral("good")));
    EXPECT_TRUE(app.task(QStringLiteral("good too")));
    EXPECT_FALSE(app.task(QStringLiteral("offset")));
    EXPECT_FALSE(app.task(QStringLiteral("wrong-kind")));
    EXPECT_TRUE(await(app.db.allEmployers()).empty());

    // The full download reports success although some objects in it could not be read, and it
    // records no error.
    EXPECT_TRUE(await(app.engine.bootstrapFull())) << "a download with unreadable objects still succeeds";
    EXPECT_EQ(app.engine.state().lastError, std::nullopt);
}

TEST_F(ScriptedTest, DeeplyNestedAnswersAreRefusedWithoutHarm)
{
    const struct
    {
        int depth;
        bool read;
    } cases[] = {{kMaxJsonDepth, true}, {kMaxJsonDepth + 1, false}, {100000, false}};
    // At the limit the answer is read. One level deeper, or very much deeper, the whole answer is
    // refused, and the very deep case also checks that the refusal causes no other failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // Three levels (the answer, its list, one object of it) hold the nested value.
        const std::string filler = nestedArrays(c.depth - 3);
        // Each depth gets a uuid of its own, so a task written by one case cannot be mistaken for
        // another case's task.
        const std::string uuid = "deep-" + std::to_string(c.depth);
        const std::string pull = R"({"tasks":[{"uuid":")" + uuid +
                                 R"(","id":1,"title":"t","status":"todo","created_at":"2026-03-01T00:00:00Z","x":)" +
                                 filler + R"(}],"employers":[],"projects":[],"server_time":"2026-03-02T10:00:00Z"})";
        http.on("GET", "/sync/pull", FakeAnswer::text(200, pull, "application/json"));
        await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-02T09:10:00Z")));
        await(app.engine.pullIncremental());
        // A refused pull leaves the cursor where it was and writes nothing, so the next pull asks
        // again from the same point.
        EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))),
                  c.read ? QStringLiteral("2026-03-02T10:00:00Z") : QStringLiteral("2026-03-02T09:10:00Z"));
        EXPECT_EQ(app.task(QString::fromStdString(uuid)).has_value(), c.read);
        EXPECT_EQ(await(app.engine.bootstrapFull()), c.read) << "the full download reads the same way";

        // Empties the outbox so that the one change created next is the only one queued, and its
        // seq, read back, is the one the answer names; a change left over from an earlier refused
        // case would otherwise still be counted.
        clearOutbox(app.db);
        await(app.store.createTask({.title = QStringLiteral("queued")}));
        const std::int64_t seq = await(app.db.allOps()).at(0).seq;
        // The nested filler sits in an extra field of the result object, so only its depth decides
        // whether the answer is read.
        const std::string push = R"({"results":[{"seq":)" + std::to_string(seq) +
                                 R"(,"status":"ok","entity":null,"server_value":null,"x":)" + filler + "}]}";
        http.on("POST", "/sync", FakeAnswer::text(200, push, "application/json"));
        await(app.engine.push());
        // A refused push answer removes nothing and reports the depth limit in lastError.
        EXPECT_EQ(app.queued(), c.read ? 0u : 1u);
        if (c.read) {
            EXPECT_EQ(app.engine.state().lastError, std::nullopt);
        } else {
            ASSERT_TRUE(app.engine.state().lastError);
            EXPECT_NE(app.engine.state().lastError->indexOf(QStringLiteral("nested deeper than 64")), -1)
                << app.engine.state().lastError->toStdString();
        }
    }
}

TEST_F(ScriptedTest, DeeplyNestedEventDataIsIgnored)
{
    auto stream = http.streamOn("/sync/events");
    // Start makes three pulls before the events below are sent, and the loop advances fake time so
    // that the debounced one can fire.
    await(app.engine.start());
    auto pulls = [&] { return http.requestsTo("GET", "/sync/pull").size(); };
    // The full download, the start's own pull and the one after connecting.
    ASSERT_TRUE(waitUntil(
        [&] {
            timers.advance(100);
            return pulls() == 3;
        },
        30000));
    const struct
    {
        int depth;
        bool read;
    } cases[] = {{kMaxJsonDepth + 1, false}, {100000, false}, {kMaxJsonDepth, true}};
    // The readable depth comes last, so its pull also proves that the stream still works after the
    // refused events.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        http.clearRequests();
        // The data object is one level of its own.
        const std::string data = R"({"source":"other","x":)" + nestedArrays(c.depth - 1) + "}";
        const int before = stream->chunksSent();
        stream->push("event: sync\ndata: " + data + "\n\n");
        // chunksSent rising only shows that the chunk left the fake server; the branches below
        // wait for the engine's reaction to it.
        ASSERT_TRUE(waitUntil([&] { return stream->chunksSent() > before; }, 30000));
        if (c.read) {
            // Also shows that the refused events before did not break the stream.
            EXPECT_TRUE(waitUntil(
                [&] {
                    timers.advance(100);
                    return pulls() == 1;
                },
                30000));
        } else {
            // The connection ends after the event: once the engine waits to connect again, it has read the event.
            stream->end();
            // A scheduled reconnect shows that the engine has finished with the ended connection,
            // and so with the event on it.
            ASSERT_TRUE(waitUntil([&] { return timers.hasDueAt(timers.nowMs() + SyncEngine::kReconnectMs); }));
            // No debounce timer is due, so the refused event asked for no pull, and advancing past
            // the debounce confirms that none follows.
            EXPECT_FALSE(timers.hasDueAt(timers.nowMs() + SyncEngine::kDebounceMs)) << "no pull is due";
            timers.advance(SyncEngine::kDebounceMs + 10);
            EXPECT_EQ(pulls(), 0u);
            // The next case on a connection of its own, after the pull that every connection brings.
            stream = http.streamOn("/sync/events");
            timers.advance(SyncEngine::kReconnectMs);
            ASSERT_TRUE(waitUntil(
                [&] {
                    timers.advance(100);
                    return pulls() == 1;
                },
                30000));
        }
    }
}

TEST_F(ScriptedTest, AnAnswerBeyondTheSizeLimitFailsAsANetworkError)
{
    // One object whose title fills 65 MiB: a server that sends this much is refused before it is parsed.
    app.api.setTransferTimeout(30000);
    // With the timeout raised just above, the transfer ends at the size limit rather than on time.
    Json tasks = Json::array();
    tasks.push_back(serverTask(QStringLiteral("huge"), QString(), QStringLiteral("2026-03-02T09:00:00Z")));
    // compact renders the empty title as exactly "title":"", the text the next lines search for
    // and replace.
    std::string body = compact(pullAnswer(tasks));
    const std::string title = std::string(65u * 1024 * 1024, 'x');
    // The searched text "title":"" is 10 characters long, hence the count; it is replaced by a
    // title of 65 MiB of x.
    body.replace(body.find(R"("title":"")"), 10, R"("title":")" + title + "\"");
    http.on("GET", "/sync/pull", FakeAnswer::text(200, std::move(body), "application/json"));
    await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-02T09:10:00Z")));
    await(app.engine.pullIncremental());
    // The oversized pull leaves the cursor unchanged and writes nothing.
    EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), QStringLiteral("2026-03-02T09:10:00Z"));
    EXPECT_FALSE(app.task(QStringLiteral("huge")));

    // The full download fails the same way and reports status 0, the status these tests expect
    // whenever no HTTP answer is used.
    EXPECT_FALSE(await(app.engine.bootstrapFull()));
    EXPECT_EQ(app.engine.state().lastError.value_or(QString()).toStdString(),
              "ApiException(0): Network error: the answer is larger than 64 MiB");
    EXPECT_FALSE(app.task(QStringLiteral("huge")));
}

TEST_F(ScriptedTest, ATokenWithALineBreakFailsAsANetworkErrorUnsent)
{
    // A token holding a line break cannot be a header value, so the Api fails the request before
    // sending it, and no pull or push reaches the fake server.
    app.api.setToken(QStringLiteral("tok\r\nX-Evil: 1"));
    EXPECT_FALSE(await(app.engine.bootstrapFull()));
    EXPECT_EQ(
        app.engine.state().lastError,
        QStringLiteral("ApiException(0): Network error: the value of the header Authorization holds a line break"));
    await(app.store.createTask({.title = QStringLiteral("a")}));
    await(app.engine.push());
    EXPECT_EQ(
        app.engine.state().lastError,
        QStringLiteral("ApiException(0): Network error: the value of the header Authorization holds a line break"));
    // The push fails the same way, and its change stays queued.
    EXPECT_EQ(app.queued(), 1u);
    EXPECT_TRUE(http.requestsTo("GET", "/sync/pull").empty());
    EXPECT_TRUE(http.requestsTo("POST", "/sync").empty());
}

TEST(SignedOutAccount, LateAnswersForTheOldAccountTouchNothing)
{
    // Signing out (the engine is disposed) and a change of account that only replaced the database's owner:
    // either way the old account's answers must not land in the new account's database.
    for (const bool disposed : {true, false}) {
        // The scenario runs twice: once disposing the engine, and once only changing owner_id, in
        // which case the owner is all that tells the old answers apart.
        SCOPED_TRACE(disposed ? "after dispose" : "owner changed only");
        test::FakeClock clock;
        test::FakeGate gate;
        FakeService http;
        test::FakeTimerSource timers;
        Installation app{http.baseUrl(), timers};
        app.api.setTransferTimeout(30000);
        // owner_id 1 is stored before the requests go out; the new owner 2 is stored while their
        // answers are held.
        await(app.db.setMeta(QStringLiteral("owner_id"), QStringLiteral("1")));
        const Task aliceTask = await(app.store.createTask({.title = QStringLiteral("Alice's change")}));
        http.on("GET", "/health", FakeAnswer::json(Json::object()));
        http.on("POST", "/sync", [&](const test::FakeRequest&) {
            Json results = Json::array();
            results.push_back({{"seq", 1},
                               {"status", "ok"},
                               {"entity", "task"},
                               {"server_value", serverTask(aliceTask.uuid, QStringLiteral("Alice's copy"),
                                                           QStringLiteral("2026-03-02T09:00:00Z"))}});
            // gate.hold makes the answer wait until gate.open, so the push, the pull and the full
            // download all stay in flight across the account switch.
            return gate.hold(FakeAnswer::json(Json::object({{"results", results}})));
        });
        http.on("GET", "/sync/pull", [&](const test::FakeRequest&) {
            Json tasks = Json::array();
            tasks.push_back(serverTask(QStringLiteral("alice-server"), QStringLiteral("Alice's server task"),
                                       QStringLiteral("2026-03-02T09:00:00Z")));
            return gate.hold(FakeAnswer::json(pullAnswer(tasks)));
        });
        await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-02T09:10:00Z")));

        // Each coroutine is started without being awaited, and each wait makes sure its request
        // reached the server first; the full download is the second request to /sync/pull.
        auto pushing = app.engine.push();
        ASSERT_TRUE(waitUntil([&] { return http.requestsTo("POST", "/sync").size() == 1; }, 30000));
        auto pulling = app.engine.pullIncremental();
        ASSERT_TRUE(waitUntil([&] { return http.requestsTo("GET", "/sync/pull").size() == 1; }, 30000));
        auto downloading = app.engine.bootstrapFull();
        ASSERT_TRUE(waitUntil([&] { return http.requestsTo("GET", "/sync/pull").size() == 2; }, 30000));

        // Alice signs out, Bob signs in: the database is emptied and Bob's first change is numbered 1 again.
        if (disposed)
            app.engine.dispose();
        await(app.db.clearAll());
        await(app.db.setMeta(QStringLiteral("owner_id"), QStringLiteral("2")));
        app.api.setToken(QStringLiteral("bob"));
        // This change takes seq 1 again, the number the held push result names, so a late answer
        // that reached the outbox would remove it.
        const Task bobTask = await(app.store.createTask({.title = QStringLiteral("Bob's change")}));
        // The snapshot and the connection come after the switch, so only what the late answers do
        // is counted.
        const SyncState before = app.engine.state();
        int stateChanges = 0;
        QObject::connect(&app.engine, &SyncEngine::stateChanged, &app.engine,
                         [&](const SyncState&, const SyncState&) { ++stateChanges; });

        gate.open();
        await(std::move(pushing));
        await(std::move(pulling));
        // The full download started for the old account reports failure rather than success.
        EXPECT_FALSE(await(std::move(downloading)));

        const std::vector<Task> tasks = app.tasks();
        ASSERT_EQ(tasks.size(), 1u) << "only Bob's task";
        EXPECT_EQ(tasks[0].uuid, bobTask.uuid);
        EXPECT_TRUE(tasks[0].pending);
        const std::vector<SyncOp> ops = await(app.db.allOps());
        ASSERT_EQ(ops.size(), 1u) << "the late answer for sequence 1 did not remove Bob's first change";
        EXPECT_EQ(ops[0].seq, 1);
        EXPECT_EQ(ops[0].payload.value("uuid", std::string()), bobTask.uuid.toStdString());
        // No late pull sets a cursor for the new account.
        EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), std::nullopt);
        EXPECT_EQ(stateChanges, 0) << "the state is not touched either";
        EXPECT_EQ(app.engine.state().lastError, before.lastError);
        EXPECT_FALSE(app.engine.pushing()) << "the next push is not held back";
    }
}

TEST_F(ScriptedTest, StalledServerTimesOutInsteadOfBlockingSyncForEver)
{
    await(app.store.createTask({.title = QStringLiteral("a")}));
    // stall makes the fake server never answer, so only the transfer timeout that Installation
    // sets ends the push.
    FakeAnswer stall;
    stall.stall = true;
    http.on("POST", "/sync", stall);
    await(app.engine.push());
    EXPECT_FALSE(app.engine.pushing());
    ASSERT_TRUE(app.engine.state().lastError);
    // A timed-out request is reported as ApiException(0), like the other failures that have no
    // HTTP answer.
    EXPECT_NE(app.engine.state().lastError->indexOf(QStringLiteral("ApiException(0)")), -1);
    EXPECT_EQ(app.queued(), 1u);
}

namespace sync_engine_test {

// JSON text of `value` in which every text "@huge" is written as the literal 1e309, which no double holds.
std::string withHugeNumbers(const Json& value)
{
    // dump writes each "@huge" string with its quotes, so the marker includes them and the number
    // replaces the whole string value. 1e309 is above the largest finite double, so it cannot be
    // held as one.
    std::string text = value.dump();
    const std::string marker = "\"@huge\"";
    // The search resumes where the replacement starts; 1e309 contains no marker, so no text is
    // found twice.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
        text.replace(at, marker.size(), "1e309");
    return text;
}

} // namespace sync_engine_test

TEST_F(ScriptedTest, ANumberBeyondRangeCostsOnlyTheRecordThatHoldsIt)
{
    using sync_engine_test::withHugeNumbers;
    Json tasks = Json::array();
    // Of the 49 tasks, only server-20 carries the out-of-range number, in its earned field.
    for (int i = 0; i < 49; ++i) {
        Json t =
            serverTask(QStringLiteral("server-%1").arg(i), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:00Z"));
        if (i == 20)
            t["earned"] = "@huge";
        tasks.push_back(t);
    }
    const std::string pull = withHugeNumbers(pullAnswer(tasks, "2026-03-02T10:00:00Z"));
    http.on("GET", "/sync/pull", FakeAnswer::text(200, pull, "application/json"));

    await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-02T09:10:00Z")));
    await(app.engine.pullIncremental());
    // Only that record is dropped: 48 rows are written, and the cursor still moves to server_time.
    EXPECT_EQ(app.tasks().size(), 48u);
    EXPECT_FALSE(app.task(QStringLiteral("server-20")));
    EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), QStringLiteral("2026-03-02T10:00:00Z"));

    // A fresh installation's first start downloads the 48 and counts the download as done.
    Installation fresh{http.baseUrl(), timers};
    await(fresh.engine.start());
    EXPECT_EQ(fresh.tasks().size(), 48u);
    EXPECT_EQ(await(fresh.db.getMeta(QStringLiteral("bootstrapped"))), QStringLiteral("1"));
    EXPECT_EQ(fresh.engine.state().lastError, std::nullopt);
    // Disposed before the push part so that its timers stop; its destructor disposes it once more
    // at the end of the test.
    fresh.engine.dispose();

    // A push answer: the change with the unreadable copy is answered all the same and not sent again.
    clearOutbox(app.db);
    const Task local = await(app.store.createTask({.title = QStringLiteral("local")}));
    const std::int64_t seq = await(app.db.allOps()).at(0).seq;
    Json copy = serverTask(local.uuid, QStringLiteral("copy"), QStringLiteral("2026-03-02T09:00:00Z"));
    // The huge number sits in a field of the copy, not of the result, so seq and status stay
    // readable.
    copy["urgency"] = "@huge";
    Json results = Json::array();
    results.push_back({{"seq", seq}, {"status", "ok"}, {"entity", "task"}, {"server_value", copy}});
    http.on("POST", "/sync",
            FakeAnswer::text(200, withHugeNumbers(Json::object({{"results", results}})), "application/json"));
    await(app.engine.push());
    // The change is answered and removed although its copy is dropped, so the second push below
    // finds nothing to send.
    EXPECT_EQ(app.queued(), 0u);
    EXPECT_EQ(app.engine.state().lastError, std::nullopt);
    EXPECT_EQ(app.task(local.uuid)->title, QStringLiteral("local")) << "the unreadable copy is not written";
    await(app.engine.push());
    EXPECT_EQ(http.requestsTo("POST", "/sync").size(), 1u) << "nothing is sent again";
}

TEST_F(ScriptedTest, EventDataWithANumberBeyondRangeStillAsksForAPull)
{
    auto stream = http.streamOn("/sync/events");
    await(app.engine.start());
    auto pulls = [&] { return http.requestsTo("GET", "/sync/pull").size(); };
    // The full download, the start's own pull and the one after connecting.
    ASSERT_TRUE(waitUntil(
        [&] {
            timers.advance(100);
            return pulls() == 3;
        },
        30000));
    http.clearRequests();
    const int before = stream->chunksSent();
    // The number does not fit a double, yet the event still asks for a pull, whereas data nested
    // too deep asks for none.
    stream->push("event: sync\ndata: {\"source\":\"other\",\"n\":1e309}\n\n");
    ASSERT_TRUE(waitUntil([&] { return stream->chunksSent() > before; }, 30000));
    EXPECT_TRUE(waitUntil(
        [&] {
            timers.advance(100);
            return pulls() == 1;
        },
        30000));
}

TEST_F(ScriptedTest, ARowWithNoChangeLeftQueuedTakesTheServerCopyAgain)
{
    const Task refused = await(app.store.createTask({.title = QStringLiteral("refused locally")}));
    const Task unreadable = await(app.store.createTask({.title = QStringLiteral("unreadable locally")}));
    const Task waiting = await(app.store.createTask({.title = QStringLiteral("waiting locally")}));
    await(app.store.updateTask(waiting, {.title = QStringLiteral("waiting locally 2")}));
    const std::vector<SyncOp> ops = await(app.db.allOps());
    // Four changes, in seq order: the creates of refused, unreadable and waiting, then the update
    // of waiting.
    ASSERT_EQ(ops.size(), 4u);

    Json badCopy = serverTask(unreadable.uuid, QStringLiteral("copy"), QStringLiteral("2026-03-02T09:00:00Z"));
    // An unreadable created_at makes the whole copy unreadable, so the row keeps its local values
    // until the pull.
    badCopy["created_at"] = "year 99999";
    Json results = Json::array();
    // An error result with no copy removes the change and leaves the row pending, with no queued
    // change behind it.
    results.push_back({{"seq", ops[0].seq}, {"status", "error"}, {"entity", nullptr}, {"server_value", nullptr}});
    results.push_back({{"seq", ops[1].seq}, {"status", "ok"}, {"entity", "task"}, {"server_value", badCopy}});
    // Only the first of the two changes of this task is answered: the second still waits.
    results.push_back({{"seq", ops[2].seq}, {"status", "ok"}, {"entity", nullptr}, {"server_value", nullptr}});
    http.on("POST", "/sync", FakeAnswer::json(Json::object({{"results", results}})));

    // The server's copies are older than the local edits and of the same version as the local rows; another
    // installation's edit would be newer, but even these stale copies are all the server holds.
    Json tasks = Json::array();
    for (const Task* t : {&refused, &unreadable, &waiting}) {
        Json copy = serverTask(t->uuid, QStringLiteral("server"), QStringLiteral("2026-03-01T00:00:00Z"));
        // These copies carry no id field.
        copy.erase("id");
        tasks.push_back(copy);
    }
    http.on("GET", "/sync/pull", FakeAnswer::json(pullAnswer(tasks)));

    // The push removes the first three changes and ends with a pull. In that pull, a row with no
    // queued change takes the server copy even though the copy is older than the local edit, while
    // waiting still has seq 4 queued and keeps its own values.
    await(app.engine.push());
    ASSERT_EQ(app.queued(), 1u);
    EXPECT_EQ(app.task(refused.uuid)->title, QStringLiteral("server")) << "the push's own pull brought it in line";
    EXPECT_FALSE(app.task(refused.uuid)->pending);
    EXPECT_EQ(app.task(unreadable.uuid)->title, QStringLiteral("server"));
    EXPECT_FALSE(app.task(unreadable.uuid)->pending);
    EXPECT_EQ(app.task(waiting.uuid)->title, QStringLiteral("waiting locally 2")) << "a queued change still waits";
    EXPECT_TRUE(app.task(waiting.uuid)->pending);

    // The full download follows the same rule.
    Task orphan = *app.task(refused.uuid);
    // A row marked pending with no outbox entry behind it, like the state a refused change leaves;
    // the full download replaces it with the server copy, while waiting keeps its local title.
    orphan.title = QStringLiteral("orphan");
    orphan.pending = true;
    await(app.db.upsertTask(orphan));
    EXPECT_TRUE(await(app.engine.bootstrapFull()));
    EXPECT_EQ(app.task(refused.uuid)->title, QStringLiteral("server"));
    EXPECT_EQ(app.task(waiting.uuid)->title, QStringLiteral("waiting locally 2"));
}

TEST_F(ScriptedTest, ASilentStreamIsMadeAgainAfterTheUsualPause)
{
    auto stream = http.streamOn("/sync/events");
    stream->push(": open\n\n");
    await(app.engine.start());
    ASSERT_TRUE(waitUntil([&] { return stream->connections() == 1 && stream->chunksSent() == 1; }));
    // The greeting can reach the engine in a later turn of the event loop than its headers, and its read restarts
    // the silence at that moment: read during the advance below, it would move the silence's end past it. A
    // keep-alive sent a moment later is read after it; once the silence counts from that moment, nothing is left
    // to read.
    timers.advance(1);
    const std::int64_t silenceEnds = timers.nowMs() + EventStream::kSilenceMs;
    stream->push(": keep-alive\n\n");
    ASSERT_TRUE(waitUntil([&] { return stream->chunksSent() == 2 && timers.hasDueAt(silenceEnds); }));
    // Nothing arrives for a full kSilenceMs after the keep-alive, so the stream treats the
    // connection as failed.
    timers.advance(EventStream::kSilenceMs);
    // The failed connection is closed, and after the pause the next one is made.
    ASSERT_TRUE(waitUntil([&] { return timers.hasDueAt(timers.nowMs() + SyncEngine::kReconnectMs); }));
    // During the reconnect pause no new connection has been made yet.
    EXPECT_EQ(stream->connections(), 1);
    timers.advance(SyncEngine::kReconnectMs);
    EXPECT_TRUE(waitUntil([&] { return stream->connections() == 2; })) << stream->connections();
    // After the pause the engine streams again, on a second connection.
    EXPECT_TRUE(app.engine.streaming());
}

TEST_F(ScriptedTest, PullRules)
{
    const Task fresh = await(app.store.createTask({.title = QStringLiteral("local")}));
    // Make the rows non-pending copies at a known time, as after an answered push.
    const Instant base = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));
    // Writes a non-pending copy of fresh under another uuid, stamped base and, when running is
    // set, in progress since base.
    auto settled = [&](const QString& uuid, bool running) {
        Task t = fresh;
        t.uuid = uuid;
        t.pending = false;
        t.updatedAt = base;
        if (running) {
            t.status = TaskStatus::inProgress;
            t.activeSince = base;
        }
        await(app.db.upsertTask(t));
    };
    settled(QStringLiteral("one-second"), false);
    settled(QStringLiteral("two-seconds"), false);
    settled(QStringLiteral("running"), true);
    {
        // Started (by this installation's clock) after the copy below was made.
        Task t = *app.task(QStringLiteral("running"));
        t.uuid = QStringLiteral("running-later");
        // running-later is a copy of running that started 100 seconds after base, at 09:01:40,
        // which is later than its server copy below.
        t.activeSince = base.plusSeconds(100);
        await(app.db.upsertTask(t));
    }
    settled(QStringLiteral("no-stamp"), false);
    // Removes seq 1, the create of fresh, so none of the settled rows has a queued change.
    await(app.db.removeOps({1}));
    // This create is seq 2 and stays queued. Marking its row not pending below shows that the
    // outbox entry, not the pending flag, is what holds back the server copy.
    const Task queuedLater = await(app.store.createTask({.title = QStringLiteral("queued")}));
    Task queuedRow = *app.task(queuedLater.uuid);
    queuedRow.pending = false;
    await(app.db.upsertTask(queuedRow));

    Json tasks = Json::array();
    // one-second is newer than its row by one second and is not taken; two-seconds is newer by two
    // seconds and is taken.
    tasks.push_back(
        serverTask(QStringLiteral("one-second"), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:01Z")));
    tasks.push_back(
        serverTask(QStringLiteral("two-seconds"), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:02Z")));
    // running's copy is stamped far later, so the stop made elsewhere is taken. running-later's
    // copy, at 09:00:05, predates the local start at 09:01:40, so it is not taken.
    tasks.push_back(serverTask(QStringLiteral("running"), QStringLiteral("s"), QStringLiteral("2026-03-09T00:00:00Z")));
    tasks.push_back(
        serverTask(QStringLiteral("running-later"), QStringLiteral("s"), QStringLiteral("2026-03-02T09:00:05Z")));
    // A copy without updated_at is taken, and the object without a uuid is skipped.
    Json noStamp = serverTask(QStringLiteral("no-stamp"), QStringLiteral("s"), QString());
    noStamp.erase("updated_at");
    tasks.push_back(noStamp);
    tasks.push_back(serverTask(queuedLater.uuid, QStringLiteral("s"), QStringLiteral("2026-03-09T00:00:00Z")));
    tasks.push_back(serverTask(QStringLiteral("new"), QStringLiteral("s"), QStringLiteral("2026-03-01T00:00:00Z")));
    tasks.push_back(Json::object({{"title", "no uuid"}}));
    // The server_time has no Z, yet the pull stores it as the cursor exactly as given.
    http.on("GET", "/sync/pull", FakeAnswer::json(pullAnswer(tasks, "2026-03-02T10:00:00")));

    // The cursor 09:10:00 carries no zone, yet the request asks since 09:05:00.000Z, with the
    // colons encoded as %3A.
    await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-02T09:10:00")));
    await(app.engine.pullIncremental());
    EXPECT_EQ(http.lastRequest()->query, "since=2026-03-02T09%3A05%3A00.000Z") << "the cursor minus five minutes";
    EXPECT_EQ(app.task(QStringLiteral("one-second"))->title, QStringLiteral("local"));
    EXPECT_EQ(app.task(QStringLiteral("two-seconds"))->title, QStringLiteral("s"));
    EXPECT_EQ(app.task(QStringLiteral("running"))->status, TaskStatus::todo) << "a later stop made elsewhere is taken";
    EXPECT_EQ(app.task(QStringLiteral("running-later"))->title, QStringLiteral("local"))
        << "a copy from before the local start does not stop the timer";
    EXPECT_EQ(app.task(QStringLiteral("no-stamp"))->title, QStringLiteral("s"));
    EXPECT_EQ(app.task(queuedLater.uuid)->title, QStringLiteral("queued")) << "a record with a queued change waits";
    EXPECT_EQ(app.task(QStringLiteral("new"))->title, QStringLiteral("s"));
    EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), QStringLiteral("2026-03-02T10:00:00"));

    // A cursor that does not parse as a time is sent as it is.
    await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("yesterday")));
    await(app.engine.pullIncremental());
    EXPECT_EQ(http.lastRequest()->query, "since=yesterday") << "a cursor that is not a time goes unchanged";

    // Answers that end the pull without changing the cursor.
    await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-02T09:10:00Z")));
    // A server error, an answer that holds only tasks and a truncated body each end the pull
    // without moving the cursor.
    for (const FakeAnswer& bad :
         {FakeAnswer::text(500, "x"), FakeAnswer::json(Json::object({{"tasks", Json::array()}})),
          FakeAnswer::text(200, "{", "application/json")}) {
        http.on("GET", "/sync/pull", bad);
        await(app.engine.pullIncremental());
        EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), QStringLiteral("2026-03-02T09:10:00Z"));
    }
}

// More copies than are written in one go while the answer is still being read.
constexpr int kManyCopies = 1500;

TEST_F(ScriptedTest, AListGivenTwiceCountsOnlyAsItsLastOneAlsoAfterManyCopies)
{
    std::string first;
    for (int i = 0; i < kManyCopies; ++i)
        first += (i ? "," : "") + compact(serverTask(QStringLiteral("first-%1").arg(i), QStringLiteral("first"),
                                                     QStringLiteral("2026-03-02T09:00:00Z")));
    const std::string last =
        compact(serverTask(QStringLiteral("last"), QStringLiteral("last"), QStringLiteral("2026-03-02T09:00:00Z")));
    // The body repeats the tasks key: the first list holds 1500 copies and the second holds one
    // task. The engine must end with only the second list, even after writing part of the first
    // one while reading.
    const std::string body = "{\"tasks\": [" + first + "], \"employers\": [], \"tasks\": [" + last +
                             "], \"server_time\": \"2026-03-02T10:00:00Z\"}";
    http.on("GET", "/sync/pull", FakeAnswer::text(200, body, "application/json"));
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full download" : "pull");
        // Each round starts from an empty database, so rows left by the other round cannot pass
        // for its result.
        await(app.db.clearAll());
        if (full)
            EXPECT_TRUE(await(app.engine.bootstrapFull()));
        else
            await(app.engine.pullIncremental());
        const std::vector<Task> rows = app.tasks();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].uuid, QStringLiteral("last"));
        if (!full) {
            EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), QStringLiteral("2026-03-02T10:00:00Z"));
        }
    }
}

TEST_F(ScriptedTest, TwoCopiesOfOneTaskFarApartInAnAnswerAreBothMeasuredAgainstTheLocalRow)
{
    Task local = await(app.store.createTask({.title = QStringLiteral("local")}));
    clearOutbox(app.db);
    local.pending = false;
    local.updatedAt = Instant::parse(QStringLiteral("2026-03-02T09:00:00Z"));
    await(app.db.upsertTask(local));
    // The second copy is newer than the local row but older than the first copy: measured against the row as it
    // was before the pull, it is the one taken, as it would be in an answer of two copies.
    Json tasks = Json::array();
    // Worked: the local row is at 09:00:00, the first copy at 09:00:10 and the second at 09:00:05.
    // Against the row both copies are newer, so the later one in the list wins; measured against
    // the first copy, the second would be five seconds older and dropped.
    tasks.push_back(serverTask(local.uuid, QStringLiteral("first"), QStringLiteral("2026-03-02T09:00:10Z")));
    for (int i = 0; i < kManyCopies; ++i)
        tasks.push_back(serverTask(QStringLiteral("other-%1").arg(i), QStringLiteral("other"),
                                   QStringLiteral("2026-03-02T09:00:00Z")));
    tasks.push_back(serverTask(local.uuid, QStringLiteral("second"), QStringLiteral("2026-03-02T09:00:05Z")));
    http.on("GET", "/sync/pull", FakeAnswer::json(pullAnswer(tasks)));
    await(app.engine.pullIncremental());
    EXPECT_EQ(app.task(local.uuid)->title, QStringLiteral("second"));
    // The 1500 other copies plus the one task make 1501 rows.
    EXPECT_EQ(app.tasks().size(), static_cast<std::size_t>(kManyCopies) + 1);
}

TEST_F(ScriptedTest, EventsDebounceIntoOnePullAndOwnEventsAreIgnored)
{
    auto stream = http.streamOn("/sync/events");
    stream->push(": open\n\n"); // flushes the answer's head, as a real server's greeting does
    // Each pull's answer moves the cursor to a time of its own, so the test can tell when the last one has landed.
    auto answered = std::make_shared<std::atomic<int>>(0);
    http.on("GET", "/sync/pull", [answered](const test::FakeRequest&) {
        const int n = ++*answered;
        return FakeAnswer::json(
            pullAnswer(Json::array(), ("2026-03-02T10:00:0" + std::to_string(n) + ".000Z").c_str()));
    });
    await(app.engine.start());
    // The pull that follows a successful connection.
    ASSERT_TRUE(waitUntil([&] { return timers.hasDueAt(timers.nowMs() + SyncEngine::kDebounceMs); }))
        << timers.activeCount() << " " << stream->connections() << " " << app.engine.streaming();
    // The engine's own client id, sent below as the source of an event that must be ignored.
    const QString me = app.engine.cachedClientId();
    auto pulls = [&] { return http.requestsTo("GET", "/sync/pull").size(); };
    timers.advance(600);
    // The full download, the start's own pull and the one after connecting.
    ASSERT_TRUE(waitUntil([&] { return pulls() == 3; })) << pulls();
    ASSERT_TRUE(waitUntil([&] {
        return await(app.db.getMeta(QStringLiteral("last_pull_at"))) == QStringLiteral("2026-03-02T10:00:03.000Z");
    })) << "the third pull's answer never landed";
    http.clearRequests();

    // Hands one chunk to the engine and waits until it has been read; an event that asks for a pull is read once
    // the engine has (re)started its wait from this moment. Any other chunk is read once the stream has started
    // counting its silence from this moment: it does so on reading the chunk, in the same turn that hands the
    // chunk's events to the engine.
    auto deliver = [&](const std::string& chunk, bool asksForAPull) {
        const int before = stream->chunksSent();
        const std::int64_t silenceEnds = timers.nowMs() + EventStream::kSilenceMs;
        if (!asksForAPull) {
            ASSERT_FALSE(timers.hasDueAt(silenceEnds)) << "a chunk is delivered at a moment of its own";
        }
        stream->push(chunk);
        ASSERT_TRUE(waitUntil([&] { return stream->chunksSent() > before; }));
        if (asksForAPull) {
            ASSERT_TRUE(waitUntil([&] { return timers.hasDueAt(timers.nowMs() + SyncEngine::kDebounceMs); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return timers.hasDueAt(silenceEnds); }));
        }
    };
    // The greeting can reach the engine after its headers, in a later turn of the event loop, and so be read during
    // the pulls above: its read restarts the silence at that moment. The chunks go from the next moment on.
    timers.advance(1);
    // An event whose source equals this installation's own client id asks for no pull, even 600
    // later.
    deliver("event: sync\ndata: {\"source\":\"" + me.toStdString() + "\"}\n\n", false);
    timers.advance(600);
    EXPECT_EQ(pulls(), 0u) << "this installation's own change";

    // Data naming another source, empty data and an empty object each ask for a pull and restart
    // its debounce; they are 200 apart.
    for (const char* data : {"{\"source\":\"other\"}", "", "{}"}) {
        deliver(std::string("event: sync\ndata: ") + data + "\n\n", true);
        timers.advance(200);
    }
    // A sync event whose data is an array, and a ping event, ask for no pull and do not restart
    // the debounce.
    deliver("event: sync\ndata: [1]\n\n", false);
    timers.advance(1);
    deliver("event: ping\ndata: {}\n\n", false);
    // Worked: the third asking event came at time X. The steps of 200, 1 and 298 put the clock at
    // X+499 with no pull, and the next millisecond reaches X+500, where the single pull fires, so
    // the wait counts from the last asking event.
    timers.advance(298);
    EXPECT_EQ(pulls(), 0u);
    timers.advance(1);
    EXPECT_TRUE(waitUntil([&] { return pulls() == 1; }));
    // Five more seconds bring no second pull, because the three events were merged into one.
    timers.advance(5000);
    EXPECT_EQ(pulls(), 1u) << "three events, one pull";
}

TEST_F(ScriptedTest, StartWhileUnreachableKeepsTheCursorAndCatchesUpLater)
{
    // Unreachable at start: there is no full download, and the stored cursor and the missing
    // bootstrapped flag stay as they were.
    http.on("GET", "/health", FakeAnswer::text(503, "down"));
    await(app.db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2026-03-01T00:00:00.000Z")));
    await(app.store.createTask({.title = QStringLiteral("offline work")}));
    // Answers every sent op with ok, so whichever push runs later drains the outbox.
    http.on("POST", "/sync", [](const test::FakeRequest& r) {
        Json results = Json::array();
        const Json body = Json::parse(r.body);
        for (const Json& op : body["ops"])
            results.push_back({{"seq", op["seq"]}, {"status", "ok"}, {"entity", nullptr}, {"server_value", nullptr}});
        return FakeAnswer::json(Json::object({{"results", results}}));
    });
    await(app.engine.start());
    EXPECT_TRUE(http.requestsTo("GET", "/sync/pull").empty()) << "no full download while unreachable";
    EXPECT_EQ(await(app.db.getMeta(QStringLiteral("last_pull_at"))), QStringLiteral("2026-03-01T00:00:00.000Z"));
    EXPECT_FALSE(await(app.db.getMeta(QStringLiteral("bootstrapped"))));

    http.on("GET", "/health", FakeAnswer::json(Json::object()));
    // The periodic health check finds the server back.
    timers.advance(SyncEngine::kHealthIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return app.engine.state().online; }));
    // The periodic push then sends the offline change and, like every push, ends with a pull.
    timers.advance(SyncEngine::kPushIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return app.queued() == 0; }))
        << http.requestsTo("POST", "/sync").size() << " online=" << app.engine.state().online
        << " pushing=" << app.engine.pushing()
        << " err=" << app.engine.state().lastError.value_or(QString()).toStdString();
    ASSERT_TRUE(waitUntil([&] { return !http.requestsTo("GET", "/sync/pull").empty(); }));
    // Five minutes before the stored 00:00:00.000Z cursor, crossing back over midnight into the
    // previous day.
    EXPECT_EQ(http.requestsTo("GET", "/sync/pull")[0].query, "since=2026-02-28T23%3A55%3A00.000Z");
}

TEST(FirstDownload, IsAwaitedFromTheStartUntilItEndsOrIsNotNeeded)
{
    struct Case
    {
        const char* name;
        std::function<void(FakeService&, Installation&)> prepare;
        bool downloads;
    };
    // downloads says whether the first pull request had no query, the form of a full download; a
    // failing download still counts as attempted.
    const Case cases[] = {
        {"a fresh folder downloads", [](FakeService&, Installation&) {}, true},
        {"a failing download ends the wait too",
         [](FakeService& http, Installation&) { http.on("GET", "/sync/pull", FakeAnswer::text(502, "bad gateway")); },
         true},
        {"a folder downloaded before",
         [](FakeService&, Installation& app) {
             await(app.db.setMeta(QStringLiteral("bootstrapped"), QStringLiteral("1")));
         },
         false},
        {"an unreachable server",
         [](FakeService& http, Installation&) { http.on("GET", "/health", FakeAnswer::text(503, "down")); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        FakeService http;
        http.on("GET", "/health", FakeAnswer::json(Json::object()));
        http.on("GET", "/sync/pull", FakeAnswer::json(pullAnswer(Json::array())));
        test::FakeTimerSource timers;
        Installation app(http.baseUrl(), timers);
        // prepare runs before start, so its routes and meta are in place for the first request.
        k.prepare(http, app);
        std::vector<bool> seen;
        QObject::connect(&app.engine, &SyncEngine::downloadingChanged, &app.engine,
                         [&] { seen.push_back(app.engine.downloading()); });
        auto starting = app.engine.start();
        // downloading turns true as soon as start is called, before the call is awaited, and only
        // the two changes true and then false are signalled.
        EXPECT_TRUE(app.engine.downloading()) << "from the start on, until known otherwise";
        await(std::move(starting));
        EXPECT_FALSE(app.engine.downloading());
        EXPECT_EQ(seen, (std::vector<bool>{true, false}));
        const auto pulls = http.requestsTo("GET", "/sync/pull");
        // The first pull counts as a full download only when it has no query at all.
        EXPECT_EQ(!pulls.empty() && !pulls[0].hasQuery, k.downloads);
    }
}

TEST(FirstDownload, ADatabaseThatCannotBeOpenedEndsTheWait)
{
    FakeService http;
    test::FakeTimerSource timers;
    // The path lambda returns an empty path, so the database cannot be opened and start throws.
    AppDb db([] { return QString(); });
    Store store(db);
    Api api(http.baseUrl());
    SyncEngine engine(api, db, store, timers);
    EXPECT_ANY_THROW(await(engine.start()));
    // Even a start that throws leaves downloading false.
    EXPECT_FALSE(engine.downloading());
    engine.dispose();
}

TEST_F(ScriptedTest, FailedFirstDownloadIsReportedAndTriedAgainAtTheNextStart)
{
    http.on("GET", "/sync/pull", FakeAnswer::text(502, "bad gateway"));
    await(app.engine.start());
    EXPECT_FALSE(await(app.db.getMeta(QStringLiteral("bootstrapped"))));
    // The failed full download leaves bootstrapped unset and reports the HTTP status and body.
    EXPECT_EQ(app.engine.state().lastError, QStringLiteral("ApiException(502): bad gateway"));

    app.engine.dispose();
    Json tasks = Json::array();
    tasks.push_back(serverTask(QStringLiteral("existing"), QStringLiteral("from the account"),
                               QStringLiteral("2026-03-01T00:00:00Z")));
    http.on("GET", "/sync/pull", FakeAnswer::json(pullAnswer(tasks)));
    await(app.engine.start());
    EXPECT_EQ(await(app.db.getMeta(QStringLiteral("bootstrapped"))), QStringLiteral("1"));
    ASSERT_TRUE(app.task(QStringLiteral("existing")));
    // The first start made two pulls, its failed full download and its own pull, so index 2 is the
    // second start's full download.
    EXPECT_FALSE(http.requestsTo("GET", "/sync/pull")[2].hasQuery) << "the full download has no cursor";
}

TEST_F(ScriptedTest, DisposeThenStartRunsEverythingAgainWithOneStream)
{
    auto stream = http.streamOn("/sync/events");
    await(app.engine.start());
    // The event loop has connected once before dispose.
    ASSERT_TRUE(waitUntil([&] { return stream->connections() == 1; }));
    app.engine.dispose();
    EXPECT_FALSE(app.engine.started());
    EXPECT_FALSE(app.engine.streaming());
    // Dispose stops every timer, so advancing time afterwards cannot trigger a reconnect.
    EXPECT_EQ(timers.activeCount(), 0) << "no timer survives dispose";
    timers.advance(10000);
    EXPECT_EQ(stream->connections(), 1) << "a stopped loop does not reconnect";

    // Two starts in a row must still run only one event loop; the silence check below shows which
    // loop reads the connection.
    await(app.engine.start());
    await(app.engine.start());
    ASSERT_TRUE(waitUntil([&] { return stream->connections() == 2; }));
    // The loop reads its connection: a chunk it receives restarts the silence count from a moment of its own. A
    // second loop begun by the second start would have asked for its connection long before that round trip.
    timers.advance(1);
    const std::int64_t silenceEnds = timers.nowMs() + EventStream::kSilenceMs;
    stream->push(": still here\n\n");
    ASSERT_TRUE(waitUntil([&] { return timers.hasDueAt(silenceEnds); }));
    EXPECT_EQ(stream->connections(), 2);
    EXPECT_TRUE(app.engine.streaming());
    EXPECT_GE(timers.activeCount(), 3) << "the three periodic timers run again";
}

TEST_F(ScriptedTest, ARefusedSessionIsToldWithoutSigningOutAndClearedOnceTheServerTakesItAgain)
{
    // The service forgot the session (a restart): every call that carries it is refused.
    const FakeAnswer refused = FakeAnswer::json(Json{{"detail", "unauthorised"}}, 401);
    // The server answers 401 on every route that carries the session while health still answers,
    // so the engine stays online but marks the session refused.
    http.on("POST", "/sync", refused);
    http.on("GET", "/sync/pull", refused);
    http.on("GET", "/sync/events", refused);
    await(app.store.createTask({.title = QStringLiteral("Queued")}));
    await(app.engine.start());
    EXPECT_TRUE(app.engine.state().online);
    EXPECT_TRUE(app.engine.state().sessionRefused);
    ASSERT_TRUE(app.engine.state().lastError);
    EXPECT_TRUE(app.engine.state().lastError->startsWith(QStringLiteral("ApiException(401)")));
    EXPECT_EQ(app.queued(), 1u) << "the refused change stays queued";
    // The token is left as it was.
    EXPECT_EQ(app.api.token(), QStringLiteral("tok")) << "no answer signs the user out";

    // Taken again: a push that goes through clears it.
    http.on("GET", "/sync/pull", FakeAnswer::json(pullAnswer(Json::array())));
    http.on("POST", "/sync", [](const test::FakeRequest& r) {
        Json results = Json::array();
        const Json body = Json::parse(r.body);
        for (const Json& op : body.at("ops"))
            results.push_back(Json::object({{"seq", op.at("seq")}, {"status", "ok"}, {"entity", nullptr}}));
        return FakeAnswer::json(Json::object({{"results", results}}));
    });
    // A push that succeeds clears the refused flag and drains the outbox.
    await(app.engine.push());
    EXPECT_FALSE(app.engine.state().sessionRefused);
    EXPECT_EQ(app.queued(), 0u);

    // The event stream alone can tell it too, once its refused attempt has ended.
    app.engine.dispose();
    await(app.engine.start());
    // A new start clears the flag; the event stream sets it again once its refused attempt ends.
    EXPECT_FALSE(app.engine.state().sessionRefused);
    ASSERT_TRUE(waitUntil([&] { return !http.requestsTo("GET", "/sync/events").empty(); }));
    ASSERT_TRUE(waitUntil([&] {
        // Advancing by kRefusedWaitMs on each round lets the stream's refused wait run out.
        timers.advance(EventStream::kRefusedWaitMs);
        return app.engine.state().sessionRefused;
    }));
}

TEST_F(ScriptedTest, AFailedHealthCheckKeepsItsCauseUntilTheServerIsBack)
{
    http.on("GET", "/health",
            FakeAnswer::text(502,
                             "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway"
                             "</h1></center><hr><center>nginx/1.22.1</center></body></html>",
                             "text/html"));
    await(app.engine.start());
    EXPECT_FALSE(app.engine.state().online);
    ASSERT_TRUE(app.engine.state().offlineCause);
    // The cause keeps the HTTP status of the failed health check.
    EXPECT_EQ(app.engine.state().offlineCause->status, 502);

    http.on("GET", "/health", FakeAnswer::json(Json::object()));
    timers.advance(SyncEngine::kHealthIntervalMs);
    ASSERT_TRUE(waitUntil([&] { return app.engine.state().online; }));
    // Once health answers again, online is set and the cause is cleared.
    EXPECT_FALSE(app.engine.state().offlineCause);
}

struct TwoInstallations : ::testing::Test
{
    test::FakeClock clock;
    FakeService http;
    // The fake sync service registers its routes on http, so both installations talk to the same
    // server state.
    FakeSyncService server{http};
    test::FakeTimerSource timers;
    Installation a{http.baseUrl(), timers};
    Installation b{http.baseUrl(), timers};

    // Starts both engines, waits until each holds an open event stream, then advances 600 so the
    // debounced pulls that follow connecting can run.
    void startBoth()
    {
        await(a.engine.start());
        await(b.engine.start());
        ASSERT_TRUE(waitUntil([&] { return server.openStreams() == 2; }));
        timers.advance(600);
    }
    // Whether an installation holds exactly the server's records, each at the server's version, with nothing
    // left to send.
    bool matchesServer(Installation& inst)
    {
        const auto serverTasks = server.tasks();
        const auto [local, queued] =
            await(inst.db.run([](AppDbTxn& t) { return std::pair(t.allTasks(), t.allOps().size()); }));
        if (local.size() != serverTasks.size() || queued != 0)
            return false;
        for (const Task& t : local) {
            const auto it = serverTasks.find(t.uuid.toStdString());
            // A record matches when it exists on the server, is not pending and has the server's v
            // and title; the remaining fields are compared only by expectEqualToServer.
            if (it == serverTasks.end() || t.pending || t.v != it->second.value("v", std::int64_t(0)) ||
                t.title.toStdString() != it->second.value("title", std::string()))
                return false;
        }
        return true;
    }
    // Lets announced events arrive and their debounced pulls (and, when needed, the periodic pushes) run
    // until both installations hold what the server holds. Fake time moves on only while waiting.
    void settle()
    {
        const bool converged = waitUntil(
            [&] {
                if (matchesServer(a) && matchesServer(b))
                    return true;
                // Advancing just past kDebounceMs on each round lets any waiting debounced pull
                // fire before the next check.
                timers.advance(SyncEngine::kDebounceMs + 10);
                return false;
            },
            30000);
        EXPECT_TRUE(converged) << "the installations did not converge";
    }
    // The local rows of an installation equal the server's records, field by field that sync carries.
    void expectEqualToServer(Installation& inst, const char* name)
    {
        const auto serverTasks = server.tasks();
        std::map<std::string, Task> local;
        for (const Task& t : inst.tasks())
            local.emplace(t.uuid.toStdString(), t);
        EXPECT_EQ(local.size(), serverTasks.size()) << name;
        for (const auto& [uuid, json] : serverTasks) {
            const auto it = local.find(uuid);
            ASSERT_NE(it, local.end()) << name << " lacks " << uuid;
            Task expected = Task::fromJson(json);
            if (expected.status == TaskStatus::inProgress && !expected.activeSince)
                expected.status = TaskStatus::todo;
            const Task& t = it->second;
            EXPECT_FALSE(t.pending) << name << " " << uuid;
            EXPECT_EQ(t.title, expected.title)
                << name << " " << uuid << " local updated " << t.updatedAt.toText().toStdString() << " server "
                << expected.updatedAt.toText().toStdString();
            EXPECT_EQ(t.status, expected.status) << name << " " << uuid;
            EXPECT_EQ(t.totalSeconds, expected.totalSeconds) << name << " " << uuid;
            EXPECT_EQ(t.activeSince, expected.activeSince) << name << " " << uuid;
            EXPECT_EQ(t.archivedAt, expected.archivedAt) << name << " " << uuid;
            EXPECT_EQ(t.deletedAt, expected.deletedAt) << name << " " << uuid;
            EXPECT_EQ(t.v, expected.v) << name << " " << uuid;
        }
        EXPECT_EQ(inst.queued(), 0u) << name;
    }
    void expectNoChangeAppliedTwice()
    {
        // applications counts how often each pushed change was applied, keyed by a pair whose
        // second part is the seq; a count above 1 would mean a resent change was applied again.
        for (const auto& [key, count] : server.applications())
            EXPECT_EQ(count, 1) << key.first << " seq " << key.second;
    }
};

TEST_F(TwoInstallations, ChangesTravelBetweenInstallations)
{
    startBoth();
    const Task t = await(a.store.createTask({.title = QStringLiteral("Logo")}));
    // Each step moves the clock by at least three seconds, more than the two-second window in
    // which a copy is not taken by its time alone.
    clock.advanceSeconds(3);
    await(a.store.startTimer(t));
    await(a.engine.push());
    settle();
    const auto onB = b.task(t.uuid);
    ASSERT_TRUE(onB) << "B received the task after one debounced pull";
    EXPECT_EQ(onB->status, TaskStatus::inProgress);
    EXPECT_TRUE(onB->activeSince);

    // B finishes the work: the stop reaches A, and so does a later title change.
    clock.advanceSeconds(90);
    // Whole seconds from the start that b saw until now; the stop must add this amount to the
    // server's total_seconds and to a's row.
    const double tracked = static_cast<double>(wholeSecondsBetween(*onB->activeSince, clock.now()));
    await(b.store.stopTimer(*onB));
    await(b.engine.push());
    settle();
    EXPECT_EQ(server.tasks().at(t.uuid.toStdString())["total_seconds"], tracked);
    const Task onA = *a.task(t.uuid);
    EXPECT_EQ(onA.status, TaskStatus::todo);
    EXPECT_FALSE(onA.activeSince);
    EXPECT_EQ(onA.totalSeconds, tracked);

    clock.advanceSeconds(5);
    await(b.store.updateTask(*b.task(t.uuid), {.title = QStringLiteral("Logo v2")}));
    await(b.engine.push());
    settle();
    EXPECT_EQ(a.task(t.uuid)->title, QStringLiteral("Logo v2"));
    expectEqualToServer(a, "A");
    expectEqualToServer(b, "B");
    expectNoChangeAppliedTwice();
}

TEST_F(TwoInstallations, FaultsNeverLoseOrRepeatAChange)
{
    startBoth();
    const Task t = await(a.store.createTask({.title = QStringLiteral("x")}));
    using F = FakeSyncService::PushFault;
    // Each fault fails the first push: dropAfterApplying applies the change but loses the answer,
    // error500 and garbage answer badly, and stall never answers. The following push must drain
    // the outbox without applying anything twice.
    for (F fault : {F::dropAfterApplying, F::error500, F::garbage, F::stall}) {
        server.failPushes(fault);
        clock.advanceSeconds(3);
        const Task current = a.task(t.uuid).value();
        await(a.store.updateTask(current, {.title = QStringLiteral("after fault")}));
        await(a.engine.push());
        EXPECT_GE(a.queued(), 1u) << "an unanswered change stays queued";
        EXPECT_TRUE(a.engine.state().lastError);
        // The second push succeeds, so here each armed fault hits exactly one push.
        await(a.engine.push());
        EXPECT_EQ(a.queued(), 0u);
        EXPECT_FALSE(a.engine.state().lastError);
    }
    settle();
    clock.advanceSeconds(3);
    await(b.engine.pullIncremental());

    // The event stream is cut in the middle of an event and comes back.
    server.cutStreams();
    // The wait advances time until both cut streams have reconnected.
    ASSERT_TRUE(waitUntil(
        [&] {
            timers.advance(100);
            return server.openStreams() == 2;
        },
        30000));
    clock.advanceSeconds(3);
    await(a.store.updateTask(a.task(t.uuid).value(), {.title = QStringLiteral("after reconnect")}));
    await(a.engine.push());
    settle();
    EXPECT_EQ(b.task(t.uuid)->title, QStringLiteral("after reconnect"));
    expectEqualToServer(a, "A");
    expectEqualToServer(b, "B");
    expectNoChangeAppliedTwice();
}

// Random work of both installations with faults, from several seeds: each run is a test of its own, so a
// parallel test run spreads them over the cores instead of waiting for one long run at the end.
struct TwoInstallationsSoak : TwoInstallations, ::testing::WithParamInterface<unsigned>
{
};

// Four seeds give four separate instances of the soak test.
INSTANTIATE_TEST_SUITE_P(Seeds, TwoInstallationsSoak, ::testing::Values(20261215u, 7u, 1999u, 424242u));

TEST_P(TwoInstallationsSoak, RandomWorkAndFaultsEndConsistent)
{
    // No stalls here, so a slow machine must not turn ordinary answers into time-outs.
    a.api.setTransferTimeout(10000);
    b.api.setTransferTimeout(10000);
    startBoth();
    std::mt19937 rng(GetParam());
    // pick(n) returns 0 to n-1 from the seeded generator, so each seed replays the same sequence
    // of choices.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    using F = FakeSyncService::PushFault;
    // The faults exclude stall, as the timeout note above requires.
    const F faults[] = {F::dropAfterApplying, F::error500, F::garbage};
    Installation* apps[] = {&a, &b};
    constexpr int kOperations = 500;
    for (int i = 0; i < kOperations; ++i) {
        Installation& inst = *apps[pick(2)];
        // Often within the two seconds in which a copy does not count as newer by its time alone.
        clock.advanceSeconds(pick(4));
        std::vector<Task> live;
        for (Task& t : inst.tasks())
            if (!t.deletedAt)
                live.push_back(t);
        // With no live task only a create is possible. Otherwise 0 to 2 create (three in ten), 3
        // and 4 start a timer, 5 stops one, 6 and 7 edit the title, 8 toggles archiving and 9
        // deletes.
        const int kind = live.empty() ? 0 : pick(10);
        if (kind <= 2) {
            await(inst.store.createTask({.title = QStringLiteral("task %1").arg(i)}));
        } else {
            const Task& t = live[static_cast<size_t>(pick(static_cast<int>(live.size())))];
            switch (kind) {
            case 3:
            case 4:
                await(inst.store.startTimer(t));
                break;
            case 5:
                await(inst.store.stopTimer(t));
                break;
            case 6:
            case 7:
                await(inst.store.updateTask(t, {.title = QStringLiteral("edit %1").arg(i)}));
                break;
            case 8:
                if (t.archivedAt)
                    await(inst.store.unarchiveTask(t));
                else
                    await(inst.store.archiveTask(t));
                break;
            default:
                await(inst.store.deleteTask(t));
            }
        }
        // About one step in ten arms a push fault, one in two pushes, and one in twenty waits for
        // convergence.
        if (pick(10) == 0)
            server.failPushes(faults[pick(3)]);
        if (pick(2) == 0)
            await(inst.engine.push());
        if (pick(20) == 0)
            settle();
    }

    // Quiet period: every installation sends what is left, then both hear of the last changes.
    for (int round = 0; round < 3; ++round) {
        // Each round moves the clock five seconds past the last edits, beyond the two-second
        // window, then drains both outboxes and settles.
        clock.advanceSeconds(5);
        for (Installation* inst : apps) {
            // Up to 100 pushes per installation, enough to outlast any fault armed near the end.
            for (int attempt = 0; attempt < 100 && inst->queued() > 0; ++attempt)
                await(inst->engine.push());
            ASSERT_EQ(inst->queued(), 0u) << "the outbox does not drain";
        }
        settle();
    }
    clock.advanceSeconds(5);
    for (Installation* inst : apps) {
        // A cursor far in the past makes each final pull ask for every record, so any change a
        // debounced pull missed arrives before the comparison.
        await(inst->db.setMeta(QStringLiteral("last_pull_at"), QStringLiteral("2000-01-01T00:00:00Z")));
        await(inst->engine.pullIncremental());
    }
    expectEqualToServer(a, "A");
    expectEqualToServer(b, "B");
    expectNoChangeAppliedTwice();
}

} // namespace sync_engine_test
