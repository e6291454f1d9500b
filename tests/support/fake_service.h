#pragma once

#include "models/json.h"

#include <QString>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wb::test {

// One request as the fake service received it, byte for byte.
struct FakeRequest
{
    std::string method;
    // The raw request target, e.g. "/api/public/report/a%2Fb?from=2024-01-01".
    std::string target;
    // The raw (still percent-encoded) path below "/api", e.g. "/public/report/a%2Fb"; the whole raw path for
    // requests outside "/api".
    std::string path;
    // The raw query text after "?", empty when there is none.
    std::string query;
    bool hasQuery = false;
    httplib::Headers headers;
    std::string body;
    // The raw segments a pattern route matched, by the name between its angle brackets ("<id>" gives "id").
    std::map<std::string, std::string> params;

    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    // The first value of a header (names compare without case), empty when absent.
    std::string header(const std::string& name) const;
    // A matched segment of a pattern route, empty when the route has none of that name.
    std::string param(const std::string& name) const;
};

// A text/event-stream body fed by the test. Items are taken by whichever connection of the stream is open; a
// client that connects again continues with the items that have not been sent yet. A connection whose client
// has left ends promptly and takes nothing. A test block that wants connections of its own asks for a stream of
// its own (FakeService::streamOn again, best on a path of its own): a request still on its way from an earlier
// block then cannot take the block's items. Thread-safe.
class FakeStream
{
public:
    void push(std::string chunk);
    // Finishes the current connection's body properly.
    void end();
    // Drops the current connection without finishing the body. Cut only once the client has read what it is
    // meant to read (at least the answer's head): Qt silently sends a GET again when its connection closed before
    // it read the status line, and at times even after a cut mid-body, so the stream may see one more
    // connection, which takes whatever is pushed next.
    void cut();

    // How many connections have opened this stream so far.
    int connections() const;
    // How many of them the server still holds; one whose client left is let go of promptly.
    int openConnections() const;
    // How many pushed chunks have been written to a connection.
    int chunksSent() const;

private:
    friend class FakeService;
    enum class Kind
    {
        Chunk,
        End,
        Cut
    };
    struct Item
    {
        Kind kind;
        std::string data;
    };
    void add(Item item);
    // Waits a little for the next item; none when nothing arrived meanwhile.
    std::optional<Item> next(std::chrono::milliseconds wait);
    // Puts back an item a connection took but could not send, for the next connection.
    void putBack(Item item);
    void connected();
    void released();
    void sent();

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Item> m_items;
    int m_connections = 0;
    int m_open = 0;
    int m_sent = 0;
};

struct FakeAnswer;

// The certificate (PEM, the server's first, then any intermediates) and private key files the service serves
// TLS with.
struct FakeTls
{
    std::string certificateFile;
    std::string keyFile;
};
// A file of the committed TLS fixtures (tests/support/tls): "authority.pem" the test authority; "loopback.pem"
// (it issued it for 127.0.0.1 and localhost), "expired.pem" (the same, expired), "other_host.pem" (issued for
// "other.example"), "self_signed.pem"; all over the one key "server.key".
std::string tlsFixture(const std::string& name);

// Holds scripted answers back until the test opens it (FakeGate::hold), so a test can act while a request is still
// on its way. Opened by its destructor too, and let go of by the service when it stops or becomes unreachable (the
// request then gets no answer), so a test that fails early never hangs and no request waits on what the test left
// behind. The answers keep what they wait on alive on their own. Thread-safe.
class FakeGate
{
public:
    struct State;

    FakeGate();
    ~FakeGate();
    FakeGate(const FakeGate&) = delete;
    FakeGate& operator=(const FakeGate&) = delete;

    // `answer`, sent once the gate is open.
    FakeAnswer hold(FakeAnswer answer) const;
    void open();
    // How many held answers have reached the gate so far, and how many of them have gone through it.
    int arrived() const;
    int passed() const;

private:
    std::shared_ptr<State> m_state;
};

// Whether the request's "Authorization" carries a bearer token this service takes: one `check` approves, or
// without a check, the one fixed token.
bool bearerAccepted(const FakeRequest& r, const std::string& token,
                    const std::function<bool(const std::string&)>& check);

// The decoded parameters of a raw query ("+" reads as a blank); the first of a repeated key counts.
std::map<std::string, std::string> queryParams(const std::string& query);

// What the fake service answers to one request.
struct FakeAnswer
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    // Waits this long before answering (cut short when the service stops).
    std::chrono::milliseconds delay{0};
    // Never answers; the request hangs until the client gives up or the service stops.
    bool stall = false;
    // Declares the full body's Content-Length, sends only this many bytes of it and closes the connection.
    std::optional<std::size_t> dropAfter;
    // Streams this chunk by chunk (chunked transfer) instead of `body`.
    std::shared_ptr<FakeStream> stream;
    // Waits until this gate opens before answering (see FakeGate).
    std::shared_ptr<FakeGate::State> gate;

    static FakeAnswer json(const Json& value, int status = 200);
    static FakeAnswer text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8");
    static FakeAnswer empty(int status = 204);
    // A cut connection, which is not an unreachable server (FakeService::setUnreachable): the head of `value`'s
    // answer arrives, declaring the body's length, and the connection closes before the first byte of the body.
    // Qt at times finishes such a reply without an error, with an empty body; the client has to tell it from an
    // empty answer by the declared length.
    static FakeAnswer cut(const Json& value, int status = 200);
};

// An HTTP server on 127.0.0.1 at a free port, in its own thread, serving under "/api". Answers are scripted per
// method and raw path (below "/api"), or per method and path pattern, either as a fixed answer or as a handler
// function, so a test can grow it into a stateful stand-in of the service; anything unscripted gets 404. Every
// request is recorded. It can also be made unreachable: nothing listens on its port then, so every connection is
// refused, while the port stays reserved for it.
// Started by the constructor, stopped by stop() or the destructor.
class FakeService
{
public:
    using Handler = std::function<FakeAnswer(const FakeRequest&)>;

    FakeService();
    // Serves HTTPS with the given certificate instead of plain HTTP (when given), on `port` (0: a free one).
    explicit FakeService(std::optional<FakeTls> tls, int port = 0);
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>/api", or "https://..." with TLS.
    QString baseUrl() const;

    void on(const std::string& method, const std::string& path, FakeAnswer answer);
    void on(const std::string& method, const std::string& path, Handler handler);
    // Serves every raw path of the pattern's shape, e.g. "/report-links/<id>/regenerate-password": a segment
    // "<name>" matches any one non-empty segment, which the handler reads with FakeRequest::param. Exact routes
    // win over patterns; among patterns the earliest added wins, and adding the same pattern again replaces it.
    void onPattern(const std::string& method, const std::string& pattern, Handler handler);
    // Answers requests that no route matches (instead of 404).
    void setFallback(Handler handler);
    // Every answer but an event stream waits this much longer, as from a slow server (0: no more).
    void setExtraDelay(std::chrono::milliseconds delay);
    // An event stream on GET `path`; returns the stream the test feeds. Calling it again gives the route a
    // fresh stream; connections still open on the earlier one keep it and never see the new one's items.
    std::shared_ptr<FakeStream> streamOn(const std::string& path);

    std::vector<FakeRequest> requests() const;
    std::vector<FakeRequest> requestsTo(const std::string& method, const std::string& path) const;
    std::size_t requestCount() const;
    std::optional<FakeRequest> lastRequest() const;
    void clearRequests();

    // While set, nothing listens on the port: every connection is refused, as by a server that is down (the
    // client sees status 0), and requests still on their way lose their connection. Cleared, the service listens
    // on the same port again.
    void setUnreachable(bool unreachable);
    bool unreachable() const;

    void stop();

private:
    // Starts a server listening on `port` (0: a free one) in its own thread.
    void listen(int port);
    // Stops the server and waits for its thread.
    void shutDown();
    void handle(const httplib::Request& req, httplib::Response& res);
    // Writes the stream's next chunk to one connection; false ends the connection without finishing the body.
    bool sendNext(FakeStream& stream, httplib::DataSink& sink);
    // Waits for the delay, or until the service stops or becomes unreachable; false when it became unreachable.
    bool waitFor(std::chrono::milliseconds delay, bool untilStopped);
    // Waits until the gate opens; false when the service stopped or became unreachable first.
    bool waitAt(const std::shared_ptr<FakeGate::State>& gate);
    // Whether the service answers no more: stopping, or unreachable.
    bool goneLocked() const { return m_stopping || m_refusing; }

    std::optional<FakeTls> m_tls;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    // While unreachable: a socket bound to the port that does not listen, so the port stays the service's own.
    int m_placeholder = -1;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopCv;
    bool m_stopping = false;
    bool m_refusing = false;
    // The gates that answers wait at just now, so stopping can let them go.
    std::vector<std::shared_ptr<FakeGate::State>> m_waitingGates;
    struct PatternRoute
    {
        std::string method;
        std::string pattern;
        std::vector<std::string> segments;
        Handler handler;
    };
    // The handler of the first pattern route that `rec` matches, with its segments put into `rec.params`.
    Handler matchPattern(FakeRequest& rec) const;

    std::map<std::pair<std::string, std::string>, Handler> m_routes;
    std::vector<PatternRoute> m_patterns;
    Handler m_fallback;
    std::chrono::milliseconds m_extraDelay{0};
    std::vector<FakeRequest> m_requests;
};

} // namespace wb::test
