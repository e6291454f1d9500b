/*
 * Tests EventStream's safety limits against a fake streaming endpoint. listenInto runs one listen
 * call and records its events, connection count, end and any exception into a LimitRun, which the
 * tests poll with waitUntil. The cases cover three things: a connection reported on headers alone,
 * oversized lines or events failing the connection, and a token with a line break refused before
 * any request is made.
 */
#include "data/event_stream.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/fake_timers.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

#include <string>

using namespace wb;
using wb::test::FakeService;
using wb::test::waitUntil;

namespace event_stream_limits_test {

struct LimitRun
{
    std::vector<std::pair<QString, QString>> events;
    int connected = 0;
    bool finished = false;
    std::exception_ptr error;
};

// The url and token are taken by value so the coroutine frame owns them, but s and run must
// outlive the returned task.
QCoro::Task<> listenInto(EventStream& s, LimitRun& run, QUrl url, std::optional<QString> token)
{
    try {
        auto listening = s.listen([&run](const QString& n, const QString& d) { run.events.emplace_back(n, d); },
                                  [&run] { ++run.connected; }, std::move(token), std::move(url));
        co_await listening;
    } catch (...) {
        run.error = std::current_exception();
    }
    // This is set after the catch, so it becomes true both on a normal end and on failure, which
    // is what the tests wait on.
    run.finished = true;
}

// Returns the stored exception's message, or an empty string when no error was stored.
std::string errorOf(const LimitRun& run)
{
    try {
        if (run.error)
            std::rethrow_exception(run.error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

struct StreamLimits : ::testing::Test
{
    FakeService http;
    // This is registered in the member initialiser, before url is built and before any test starts
    // listening.
    std::shared_ptr<test::FakeStream> stream = http.streamOn("/sync/events");
    QNetworkAccessManager nam;
    test::FakeTimerSource timers;
    EventStream events{nam, timers};
    LimitRun run;
    QUrl url{http.baseUrl() + QStringLiteral("/sync/events")};

    // Closing in the destructor body runs before any member is destroyed, so the listening task is
    // stopped while nam and timers still exist.
    ~StreamLimits() override { events.close(); }
};

TEST_F(StreamLimits, AQuietStreamIsConnectedAsSoonAsItsHeadersArrive)
{
    auto task = listenInto(events, run, url, QStringLiteral("tok"));
    // Not a byte of body: the catch-up pull after a reconnect must not wait for the first event.
    ASSERT_TRUE(waitUntil([&] { return run.connected == 1; }, 30000));
    EXPECT_FALSE(run.finished);
    EXPECT_TRUE(run.events.empty());

    stream->push("event: sync\ndata: {}\n\n");
    ASSERT_TRUE(waitUntil([&] { return run.events.size() == 1; }, 30000));
    EXPECT_EQ(run.connected, 1);
    events.close();
    ASSERT_TRUE(waitUntil([&] { return run.finished; }, 30000));
    EXPECT_FALSE(run.error);
}

TEST_F(StreamLimits, OverLongLinesAndEventsEndTheConnectionAsAFailure)
{
    const qsizetype limit = EventStream::kMaxLineBytes;
    // Worked case: "data: " is 6 bytes, so 6 plus (limit - 6) is exactly the limit, and adding "y"
    // makes the next case one byte over.
    const std::string under(static_cast<size_t>(limit) - 6, 'x'); // "data: " + this is exactly the limit
    const struct
    {
        const char* name;
        std::vector<std::string> chunks;
        bool fails;
    } cases[] = {
        {"a line at the limit", {"data: " + under + "\n\n"}, false},
        {"a line one byte beyond", {"data: " + under + "y\n\n"}, true},
        {"a line without an end, in pieces", {std::string(600 * 1024, 'z'), std::string(600 * 1024, 'z')}, true},
        {"an event of many lines beyond the limit",
         {std::string("event: sync\n") +
          [] {
              // This builds twenty data lines of 60 KiB each, about 1.2 million bytes in one
              // event, before any blank line ends it.
              std::string lines;
              for (int i = 0; i < 20; ++i)
                  lines += "data: " + std::string(60 * 1024, 'd') + "\n";
              return lines;
          }()},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server and reader, so a connection failed by one case cannot
        // affect the next; only nam and timers are shared.
        FakeService server;
        auto feed = server.streamOn("/sync/events");
        EventStream reader(nam, timers);
        LimitRun result;
        auto task = listenInto(reader, result, QUrl(server.baseUrl() + QStringLiteral("/sync/events")), std::nullopt);
        for (const std::string& chunk : c.chunks)
            feed->push(chunk);
        if (c.fails) {
            ASSERT_TRUE(waitUntil([&] { return result.finished; }, 30000));
            EXPECT_TRUE(result.error);
            EXPECT_NE(errorOf(result).find("than the limit"), std::string::npos) << errorOf(result);
            // After a failure the reader must hold no client, and no partial event may have been
            // delivered.
            EXPECT_FALSE(reader.hasClient());
            EXPECT_TRUE(result.events.empty());
        } else {
            ASSERT_TRUE(waitUntil([&] { return result.events.size() == 1; }, 30000));
            // The delivered data must equal under in length, so the "data: " prefix is stripped
            // and nothing is cut at the limit.
            EXPECT_EQ(result.events[0].second.size(), under.size());
            EXPECT_FALSE(result.finished);
            reader.close();
            ASSERT_TRUE(waitUntil([&] { return result.finished; }, 30000));
        }
    }
}

TEST_F(StreamLimits, ATokenWithALineBreakIsRefusedUnsent)
{
    // The CR LF inside the token must end the listen with an error, with no connection reported
    // and no request reaching the fake service.
    auto task = listenInto(events, run, url, QStringLiteral("tok\r\nX-Evil: 1"));
    ASSERT_TRUE(waitUntil([&] { return run.finished; }, 30000));
    EXPECT_TRUE(run.error);
    EXPECT_EQ(run.connected, 0);
    EXPECT_EQ(http.requestCount(), 0u);
}

} // namespace event_stream_limits_test
