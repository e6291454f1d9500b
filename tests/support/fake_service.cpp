#include "support/fake_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace wb::test {
namespace {

// Only paths under this prefix reach the routes; any other path goes to the fallback or gets a
// 404.
const std::string kPrefix = "/api";
// httplib matches routes against the decoded path; this matches every path, line breaks included.
const char* const kAnyPath = R"([\s\S]*)";
// How often a streaming provider wakes to check for stop and for a client that left.
const auto kStreamPoll = std::chrono::milliseconds(20);

// "/a/b" gives "", "a", "b": a leading, trailing or doubled "/" keeps its empty segment, so it never matches a
// pattern without one.
std::vector<std::string> segmentsOf(const std::string& path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return out;
        start = slash + 1;
    }
}

bool isPlaceholder(const std::string& segment)
{
    // Needs at least one character between the brackets, so "<>" is matched literally.
    return segment.size() > 2 && segment.front() == '<' && segment.back() == '>';
}

} // namespace

std::string FakeRequest::header(const std::string& name) const
{
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string FakeRequest::param(const std::string& name) const
{
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

// ----- FakeStream ----------------------------------------------------------------------------------------

void FakeStream::add(Item item)
{
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }
    // Notifies after unlocking so a woken next() does not block on the mutex again.
    m_cv.notify_all();
}

void FakeStream::push(std::string chunk)
{
    add({Kind::Chunk, std::move(chunk)});
}

void FakeStream::end()
{
    add({Kind::End, {}});
}

void FakeStream::cut()
{
    add({Kind::Cut, {}});
}

int FakeStream::connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

int FakeStream::chunksSent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

int FakeStream::openConnections() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

// Called once per streaming request from handle. connections only grows, while released() lowers
// the open count when the library drops the provider.
void FakeStream::connected()
{
    std::lock_guard lock(m_mutex);
    ++m_connections;
    ++m_open;
}

void FakeStream::released()
{
    std::lock_guard lock(m_mutex);
    --m_open;
}

void FakeStream::sent()
{
    std::lock_guard lock(m_mutex);
    ++m_sent;
}

// Returns none when nothing arrives within wait, so sendNext can re-check stop and its client
// between polls.
std::optional<FakeStream::Item> FakeStream::next(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, wait, [&] { return !m_items.empty(); });
    if (m_items.empty())
        return std::nullopt;
    Item item = std::move(m_items.front());
    m_items.pop_front();
    return item;
}

void FakeStream::putBack(Item item)
{
    {
        std::lock_guard lock(m_mutex);
        // Front, not back, so an item taken for a client that left reaches the next connection
        // first and the order stays.
        m_items.push_front(std::move(item));
    }
    m_cv.notify_all();
}

// ----- FakeGate ------------------------------------------------------------------------------------------

struct FakeGate::State
{
    mutable std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    // Counts the times a service let the answers waiting here go (when it stopped or became unreachable).
    int abandoned = 0;
    int arrived = 0;
    int passed = 0;

    // A release by the service bumps abandoned without opening, so only waiters that compare it
    // with their own snapshot leave; once opened, a gate stays open.
    void release(bool byService)
    {
        {
            std::lock_guard lock(mutex);
            if (byService)
                ++abandoned;
            else
                open = true;
        }
        cv.notify_all();
    }
};

FakeGate::FakeGate() : m_state(std::make_shared<State>()) {}

FakeGate::~FakeGate()
{
    // Opening on destruction frees every handler still waiting here, even when the test never
    // opened the gate.
    open();
}

FakeAnswer FakeGate::hold(FakeAnswer answer) const
{
    // The answer shares the state, so the state lives on even after the FakeGate object is gone.
    answer.gate = m_state;
    return answer;
}

void FakeGate::open()
{
    m_state->release(false);
}

int FakeGate::arrived() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->arrived;
}

int FakeGate::passed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->passed;
}

// ----- FakeAnswer ----------------------------------------------------------------------------------------

FakeAnswer FakeAnswer::json(const Json& value, int status)
{
    FakeAnswer a;
    a.status = status;
    a.body = value.dump();
    return a;
}

FakeAnswer FakeAnswer::text(int status, std::string body, std::string contentType)
{
    FakeAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

FakeAnswer FakeAnswer::empty(int status)
{
    FakeAnswer a;
    a.status = status;
    return a;
}

FakeAnswer FakeAnswer::cut(const Json& value, int status)
{
    FakeAnswer a = json(value, status);
    // dropAfter 0 sends the headers but not one body byte.
    a.dropAfter = 0;
    return a;
}

// ----- FakeService ---------------------------------------------------------------------------------------

FakeService::FakeService()
{
    // Port 0 lets the system pick a free port.
    listen(0);
}

FakeService::FakeService(std::optional<FakeTls> tls, int port) : m_tls(std::move(tls))
{
    listen(port);
}

std::string tlsFixture(const std::string& name)
{
    return std::string(WB_TLS_FIXTURES) + "/" + name;
}

FakeService::~FakeService()
{
    // stop() returns early when already done, so an earlier explicit stop is fine.
    stop();
}

void FakeService::listen(int port)
{
    std::unique_ptr<httplib::Server> server;
    if (m_tls) {
        auto secure = std::make_unique<httplib::SSLServer>(m_tls->certificateFile.c_str(), m_tls->keyFile.c_str());
        // An unreadable certificate or key throws here rather than leaving a server that fails
        // every handshake.
        if (!secure->is_valid())
            throw std::runtime_error("FakeService: cannot read the TLS certificate or key");
        server = std::move(secure);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // Every method and every path goes to handle, which does its own routing.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    server->Get(kAnyPath, handler);
    server->Post(kAnyPath, handler);
    server->Put(kAnyPath, handler);
    server->Patch(kAnyPath, handler);
    server->Delete(kAnyPath, handler);
    server->Options(kAnyPath, handler);

    // One request per connection: an idle kept-alive connection would hold stop() for its whole time-out.
    server->set_keep_alive_max_count(1);
    // Qt asks for compressed answers; the library would then brotli-compress every body at its slowest
    // setting, which costs far more than the tests themselves. Plain bodies are what the tests inspect anyway.
    server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        // The handler gets a const request, hence the cast; dropping the header before routing
        // stops the library from compressing.
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library's sockets share their port (SO_REUSEPORT), which lets a listener come back on the port that
    // the placeholder of an unreachable service holds.
    if (port == 0) {
        // bind_to_any_port returns the chosen port, or a value of 0 or below on failure.
        m_port = server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw std::runtime_error("FakeService: cannot bind to 127.0.0.1");
    } else if (server->bind_to_port("127.0.0.1", port)) {
        m_port = port;
    } else {
        throw std::runtime_error("FakeService: cannot listen on port " + std::to_string(port));
    }
    m_server = std::move(server);
    // The thread gets a raw pointer; m_server stays owned here until shutDown has joined the
    // thread and only then resets it.
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // Spins until listening so a request sent right after construction is accepted.
    while (!m_server->is_running())
        std::this_thread::yield();
}

void FakeService::shutDown()
{
    // Copied under m_mutex and released outside it, so shutDown never holds m_mutex and a gate
    // mutex at the same time.
    std::vector<std::shared_ptr<FakeGate::State>> gates;
    {
        std::lock_guard lock(m_mutex);
        gates = m_waitingGates;
    }
    // Both callers set m_stopping or m_refusing before this, so waiters woken here re-check
    // goneLocked after the change.
    m_stopCv.notify_all();
    for (const auto& gate : gates)
        gate->release(true);
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
}

void FakeService::setUnreachable(bool unreachable)
{
    {
        std::lock_guard lock(m_mutex);
        // Does nothing after stop() or when the service is already in the asked state.
        if (m_stopping || m_refusing == unreachable)
            return;
    }
    if (unreachable) {
        // The placeholder binds the port while the listener still has it, so no other program can take the port
        // in between; a socket that is bound but does not listen refuses every connection.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // On any failure the socket opened here is closed and the call throws, leaving the service
        // reachable.
        if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof(yes)) != 0 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            if (fd >= 0)
                ::close(fd);
            throw std::runtime_error("FakeService: cannot hold its port while unreachable");
        }
        m_placeholder = fd;
        {
            std::lock_guard lock(m_mutex);
            m_refusing = true;
        }
        // The placeholder is bound before shutDown, so the port is never free while the listener
        // goes away.
        shutDown();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_refusing = false;
    }
    // Listening again before the placeholder closes keeps the port held at every moment;
    // SO_REUSEPORT lets both bind it.
    listen(m_port);
    ::close(m_placeholder);
    m_placeholder = -1;
}

bool FakeService::unreachable() const
{
    std::lock_guard lock(m_mutex);
    return m_refusing;
}

QString FakeService::baseUrl() const
{
    return (m_tls ? QStringLiteral("https://127.0.0.1:") : QStringLiteral("http://127.0.0.1:")) +
           QString::number(m_port) + QString::fromStdString(kPrefix);
}

void FakeService::on(const std::string& method, const std::string& path, FakeAnswer answer)
{
    // Each request gets its own copy of this one answer.
    on(method, path, Handler([answer = std::move(answer)](const FakeRequest&) { return answer; }));
}

void FakeService::on(const std::string& method, const std::string& path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Registering the same method and path again replaces the earlier handler.
    m_routes[{method, path}] = std::move(handler);
}

void FakeService::onPattern(const std::string& method, const std::string& pattern, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // The same method and pattern again replaces the handler in place, keeping its place in the
    // order.
    for (auto& route : m_patterns) {
        if (route.method == method && route.pattern == pattern) {
            route.handler = std::move(handler);
            return;
        }
    }
    // Patterns are tried in insertion order, and the first match wins.
    m_patterns.push_back({method, pattern, segmentsOf(pattern), std::move(handler)});
}

FakeService::Handler FakeService::matchPattern(FakeRequest& rec) const
{
    // Called from handle with m_mutex held; exact routes were already tried.
    const std::vector<std::string> segments = segmentsOf(rec.path);
    for (const auto& route : m_patterns) {
        // Segment counts must be equal, so "/tasks/<id>" never matches "/tasks/7/notes".
        if (route.method != rec.method || route.segments.size() != segments.size())
            continue;
        std::map<std::string, std::string> params;
        bool matches = true;
        for (std::size_t i = 0; i < segments.size() && matches; ++i) {
            const std::string& want = route.segments[i];
            if (isPlaceholder(want)) {
                // A placeholder needs a non-empty segment: "/tasks/<id>" matches "/tasks/7" with
                // id "7" but not "/tasks/".
                matches = !segments[i].empty();
                params[want.substr(1, want.size() - 2)] = segments[i];
            } else {
                matches = want == segments[i];
            }
        }
        if (matches) {
            // rec.params is set only on a match, so a failed pattern leaves no partial parameters
            // behind.
            rec.params = std::move(params);
            return route.handler;
        }
    }
    return {};
}

void FakeService::setFallback(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_fallback = std::move(handler);
}

void FakeService::setExtraDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_extraDelay = delay;
}

std::shared_ptr<FakeStream> FakeService::streamOn(const std::string& path)
{
    // Every connection to this path shares the one stream, so each item goes to whichever
    // connection reads it first.
    auto stream = std::make_shared<FakeStream>();
    FakeAnswer answer;
    answer.contentType = "text/event-stream";
    answer.stream = stream;
    on("GET", path, std::move(answer));
    return stream;
}

std::vector<FakeRequest> FakeService::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the list stays stable while the server thread keeps recording.
    return m_requests;
}

std::vector<FakeRequest> FakeService::requestsTo(const std::string& method, const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FakeRequest> out;
    for (const auto& r : m_requests) {
        if (r.method == method && r.path == path)
            out.push_back(r);
    }
    return out;
}

std::size_t FakeService::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

std::optional<FakeRequest> FakeService::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    if (m_requests.empty())
        return std::nullopt;
    return m_requests.back();
}

void FakeService::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void FakeService::stop()
{
    {
        std::lock_guard lock(m_mutex);
        // A second stop after the thread was joined does nothing.
        if (m_stopping && !m_thread.joinable())
            return;
        m_stopping = true;
    }
    shutDown();
    // Also closes the placeholder when the service was left unreachable.
    if (m_placeholder >= 0) {
        ::close(m_placeholder);
        m_placeholder = -1;
    }
}

bool FakeService::waitFor(std::chrono::milliseconds delay, bool untilStopped)
{
    // Bounded by stop(), which every way out of a test reaches through the destructor.
    std::unique_lock lock(m_mutex);
    // untilStopped waits with no time limit; the result is false only when the service became
    // unreachable.
    if (untilStopped)
        m_stopCv.wait(lock, [this] { return goneLocked(); });
    else
        m_stopCv.wait_for(lock, delay, [this] { return goneLocked(); });
    return !m_refusing;
}

bool FakeService::waitAt(const std::shared_ptr<FakeGate::State>& gate)
{
    int abandonedBefore = 0;
    {
        std::lock_guard lock(gate->mutex);
        ++gate->arrived;
        // The snapshot lets this waiter notice a release by the service that happens after this
        // point.
        abandonedBefore = gate->abandoned;
    }
    bool gone = false;
    {
        std::lock_guard lock(m_mutex);
        gone = goneLocked();
        // A gate is not registered once the service is gone, so shutDown only ever releases gates
        // registered before it.
        if (!gone)
            m_waitingGates.push_back(gate);
    }
    if (!gone) {
        // Bounded by the gate's owner, whose destructor opens it, and by stop(), which lets it go.
        std::unique_lock lock(gate->mutex);
        gate->cv.wait(lock, [&] { return gate->open || gate->abandoned != abandonedBefore; });
        // Woken without the gate being open means the service let it go.
        gone = !gate->open;
    }
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find(m_waitingGates.begin(), m_waitingGates.end(), gate);
        if (it != m_waitingGates.end())
            m_waitingGates.erase(it);
        // Checked again because the service may have gone while the gate opened.
        gone = gone || goneLocked();
    }
    if (!gone) {
        std::lock_guard lock(gate->mutex);
        // passed counts only answers that go on to the client.
        ++gate->passed;
    }
    return !gone;
}

// Returns true after one chunk so the library calls it again; false ends the connection.
bool FakeService::sendNext(FakeStream& stream, httplib::DataSink& sink)
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (goneLocked())
                return false;
        }
        // A client that left must end the provider, or stopping the server waits for it for ever, and it must not
        // take the items a later connection is meant to get: writing to a connection whose client left succeeds at
        // first, so the item would be lost.
        if (!sink.is_writable())
            return false;
        // Polls in short steps so stop and a departed client are noticed within kStreamPoll.
        auto item = stream.next(kStreamPoll);
        if (!item)
            continue;
        if (!sink.is_writable()) {
            stream.putBack(std::move(*item));
            return false;
        }
        switch (item->kind) {
        case FakeStream::Kind::Chunk:
            if (!sink.write(item->data.data(), item->data.size()))
                return false;
            stream.sent();
            return true;
        case FakeStream::Kind::End:
            // End sends the closing chunk, so the client sees a complete stream.
            sink.done();
            return true;
        case FakeStream::Kind::Cut:
            // Cut drops the connection without the closing chunk.
            return false;
        }
    }
}

void FakeService::handle(const httplib::Request& req, httplib::Response& res)
{
    FakeRequest rec;
    rec.method = req.method;
    rec.target = req.target;
    // "/x?" gives hasQuery true with an empty query, which tells it apart from "/x".
    const auto mark = req.target.find('?');
    std::string rawPath = req.target.substr(0, mark);
    if (mark != std::string::npos) {
        rec.hasQuery = true;
        rec.query = req.target.substr(mark + 1);
    }
    // Matches "/api" and "/api/..." but not "/apix"; "/api" alone becomes the empty path.
    const bool underPrefix = rawPath == kPrefix || rawPath.rfind(kPrefix + "/", 0) == 0;
    rec.path = underPrefix ? rawPath.substr(kPrefix.size()) : rawPath;
    rec.headers = req.headers;
    rec.body = req.body;

    Handler handler;
    std::chrono::milliseconds extraDelay{0};
    {
        std::lock_guard lock(m_mutex);
        if (underPrefix) {
            if (const auto it = m_routes.find({rec.method, rec.path}); it != m_routes.end())
                handler = it->second;
            else
                handler = matchPattern(rec);
        }
        if (!handler)
            handler = m_fallback;
        // Every request is recorded, matched or not, before its handler runs.
        m_requests.push_back(rec);
        extraDelay = m_extraDelay;
    }

    // The handler runs outside m_mutex, so it may call back into this service.
    FakeAnswer answer = handler ? handler(rec) : FakeAnswer::json(Json::object({{"detail", "Not Found"}}), 404);
    // Streams get no extra delay.
    if (!answer.stream)
        answer.delay += extraDelay;
    bool answering = true;
    // The gate is waited at first, and the delay counts only after it opens.
    if (answer.gate)
        answering = waitAt(answer.gate);
    if (answering && (answer.stall || answer.delay.count() > 0))
        answering = waitFor(answer.delay, answer.stall);
    if (!answering || answer.stall) {
        // Stopped while stalling, or gone while waiting: leave without an answer.
        res.set_content_provider(1, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return;
    }

    res.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        res.set_header(name, value);

    if (answer.stream) {
        auto stream = answer.stream;
        stream->connected();
        // Counts the connection as open for as long as the library keeps its provider.
        auto held = std::shared_ptr<FakeStream>(stream.get(), [stream](FakeStream*) { stream->released(); });
        res.set_chunked_content_provider(
            answer.contentType,
            [this, stream = std::move(held)](std::size_t, httplib::DataSink& sink) { return sendNext(*stream, sink); });
        return;
    }

    if (answer.dropAfter) {
        const std::string body = answer.body;
        // Declares the full length but writes only the first bytes, then aborts: a 10-byte body
        // with dropAfter 4 sends 4.
        const std::size_t sendBytes = std::min(*answer.dropAfter, body.size());
        res.set_content_provider(body.size(), answer.contentType,
                                 [body, sendBytes](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     if (sendBytes > 0)
                                         sink.write(body.data(), sendBytes);
                                     return false;
                                 });
        return;
    }

    // An empty body sends only the status and headers.
    if (!answer.body.empty())
        res.set_content(answer.body, answer.contentType);
}

bool bearerAccepted(const FakeRequest& r, const std::string& token,
                    const std::function<bool(const std::string&)>& check)
{
    const std::string header = r.header("Authorization");
    // With a check, the text after "Bearer " (7 characters) is what gets approved; without one,
    // only the exact fixed token passes.
    if (check)
        return header.rfind("Bearer ", 0) == 0 && check(header.substr(7));
    return header == "Bearer " + token;
}

namespace {

std::string decoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % needs two hex digits after it: "a%20b+c" gives "a b c", while "%zz" and a trailing
        // "%4" stay as they are.
        if (text[i] == '%' && i + 2 < text.size()) {
            int value = 0;
            const auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            if (ec == std::errc() && end == text.data() + i + 3) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i] == '+' ? ' ' : text[i];
    }
    return out;
}

} // namespace

std::map<std::string, std::string> queryParams(const std::string& query)
{
    std::map<std::string, std::string> out;
    std::size_t pos = 0;
    while (pos < query.size()) {
        std::size_t amp = query.find('&', pos);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string part = query.substr(pos, amp - pos);
        const std::size_t eq = part.find('=');
        // Keys and values are decoded after splitting, so an encoded & stays inside its value.
        // emplace keeps the first value of a repeated key, a part without = gets an empty value,
        // and an empty part, as in "a&&b", adds the key "".
        out.emplace(decoded(part.substr(0, eq)),
                    eq == std::string::npos ? std::string() : decoded(part.substr(eq + 1)));
        pos = amp + 1;
    }
    return out;
}

} // namespace wb::test
