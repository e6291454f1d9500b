#include "data/event_stream.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace wb;
using wb::test::FakeAnswer;
using wb::test::FakeService;

namespace event_stream_test {

using Events = std::vector<std::pair<QString, QString>>;

struct StreamRun
{
    Events events;
    int connected = 0;
    bool finished = false;
    std::exception_ptr error;
};

QCoro::Task<> runListen(EventStream& s, StreamRun& run, QUrl url, std::optional<QString> token)
{
    try {
        auto listening = s.listen([&run](const QString& n, const QString& d) { run.events.emplace_back(n, d); },
                                  [&run] { ++run.connected; }, token, url);
        co_await listening;
    } catch (...) {
        run.error = std::current_exception();
    }
    run.finished = true;
}

TEST(LineSplitter, EveryLineEndingAndSplitChunks)
{
    LineSplitter s;
    s.feed("a\nb\r\nc\rd\r");
    EXPECT_EQ(s.next(false), QByteArray("a"));
    EXPECT_EQ(s.next(false), QByteArray("b"));
    EXPECT_EQ(s.next(false), QByteArray("c"));
    EXPECT_EQ(s.next(false), std::nullopt) << "a CR at the end waits for a possible LF";
    s.feed("\nrest");
    EXPECT_EQ(s.next(false), QByteArray("d")) << "CR LF split over two chunks is one line end";
    EXPECT_EQ(s.next(false), std::nullopt);
    EXPECT_EQ(s.next(true), std::nullopt) << "text without a line end is not a line";
}

TEST(EventStreamLines, TheServiceOwnRules)
{
    FakeService http;
    auto stream = http.streamOn("/sync/events");
    QNetworkAccessManager nam;
    test::FakeTimerSource timers;
    EventStream s(nam, timers);
    StreamRun run;
    auto task = runListen(s, run, QUrl(http.baseUrl() + QStringLiteral("/sync/events")), QStringLiteral("tok"));

    stream->push("event: sync\ndata: {\"source\": \"abc\"}\n\n");
    stream->push("data: {\"a\":\ndata:   1}\n\n");     // joined without a line feed, leading blanks dropped
    stream->push("data:    \n\n");                     // blanks only: empty data, still delivered
    stream->push("\n");                                // no field at all
    stream->push(": comment\nid: 7\nretry: 10\n\n");   // ignored fields
    stream->push("event:   spaced  \r\ndata:x\r\r\n"); // CRLF and lone CR
    stream->push("event: sync\ndata: {\"lost\":1}\n"); // not completed before the end
    stream->end();
    ASSERT_TRUE(test::waitUntil([&] { return run.finished; }));
    EXPECT_FALSE(run.error);
    EXPECT_EQ(run.connected, 1);
    const Events expected = {
        {QStringLiteral("sync"), QStringLiteral("{\"source\": \"abc\"}")},
        {QStringLiteral("message"), QStringLiteral("{\"a\":1}")},
        {QStringLiteral("message"), QString()},
        {QStringLiteral("message"), QString()},
        {QStringLiteral("message"), QString()},
        {QStringLiteral("spaced"), QStringLiteral("x")},
    };
    EXPECT_EQ(run.events, expected);
    EXPECT_FALSE(s.hasClient());

    const auto req = http.requestsTo("GET", "/sync/events");
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(req[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(req[0].header("Authorization"), "Bearer tok");
}

TEST(EventStreamLines, RefusedConnectionWaitsFiveSecondsWithoutConnecting)
{
    FakeService http;
    http.on("GET", "/sync/events", FakeAnswer::text(401, "no"));
    QNetworkAccessManager nam;
    test::FakeTimerSource timers;
    EventStream s(nam, timers);
    StreamRun run;
    auto task = runListen(s, run, QUrl(http.baseUrl() + QStringLiteral("/sync/events")), QString());
    ASSERT_TRUE(test::waitUntil([&] { return timers.hasDueAt(timers.nowMs() + EventStream::kRefusedWaitMs); }))
        << "waiting after the refusal";
    timers.advance(4999);
    EXPECT_FALSE(run.finished);
    timers.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return run.finished; }));
    EXPECT_EQ(run.connected, 0);
    EXPECT_FALSE(run.error);
    EXPECT_FALSE(http.lastRequest()->hasHeader("Authorization")) << "an empty token sends no header";
}

TEST(EventStreamLines, CloseDuringTheWaitAndMidStream)
{
    FakeService http;
    http.on("GET", "/refused", FakeAnswer::text(503, "later"));
    auto stream = http.streamOn("/open");
    QNetworkAccessManager nam;
    test::FakeTimerSource timers;
    {
        EventStream s(nam, timers);
        StreamRun run;
        auto task = runListen(s, run, QUrl(http.baseUrl() + QStringLiteral("/refused")), std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return timers.hasDueAt(timers.nowMs() + EventStream::kRefusedWaitMs); }));
        s.close();
        timers.advance(5000);
        ASSERT_TRUE(test::waitUntil([&] { return run.finished; }));
        EXPECT_FALSE(run.error);
    }
    {
        EventStream s(nam, timers);
        StreamRun run;
        auto task = runListen(s, run, QUrl(http.baseUrl() + QStringLiteral("/open")), std::nullopt);
        stream->push("data: one\n\n");
        ASSERT_TRUE(test::waitUntil([&] { return run.events.size() == 1; }));
        s.close();
        s.close();
        ASSERT_TRUE(test::waitUntil([&] { return run.finished; }));
        EXPECT_FALSE(run.error) << "a closed stream ends normally";
        EXPECT_FALSE(s.hasClient());
    }
}

TEST(EventStreamLines, ASilentConnectionEndsAsAFailureAfterFortyFiveSeconds)
{
    FakeService http;
    auto stream = http.streamOn("/sync/events");
    QNetworkAccessManager nam;
    test::FakeTimerSource timers;
    EventStream s(nam, timers);
    StreamRun run;
    auto task = runListen(s, run, QUrl(http.baseUrl() + QStringLiteral("/sync/events")), QStringLiteral("tok"));
    // Two minutes of keep-alives every 15 seconds keep the connection.
    for (int i = 0; i < 8; ++i) {
        const int before = stream->chunksSent();
        stream->push(i == 0 ? "data: first\n\n" : ": keep-alive\n");
        ASSERT_TRUE(test::waitUntil([&] { return stream->chunksSent() > before; }));
        // The chunk has left the server; the silence counts from its arrival. The first one is waited for by its
        // event: the silence counted from the request at this same moment already, so its end tells nothing yet.
        if (i == 0) {
            ASSERT_TRUE(test::waitUntil([&] { return run.events.size() == 1; }));
        }
        ASSERT_TRUE(test::waitUntil([&] { return timers.hasDueAt(timers.nowMs() + EventStream::kSilenceMs); }));
        timers.advance(15000);
        ASSERT_FALSE(run.finished) << "after keep-alive " << i;
    }
    EXPECT_EQ(run.connected, 1);
    ASSERT_EQ(run.events.size(), 1u);

    // Then nothing, with the socket left open.
    timers.advance(EventStream::kSilenceMs - 15000 - 1);
    ASSERT_TRUE(timers.hasDueAt(timers.nowMs() + 1)) << "the silence count runs on and has not ended the connection";
    EXPECT_FALSE(run.finished);
    timers.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return run.finished; }));
    ASSERT_TRUE(run.error) << "silence is a failure, so the connection is made again";
    try {
        std::rethrow_exception(run.error);
    } catch (const EventStreamError& e) {
        EXPECT_NE(std::string(e.what()).find("silent"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(s.hasClient());
    EXPECT_EQ(timers.activeCount(), 0) << "no timer outlives the connection";
}

TEST(EventStreamLines, AServerThatNeverAnswersCountsAsSilentToo)
{
    // Takes the connection and never sends a status line.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection())
            held.push_back(socket);
    });
    QNetworkAccessManager nam;
    test::FakeTimerSource timers;
    EventStream s(nam, timers);
    StreamRun run;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/sync/events").arg(server.serverPort()));
    auto task = runListen(s, run, url, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !held.empty(); }));
    timers.advance(EventStream::kSilenceMs - 1);
    ASSERT_TRUE(timers.hasDueAt(timers.nowMs() + 1)) << "the silence count runs on and has not ended the connection";
    EXPECT_FALSE(run.finished);
    timers.advance(1);
    ASSERT_TRUE(test::waitUntil([&] { return run.finished; }));
    EXPECT_TRUE(run.error);
    EXPECT_EQ(run.connected, 0);
}

TEST(EventStreamLines, CutConnectionAndBadBytesFail)
{
    // Real time is only a bound here: the waits end as soon as their condition holds.
    constexpr int generousMs = 30000;
    FakeService http;
    QNetworkAccessManager nam;
    test::FakeTimerSource timers;
    // Each block has a path and a stream of its own, so a request left over from an earlier block cannot take
    // its items.
    {
        auto stream = http.streamOn("/cut");
        EventStream s(nam, timers);
        StreamRun run;
        auto task = runListen(s, run, QUrl(http.baseUrl() + QStringLiteral("/cut")), std::nullopt);
        stream->push("data: whole line\n");
        stream->push("data: half");
        // Cut only once the client has read the head and both chunks are on their way.
        ASSERT_TRUE(test::waitUntil([&] { return run.connected == 1 && stream->chunksSent() == 2; }, generousMs));
        stream->cut();
        ASSERT_TRUE(test::waitUntil([&] { return run.finished; }, generousMs));
        // Qt sometimes ends a chunked reply cut mid-body without an error; an ended stream and a failed one are
        // both connected again, so what counts is that the unfinished event is not delivered. (Qt may also send
        // the GET once more on its own; that request waits on this block's path, where nothing more comes.)
        EXPECT_TRUE(run.events.empty());
        EXPECT_FALSE(s.hasClient());
    }
    {
        auto stream = http.streamOn("/bad");
        EventStream s(nam, timers);
        StreamRun run;
        auto task = runListen(s, run, QUrl(http.baseUrl() + QStringLiteral("/bad")), std::nullopt);
        stream->push("data: \xff\xfe\n\n");
        ASSERT_TRUE(test::waitUntil([&] { return run.finished; }, generousMs));
        EXPECT_TRUE(run.error) << "invalid UTF-8 is a failure";
        EXPECT_TRUE(run.events.empty());
        EXPECT_FALSE(s.hasClient());
    }
    {
        EventStream s(nam, timers);
        StreamRun run;
        auto task = runListen(s, run, QUrl(QStringLiteral("http://127.0.0.1:1/sync/events")), std::nullopt);
        ASSERT_TRUE(test::waitUntil([&] { return run.finished; }, generousMs));
        EXPECT_TRUE(run.error) << "no connection is a failure";
    }
}

} // namespace event_stream_test
