#include "data/event_stream.h"

#include "data/api.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <QObject>
#include <QScopeGuard>

#include <coroutine>
#include <memory>

namespace wb {

void LineSplitter::feed(const QByteArray& bytes)
{
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer += bytes;
}

std::optional<QByteArray> LineSplitter::next(bool atEnd)
{
    for (qsizetype i = m_start; i < m_buffer.size(); ++i) {
        const char c = m_buffer.at(i);
        if (c == '\n') {
            QByteArray line = m_buffer.mid(m_start, i - m_start);
            m_start = i + 1;
            return line;
        }
        if (c == '\r') {
            if (i + 1 == m_buffer.size() && !atEnd)
                return std::nullopt;
            QByteArray line = m_buffer.mid(m_start, i - m_start);
            const qsizetype skip = (i + 1 < m_buffer.size() && m_buffer.at(i + 1) == '\n') ? 2 : 1;
            m_start = i + skip;
            return line;
        }
    }
    return std::nullopt;
}

namespace {

constexpr qint64 kReadChunkBytes = 64 * 1024;

bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// Resumes the awaiting coroutine at the next sign of life of the reply: its status line and headers, body
// data, its end, or its destruction. (QCoro's readyRead wait does not wake on headers alone.)
class ReplyActivity
{
public:
    explicit ReplyActivity(QNetworkReply* reply) : m_reply(reply) {}
    // The promise may take a copy before suspending; only the reply is carried over.
    ReplyActivity(const ReplyActivity& other) : m_reply(other.m_reply) {}
    ReplyActivity& operator=(const ReplyActivity&) = delete;
    ~ReplyActivity()
    {
        // Its own slot may be what resumed the coroutine that ends here.
        if (m_context)
            m_context.release()->deleteLater();
    }

    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished() || m_reply->bytesAvailable() > 0; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_context = std::make_unique<QObject>();
        QObject* context = m_context.get();
        auto wake = [this, handle] {
            if (m_woken)
                return;
            m_woken = true;
            if (m_reply)
                QObject::disconnect(m_reply, nullptr, m_context.get(), nullptr);
            handle.resume();
        };
        QObject::connect(m_reply, &QNetworkReply::metaDataChanged, context, wake);
        QObject::connect(m_reply, &QIODevice::readyRead, context, wake);
        QObject::connect(m_reply, &QNetworkReply::finished, context, wake);
        QObject::connect(m_reply, &QObject::destroyed, context, wake);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QObject> m_context;
    bool m_woken = false;
};

} // namespace

EventStream::EventStream(QNetworkAccessManager& network, TimerSource& timers) : m_network(network), m_timers(timers) {}

EventStream::~EventStream()
{
    close();
}

void EventStream::close()
{
    m_closed = true;
    if (m_silence)
        m_silence->stop();
    dropClient();
}

void EventStream::heard()
{
    if (m_silence && !m_silent)
        m_silence->start(kSilenceMs, false);
}

void EventStream::dropClient()
{
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
}

void EventStream::applyLine(const QString& line)
{
    if (line.isEmpty()) {
        const QString name = m_name;
        const QString data = m_data;
        m_data.clear();
        m_eventBytes = 0;
        m_name = QStringLiteral("message");
        if (m_onEvent)
            m_onEvent(name, data);
        return;
    }
    if (line.startsWith(QLatin1String("event:"))) {
        m_name = line.mid(6).trimmed();
        return;
    }
    if (line.startsWith(QLatin1String("data:"))) {
        qsizetype i = 5;
        while (i < line.size() && line.at(i).isSpace())
            ++i;
        m_data += QStringView(line).mid(i);
    }
}

QCoro::Task<> EventStream::listen(EventCallback onEvent, ConnectedCallback onConnected, std::optional<QString> token,
                                  QUrl url)
{
    m_onEvent = std::move(onEvent);
    m_name = QStringLiteral("message");
    m_data.clear();
    m_eventBytes = 0;
    if (m_closed)
        co_return;

    // A line break would start a header of its own on the wire.
    if (token && holdsLineBreak(*token))
        throw EventStreamError("Network error: the session token holds a line break");
    // The session token never travels unencrypted to another computer.
    if (!apiwire::mayCarryCredentials(url))
        throw EventStreamError("Network error: the event stream's address is not encrypted");
    m_status = 0;

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // The stream is meant to stay open while quiet.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = m_network.get(request);
    // The reply stops taking data from the connection while this much waits to be read, so a flood is
    // refused at the line limit instead of piling up in memory first.
    reply->setReadBufferSize(4 * kReadChunkBytes);
    m_reply = reply;

    // Counted from the request on: a server that accepts the connection and never answers is as dead as one
    // that stops sending later. The reply is aborted from the event loop, never inside the timer's own call.
    m_silent = false;
    m_silence = m_timers.makeTimer();
    m_silence->onTimeout = [this] {
        m_silent = true;
        if (QNetworkReply* r = m_reply.data())
            QMetaObject::invokeMethod(r, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    heard();
    const auto stopSilence = qScopeGuard([this] {
        if (m_silence)
            m_silence->stop();
    });
    const auto silenceFailure = [this] {
        dropClient();
        return EventStreamError("Network error: the event stream has been silent for " +
                                std::to_string(kSilenceMs / 1000) + " seconds");
    };

    // Wait for the status line and headers (or the end of a short answer): a stream that is open but quiet
    // is connected all the same.
    while (m_reply && !reply->isFinished() && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        ReplyActivity activity(reply);
        co_await activity;
        heard();
    }
    if (!m_reply || m_closed) {
        dropClient();
        co_return;
    }
    if (m_silent)
        throw silenceFailure();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_status = status;
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        const QString message = reply->errorString();
        dropClient();
        throw EventStreamError("Network error: " + message.toStdString());
    }
    if (status != 200) {
        m_silence->stop();
        auto wait = m_timers.delay(kRefusedWaitMs);
        co_await wait;
        if (!m_closed)
            dropClient();
        m_reply = nullptr;
        co_return;
    }

    if (onConnected)
        onConnected();

    auto fail = [this](const char* message) {
        dropClient();
        throw EventStreamError(message);
    };

    LineSplitter lines;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (;;) {
        if (m_closed || !m_reply) {
            dropClient();
            co_return;
        }
        // Everything has arrived once the reply is finished; what is still buffered is read below.
        const bool finished = reply->isFinished();
        do {
            const QByteArray chunk = reply->read(kReadChunkBytes);
            if (!chunk.isEmpty())
                heard();
            lines.feed(chunk);
            const bool atEnd = finished && reply->bytesAvailable() == 0;
            while (auto raw = lines.next(atEnd)) {
                if (m_closed) {
                    dropClient();
                    co_return;
                }
                if (raw->size() > kMaxLineBytes)
                    fail("An event-stream line is longer than the limit");
                m_eventBytes += raw->size();
                if (m_eventBytes > kMaxEventBytes)
                    fail("An event-stream event is larger than the limit");
                const QString line = decoder.decode(*raw);
                if (decoder.hasError())
                    fail("The event stream is not valid UTF-8");
                applyLine(line);
                if (!m_reply) // closed by a callback
                    co_return;
            }
            if (lines.buffered() > kMaxLineBytes)
                fail("An event-stream line is longer than the limit");
        } while (m_reply && reply->bytesAvailable() > 0);
        if (!m_reply) {
            co_return;
        }
        if (finished) {
            if (m_silent && !m_closed)
                throw silenceFailure();
            const bool failed = reply->error() != QNetworkReply::NoError;
            const QString message = reply->errorString();
            dropClient();
            if (failed && !m_closed)
                throw EventStreamError("Network error: " + message.toStdString());
            co_return;
        }
        ReplyActivity activity(reply);
        co_await activity;
    }
}

} // namespace wb
