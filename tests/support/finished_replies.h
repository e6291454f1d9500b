#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <vector>

namespace wb::test {

// The replies a network manager has finished, by path, in order: the sign that an answer has reached the program,
// so a test of a late answer can wait for it and then assert that nothing came of it. And the replies still
// running: a request is one from the moment the program makes it, so "nothing was sent" is known at once.
class FinishedReplies : public QObject
{
public:
    explicit FinishedReplies(QNetworkAccessManager* network) : m_network(network)
    {
        connect(network, &QNetworkAccessManager::finished, this,
                [this](QNetworkReply* reply) { m_paths.push_back(reply->url().path()); });
    }

    // How many finished replies went to a path ending in `suffix` (e.g. "/public/survey").
    int to(const QString& suffix) const
    {
        int n = 0;
        for (const QString& path : m_paths)
            n += path.endsWith(suffix) ? 1 : 0;
        return n;
    }
    int count() const { return static_cast<int>(m_paths.size()); }
    // Requests the program has made to a path ending in `suffix` (any path without one) whose replies have not
    // finished yet.
    int running(const QString& suffix = {}) const
    {
        int n = 0;
        if (m_network) {
            for (const QNetworkReply* reply : m_network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
                n += !reply->isFinished() && reply->url().path().endsWith(suffix) ? 1 : 0;
        }
        return n;
    }

private:
    QPointer<QNetworkAccessManager> m_network;
    std::vector<QString> m_paths;
};

} // namespace wb::test
