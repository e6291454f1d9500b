#include "data/event_stream.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <qcoro/qcoronetworkreply.h>

namespace wb {

std::optional<QByteArray> LineSplitter::next(bool atEnd)
{
    for (qsizetype i = 0; i < m_buffer.size(); ++i) {
        const char c = m_buffer.at(i);
        if (c == '\n') {
            QByteArray line = m_buffer.left(i);
            m_buffer.remove(0, i + 1);
            return line;
        }
        if (c == '\r') {
            if (i + 1 == m_buffer.size() && !atEnd)
                return std::nullopt;
            QByteArray line = m_buffer.left(i);
            const qsizetype skip = (i + 1 < m_buffer.size() && m_buffer.at(i + 1) == '\n') ? 2 : 1;
            m_buffer.remove(0, i + skip);
            return line;
        }
    }
    return std::nullopt;
}

EventStream::EventStream(QNetworkAccessManager& network, TimerSource& timers) : m_network(network), m_timers(timers) {}

EventStream::~EventStream()
{
    close();
}

void EventStream::close()
{
    m_closed = true;
    dropClient();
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
        m_data += line.mid(i);
    }
}

QCoro::Task<> EventStream::listen(EventCallback onEvent, ConnectedCallback onConnected, std::optional<QString> token,
                                  QUrl url)
{
    m_onEvent = std::move(onEvent);
    m_name = QStringLiteral("message");
    m_data.clear();
    if (m_closed)
        co_return;

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/event-stream");
    request.setRawHeader("Cache-Control", "no-cache");
    if (token && !token->isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // The stream is meant to stay open while quiet.
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply* reply = m_network.get(request);
    m_reply = reply;

    // Wait for the status line (or the end of a short answer).
    while (m_reply && !reply->isFinished() &&
           !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        auto waiting = qCoro(reply).waitForReadyRead(-1);
        co_await waiting;
    }
    if (!m_reply || m_closed) {
        dropClient();
        co_return;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && status == 0) {
        const QString message = reply->errorString();
        dropClient();
        throw EventStreamError("Network error: " + message.toStdString());
    }
    if (status != 200) {
        auto wait = m_timers.delay(kRefusedWaitMs);
        co_await wait;
        if (!m_closed)
            dropClient();
        m_reply = nullptr;
        co_return;
    }

    if (onConnected)
        onConnected();

    LineSplitter lines;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (;;) {
        if (m_closed || !m_reply) {
            dropClient();
            co_return;
        }
        lines.feed(reply->readAll());
        const bool atEnd = reply->isFinished();
        while (auto raw = lines.next(atEnd)) {
            if (m_closed) {
                dropClient();
                co_return;
            }
            const QString line = decoder.decode(*raw);
            if (decoder.hasError()) {
                dropClient();
                throw EventStreamError("The event stream is not valid UTF-8");
            }
            applyLine(line);
            if (!m_reply) // closed by a callback
                co_return;
        }
        if (atEnd) {
            const bool failed = reply->error() != QNetworkReply::NoError;
            const QString message = reply->errorString();
            dropClient();
            if (failed && !m_closed)
                throw EventStreamError("Network error: " + message.toStdString());
            co_return;
        }
        auto waiting = qCoro(reply).waitForReadyRead(-1);
        co_await waiting;
    }
}

} // namespace wb
