// The fake service is the ground every server-facing test stands on, so its stream and stop behaviour is
// checked on its own.
#include "data/api.h"
#include "support/coro.h"
#include "support/fake_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <qcoro/qcoronetworkreply.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace wb;
using wb::test::await;
using wb::test::FakeAnswer;
using wb::test::FakeService;

namespace {

QCoro::Task<QNetworkReply*> finished(QNetworkReply* reply)
{
    co_return co_await reply;
}

QCoro::Task<QByteArray> firstBytes(QNetworkReply* reply)
{
    auto device = qCoro(reply);
    auto waiting = device.waitForReadyRead(std::chrono::milliseconds(5000));
    co_await std::move(waiting);
    co_return reply->readAll();
}

TEST(FakeServiceTest, StreamDeliversPushedChunksAndEnds)
{
    FakeService service;
    Api api(service.baseUrl());
    auto stream = service.streamOn("/sync/events");
    stream->push("event: sync\n");
    stream->push("data: {\"source\":\"other\"}\n\n");
    stream->end();
    QNetworkReply* reply = api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events")));
    await(finished(reply));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/event-stream"));
    EXPECT_EQ(reply->readAll(), QByteArray("event: sync\ndata: {\"source\":\"other\"}\n\n"));
    EXPECT_EQ(stream->connections(), 1);
    EXPECT_EQ(stream->chunksSent(), 2);
    reply->deleteLater();
}

TEST(FakeServiceTest, ACutStreamIsANetworkErrorForTheClient)
{
    FakeService service;
    Api api(service.baseUrl());
    auto stream = service.streamOn("/sync/events");
    stream->push("event: sync\n\n");
    QNetworkReply* reply = api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events")));
    EXPECT_EQ(await(firstBytes(reply)), QByteArray("event: sync\n\n"));
    stream->cut();
    await(finished(reply));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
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

    QNetworkReply* open = api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events")));
    EXPECT_EQ(await(firstBytes(open)), QByteArray(": hello\n\n"));
    QNetworkReply* left = api.networkManager()->get(api.authorizedRequest(QStringLiteral("/sync/events")));
    QNetworkReply* stalled = api.networkManager()->get(api.authorizedRequest(QStringLiteral("/stalled")));
    // Let both requests reach the server, then the client leaves one of them.
    while (service->requestCount() < 3)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    left->abort();

    const auto started = std::chrono::steady_clock::now();
    service.reset();
    // Generous: the point is that stopping does not wait for the open stream or the stalled request.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    await(finished(open));
    await(finished(stalled));
    EXPECT_NE(open->error(), QNetworkReply::NoError);
    EXPECT_NE(stalled->error(), QNetworkReply::NoError);
    for (QNetworkReply* r : {open, left, stalled})
        r->deleteLater();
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

} // namespace
