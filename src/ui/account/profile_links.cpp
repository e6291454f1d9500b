#include "ui/account/profile_links.h"

#include <QRegularExpression>

namespace wb {

std::optional<QUrl> privacyPolicyLink(const QString& address)
{
    // Only a web address goes to the system's browser, whatever the build was configured with.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

std::optional<QUrl> supportMailLink(const QString& address)
{
    // Only a plain address: nothing that would add recipients, headers or a body to the mail.
    const QString trimmed = address.trimmed();
    static const QRegularExpression plain(QStringLiteral("^[^\\s@?&#/:%,;<>\"]+@[^\\s@?&#/:%,;<>\"]+$"));
    if (!plain.match(trimmed).hasMatch())
        return std::nullopt;
    const QUrl url(QStringLiteral("mailto:") + trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace wb
