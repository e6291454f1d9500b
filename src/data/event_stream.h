#pragma once

#include "platform/timer_source.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace wb {

// A failure of the event stream's connection or of decoding it.
class EventStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads one connection of the server's event stream and hands each event (name, data) to a callback. The
// line rules are the service's own: data lines are joined without a line feed, all leading white space of a
// value is dropped, names are trimmed, and a block without data is still delivered.
class EventStream
{
public:
    using EventCallback = std::function<void(const QString& name, const QString& data)>;
    using ConnectedCallback = std::function<void()>;

    static constexpr int kRefusedWaitMs = 5000;
    // The server sends a keep-alive every 15 seconds: a connection that carries nothing for three of them is
    // dead even when its socket stays open, and ends as a failure so that it is made again.
    static constexpr int kSilenceMs = 45000;
    // A line or an event beyond this ends the connection as a failure instead of growing without bound.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;
    static constexpr qsizetype kMaxEventBytes = 1024 * 1024;

    EventStream(QNetworkAccessManager& network, TimerSource& timers = TimerSource::system());
    ~EventStream();
    EventStream(const EventStream&) = delete;
    EventStream& operator=(const EventStream&) = delete;

    // Completes when the stream has ended; throws EventStreamError when it failed.
    QCoro::Task<> listen(EventCallback onEvent, ConnectedCallback onConnected, std::optional<QString> token, QUrl url);
    // Stops reading and closes the connection; safe at any time, also more than once.
    void close();

    bool closed() const { return m_closed; }
    // The HTTP status of the last answer's head, 0 before one arrived.
    int status() const { return m_status; }
    bool hasClient() const { return m_reply != nullptr; }

private:
    void dropClient();
    void applyLine(const QString& line);
    // Something arrived: the silence is counted from now.
    void heard();

    QNetworkAccessManager& m_network;
    TimerSource& m_timers;
    QPointer<QNetworkReply> m_reply;
    bool m_closed = false;
    int m_status = 0;
    std::unique_ptr<Timer> m_silence;
    bool m_silent = false;
    EventCallback m_onEvent;
    QString m_name = QStringLiteral("message");
    QString m_data;
    qsizetype m_eventBytes = 0;
};

// Splits a byte stream into lines at LF, CRLF or a lone CR. A CR at the end of the data so far waits for the
// next chunk, which may begin with its LF.
class LineSplitter
{
public:
    void feed(const QByteArray& bytes);
    std::optional<QByteArray> next(bool atEnd);
    // Bytes fed and not yet handed out as a line.
    qsizetype buffered() const { return m_buffer.size() - m_start; }

private:
    QByteArray m_buffer;
    // Lines already handed out stay in front of this until the next feed, so a chunk of many lines is not
    // copied once per line.
    qsizetype m_start = 0;
};

} // namespace wb
