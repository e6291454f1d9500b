#include "app/router.h"

#include <QUrl>

#include <array>

namespace wb {
namespace {

struct FixedRoute
{
    QLatin1String path;
    RouteScreen screen;
    bool gated;
};

const std::array<FixedRoute, 12> kFixedRoutes = {{
    {QLatin1String("/register"), RouteScreen::registration, false},
    {QLatin1String("/verify-email"), RouteScreen::verifyEmail, false},
    {QLatin1String("/forgot-password"), RouteScreen::forgotPassword, false},
    {QLatin1String("/reset-password"), RouteScreen::resetPassword, false},
    {QLatin1String("/survey"), RouteScreen::survey, false},
    {QLatin1String("/survey/results"), RouteScreen::surveyResults, true},
    {QLatin1String("/reports"), RouteScreen::reports, true},
    {QLatin1String("/archive"), RouteScreen::archive, true},
    {QLatin1String("/settings"), RouteScreen::settings, true},
    {QLatin1String("/profile"), RouteScreen::profile, true},
    {QLatin1String("/documents"), RouteScreen::documents, true},
    {QLatin1String("/admin"), RouteScreen::admin, true},
}};

const QLatin1String kPublicReportPrefix("/report/");

// Query components follow the form rules: "+" is a space, then percent-escapes are decoded.
QString decodeQueryComponent(QByteArray part)
{
    part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// The first "token" parameter of the query, decoded; empty when there is none.
QString queryToken(const QUrl& url)
{
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        if (decodeQueryComponent(key) == QLatin1String("token"))
            return eq < 0 ? QString() : decodeQueryComponent(pair.mid(eq + 1));
    }
    return {};
}

} // namespace

RouteMatch resolveRoute(const QString& name)
{
    const QUrl url(name.isEmpty() ? QStringLiteral("/") : name);
    // The encoded path keeps an escaped "/" inside a report token apart from the path's own separators.
    const QString path = url.path(QUrl::FullyEncoded);

    for (const FixedRoute& route : kFixedRoutes) {
        if (path == route.path) {
            const bool takesToken =
                route.screen == RouteScreen::verifyEmail || route.screen == RouteScreen::resetPassword;
            return {route.screen, takesToken ? queryToken(url) : QString(), route.gated};
        }
    }
    if (path.startsWith(kPublicReportPrefix)) {
        // A malformed escape stays as written rather than failing the whole route.
        const QString token = QUrl::fromPercentEncoding(path.mid(kPublicReportPrefix.size()).toUtf8());
        return {RouteScreen::publicReport, token, false};
    }
    return {RouteScreen::board, QString(), true};
}

} // namespace wb
