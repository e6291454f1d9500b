#include "ui/kit/server_url.h"

#include "data/api.h"

#include <QStringList>
#include <QUrl>

namespace wb {

QString serverUrl(const QString& apiBase, const QString& path)
{
    QString base = apiBase;
    if (base.endsWith(QLatin1String("/api")))
        base.chop(4);
    // The path comes from the server's answer. Glued to the base it must stay an address on the API's own
    // server: a path that is not rooted ("@other/x" makes the base a user name), that names a host ("//other/x")
    // or that climbs out of the base's path would send the request, and the session's trust, elsewhere.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
        return {};
    for (const QChar c : path) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return {};
    }
    qsizetype end = path.indexOf(QLatin1Char('?'));
    const qsizetype fragment = path.indexOf(QLatin1Char('#'));
    if (end < 0 || (fragment >= 0 && fragment < end))
        end = fragment;
    const QStringList segments = path.left(end < 0 ? path.size() : end).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        const QString plain = QUrl::fromPercentEncoding(segment.toUtf8());
        if (plain == QLatin1String(".") || plain == QLatin1String(".."))
            return {};
    }
    const QString address = base + path;
    const QUrl from(base, QUrl::StrictMode);
    const QUrl to(address, QUrl::StrictMode);
    if (!from.isValid() || !to.isValid() || to.scheme() != from.scheme() || to.host() != from.host() ||
        to.port() != from.port() || to.userInfo() != from.userInfo())
        return {};
    return address;
}

QString serverUrl(const Api& api, const QString& path)
{
    return serverUrl(api.baseUrl(), path);
}

} // namespace wb
