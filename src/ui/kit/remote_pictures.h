#pragma once

#include "platform/late_work.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace wb {

// The pictures the server hands out by address (the user's avatar above all), fetched once and shared by
// every widget that shows one. After an upload or a removal the server may serve the new picture under the
// same address: refresh() forgets what was fetched for it and tells the widgets showing it to ask again.
class RemotePictures : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const QPixmap& picture)>;
    using Failed = std::function<void()>;

    static RemotePictures& instance();

    // The picture fetched for the address, when one is.
    std::optional<QPixmap> cached(const QString& url) const;
    // Hands the picture to `done` once it is there (at once when it is cached), as long as `context` lives. Only
    // http(s) addresses are fetched; for any other address, a failed fetch or an answer that is no picture,
    // `failed` runs instead (at once for the address), again only while `context` lives. One request runs per
    // address, however many widgets ask.
    void fetch(const QString& url, QObject* context, Done done, Failed failed = {});
    // Forgets the picture of the address and drops the answers of requests still running for it.
    void refresh(const QString& url);

Q_SIGNALS:
    // The picture of this address has to be fetched again.
    void stale(const QString& url);

private:
    explicit RemotePictures(QObject* parent = nullptr);

    struct Waiter
    {
        QPointer<QObject> context;
        Done done;
        Failed failed;
    };
    // The one request running for an address. Forgetting it (a refresh) ends the ticket of its request, so
    // whatever that request answers later is dropped.
    struct Pending
    {
        WorkSeries request;
        std::vector<Waiter> waiters;
    };

    QNetworkAccessManager* m_net = nullptr;
    QHash<QString, QPixmap> m_pictures;
    // A map, not a QHash: an entry holds its series in place.
    std::map<QString, Pending> m_pending;
};

} // namespace wb
