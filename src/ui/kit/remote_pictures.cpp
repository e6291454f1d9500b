/*
 * Keeps one process-wide cache of pixmaps by address and one live request per address, queuing
 * every caller that asks while it runs. fetch answers from m_pictures when it can; otherwise it
 * adds a waiter to m_pending and starts a GET only for the first one. The reply handler moves the
 * waiters out, erases the entry and answers each waiter whose context still lives. refresh drops
 * the cached picture and the pending entry, emits stale, then fetches again for the surviving
 * waiters.
 */
#include "ui/kit/remote_pictures.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace wb {

RemotePictures::RemotePictures(QObject* parent) : QObject(parent) {}

RemotePictures& RemotePictures::instance()
{
    // Created on first use without a parent; the function static keeps it for the rest of the
    // process.
    static RemotePictures* pictures = new RemotePictures;
    return *pictures;
}

std::optional<QPixmap> RemotePictures::cached(const QString& url) const
{
    const auto it = m_pictures.constFind(url);
    if (it == m_pictures.constEnd())
        return std::nullopt;
    return *it;
}

void RemotePictures::fetch(const QString& url, QObject* context, Done done, Failed failed)
{
    // A cached picture is handed over synchronously, before fetch returns, and `context` is not
    // checked on this path.
    if (const std::optional<QPixmap> picture = cached(url)) {
        done(*picture);
        return;
    }
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        if (failed)
            failed();
        return;
    }
    // Checked before operator[], which would otherwise insert the entry and hide whether a request
    // is running.
    const bool running = m_pending.contains(url);
    Pending& pending = m_pending[url];
    pending.waiters.push_back({context, std::move(done), std::move(failed)});
    if (running)
        return;
    if (!m_net)
        m_net = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    // A picture replaced under the same address must come from the server, not from a cache on the way.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_net->get(request);
    // `work` is the ticket of this request; erasing its Pending in refresh ends it, and the
    // handler then returns without touching m_pending.
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, work = pending.request.current()] {
        reply->deleteLater();
        // A refresh while this ran: its answer may be the old picture.
        if (!work.live())
            return;
        const auto it = m_pending.find(url);
        // The entry is erased before any callback runs, so a callback that fetches the same
        // address starts a new request instead of joining this finished one.
        const std::vector<Waiter> waiters = std::move(it->second.waiters);
        m_pending.erase(it);
        QPixmap picture;
        // Nothing is cached on failure, so the next fetch for the address tries the network again.
        if (reply->error() != QNetworkReply::NoError || !picture.loadFromData(reply->readAll())) {
            for (const Waiter& waiter : waiters) {
                // The QPointer turns null once the context is destroyed, so callers that have gone
                // are skipped.
                if (waiter.context && waiter.failed)
                    waiter.failed();
            }
            return;
        }
        m_pictures.insert(url, picture);
        for (const Waiter& waiter : waiters) {
            if (waiter.context)
                waiter.done(picture);
        }
    });
}

void RemotePictures::refresh(const QString& url)
{
    m_pictures.remove(url);
    const auto it = m_pending.find(url);
    std::vector<Waiter> waiters;
    if (it != m_pending.end()) {
        // Erasing the entry is what ends the old request's ticket.
        waiters = std::move(it->second.waiters);
        m_pending.erase(it);
    }
    Q_EMIT stale(url);
    // Whoever waited for the old answer waits for the new one.
    for (Waiter& waiter : waiters) {
        // The first re-fetch starts a new request; the others join it as waiters.
        if (waiter.context)
            fetch(url, waiter.context, std::move(waiter.done), std::move(waiter.failed));
    }
}

} // namespace wb
