// The fake service is the ground every server-facing test stands on, so its stream and stop behaviour is
// checked on its own.
#include "data/api.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeService;
using wb::test::FakeStream;

namespace fake_service_test {

// Real time is only a bound here: the waits end as soon as their condition holds.
constexpr int kGenerousMs = 30000;

bool finishes(QNetworkReply* reply)
{
    return test::waitUntil([reply] { return reply->isFinished(); }, kGenerousMs);
}

// What the reply has once at least `size` bytes arrived (or it finished).
QByteArray readAtLeast(QNetworkReply* reply, qsizetype size)
{
    QByteArray got;
    test::waitUntil(
        [&] {
            got += reply->readAll();
            return got.size() >= size || reply->isFinished();
        },
        kGenerousMs);
    return got;
}

// Everything the server sends for one GET on a plain socket, up to its closing the connection (empty when it
// does not close). `midway` runs once `until` has arrived.
QByteArray rawExchange(int port, const QByteArray& target, const QByteArray& until, const std::function<void()>& midway)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray got;
    bool reached = false;
    const bool closed = test::waitUntil(
        [&] {
            got += socket.readAll();
            if (!reached && got.contains(until)) {
                reached = true;
                midway();
            }
            return reached && socket.state() == QAbstractSocket::UnconnectedState;
        },
        kGenerousMs);
    got += socket.readAll();
    return closed ? got : QByteArray();
}

TEST(FakeServiceTest, StreamDeliversPushedChunksAndEnds)
{
    FakeService service;
    Api api(service.baseUrl());
    auto stream = service.streamOn("/sync/events");
    stream->push("event: sync\n");
    stream->push("data: {\"source\":\"other\"}\n\n");
    stream->end();
    std::unique_ptr<QNetworkReply> reply(
        api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events"))));
    ASSERT_TRUE(finishes(reply.get()));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/event-stream"));
    EXPECT_EQ(reply->readAll(), QByteArray("event: sync\ndata: {\"source\":\"other\"}\n\n"));
    EXPECT_EQ(stream->connections(), 1);
    EXPECT_EQ(stream->chunksSent(), 2);
}

// On the wire, because Qt does not always tell the two apart: an end closes the chunked body with its last
// chunk, a cut leaves it unfinished.
TEST(FakeServiceTest, EndFinishesTheChunkedBodyAndCutLeavesItUnfinished)
{
    struct Case
    {
        const char* name;
        void (FakeStream::*finish)();
        bool lastChunk;
    };
    for (const Case& c : {Case{"end", &FakeStream::end, true}, Case{"cut", &FakeStream::cut, false}}) {
        SCOPED_TRACE(c.name);
        FakeService service;
        auto stream = service.streamOn("/raw");
        stream->push("data: one\n\n");
        const QByteArray wire =
            rawExchange(service.port(), "/api/raw", "data: one\n\n\r\n", [&] { ((*stream).*c.finish)(); });
        ASSERT_TRUE(wire.startsWith("HTTP/1.1 200")) << wire.toStdString();
        EXPECT_TRUE(wire.contains("\r\n\r\nb\r\ndata: one\n\n\r\n")) << wire.toStdString();
        EXPECT_EQ(wire.endsWith("\r\n0\r\n\r\n"), c.lastChunk) << wire.toStdString();
        EXPECT_EQ(stream->connections(), 1);
    }
}

TEST(FakeServiceTest, ACutStreamEndsTheClientsReplyWithNothingMore)
{
    FakeService service;
    Api api(service.baseUrl());
    auto stream = service.streamOn("/sync/events");
    stream->push("event: sync\n\n");
    std::unique_ptr<QNetworkReply> reply(
        api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events"))));
    // Cut only after the client has read the head and the event.
    ASSERT_EQ(readAtLeast(reply.get(), 13), QByteArray("event: sync\n\n"));
    stream->cut();
    ASSERT_TRUE(finishes(reply.get()));
    // Qt sometimes ends a chunked reply cut mid-body without an error, and sometimes sends the GET once more on a
    // connection of its own; so what is certain is the end, with nothing after the cut.
    EXPECT_EQ(reply->readAll(), QByteArray());
    EXPECT_EQ(stream->chunksSent(), 1);
}

TEST(FakeServiceTest, AConnectionWhoseClientLeftTakesNothing)
{
    FakeService service;
    Api api(service.baseUrl());
    auto stream = service.streamOn("/sync/events");
    stream->push(": hello\n\n");
    std::unique_ptr<QNetworkReply> left(
        api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events"))));
    ASSERT_EQ(readAtLeast(left.get(), 9), QByteArray(": hello\n\n"));
    left->abort();
    // Writing to a connection whose client left succeeds at first, so a connection the server kept would take
    // the next item and lose it.
    ASSERT_TRUE(test::waitUntil([&] { return stream->openConnections() == 0; }, kGenerousMs))
        << "the server let go of the connection";
    stream->push("data: for the next\n\n");

    std::unique_ptr<QNetworkReply> next(
        api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events"))));
    EXPECT_EQ(readAtLeast(next.get(), 20), QByteArray("data: for the next\n\n"));
    EXPECT_EQ(stream->connections(), 2);
    // Counted once the write returned, which may be a moment after the client has the bytes.
    EXPECT_TRUE(test::waitUntil([&] { return stream->chunksSent() == 2; }, kGenerousMs)) << stream->chunksSent();
}

TEST(FakeServiceTest, StopsPromptlyWhileAStreamOrAStalledRequestIsOpen)
{
    auto service = std::make_unique<FakeService>();
    Api api(service->baseUrl());
    auto stream = service->streamOn("/sync/events");
    stream->push(": hello\n\n");
    FakeAnswer stall;
    stall.stall = true;
    service->on("GET", "/stalled", stall);

    std::unique_ptr<QNetworkReply> open(
        api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events"))));
    ASSERT_EQ(readAtLeast(open.get(), 9), QByteArray(": hello\n\n"));
    std::unique_ptr<QNetworkReply> left(
        api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events"))));
    std::unique_ptr<QNetworkReply> stalled(
        api.networkManager()->get(api.authorizedRequest(QStringLiteral("/stalled"))));
    // Let both requests reach the server, then the client leaves one of them.
    ASSERT_TRUE(test::waitUntil([&] { return service->requestCount() == 3; }, kGenerousMs));
    left->abort();

    const auto started = std::chrono::steady_clock::now();
    service.reset();
    // Generous: the point is that stopping does not wait for the open stream or the stalled request.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    ASSERT_TRUE(finishes(open.get()));
    ASSERT_TRUE(finishes(stalled.get()));
    // Qt sometimes ends a chunked reply cut mid-body without an error, so the end is what is certain.
    EXPECT_EQ(open->readAll(), QByteArray());
    EXPECT_NE(stalled->error(), QNetworkReply::NoError) << "the stalled request ends without its answer";
}

TEST(FakeServiceTest, RecordsRawPathsAndServesOnlyUnderApi)
{
    FakeService service;
    Api api(service.baseUrl());
    service.on("GET", "/a%2Fb", FakeAnswer::json(Json::object({{"hit", true}})));
    EXPECT_EQ(await(api.call(QStringLiteral("GET"), QStringLiteral("/a%2Fb"))), Json::object({{"hit", true}}));

    Api outside(service.baseUrl().chopped(4)); // the same host without "/api"
    try {
        await(outside.call(QStringLiteral("GET"), QStringLiteral("/a%2Fb")));
        FAIL() << "served outside /api";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status, 404);
    }
    const auto all = service.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].path, "/a%2Fb");
    EXPECT_EQ(all[0].target, "/api/a%2Fb");
    EXPECT_EQ(all[1].path, "/a%2Fb");
    EXPECT_EQ(all[1].target, "/a%2Fb");
    EXPECT_EQ(service.requestsTo("GET", "/a%2Fb").size(), 2u);
}

TEST(FakeServiceTest, HandlersSeeTheRequestAndCanKeepState)
{
    FakeService service;
    Api api(service.baseUrl());
    int calls = 0;
    service.on("POST", "/count", [&calls](const test::FakeRequest& r) {
        ++calls;
        return FakeAnswer::json(Json::object({{"n", calls}, {"echo", Json::parse(r.body)}}));
    });
    auto first = await(api.call(QStringLiteral("POST"), QStringLiteral("/count"), {.body = Json::object({{"x", 1}})}));
    auto second = await(api.call(QStringLiteral("POST"), QStringLiteral("/count"), {.body = Json::object({{"x", 2}})}));
    EXPECT_EQ(*first, Json::parse(R"({"n":1,"echo":{"x":1}})"));
    EXPECT_EQ(*second, Json::parse(R"({"n":2,"echo":{"x":2}})"));
}

} // namespace fake_service_test
