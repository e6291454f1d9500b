#include "ui/kit/web_links.h"

#include "platform/app_config.h"

#include <QDesktopServices>
#include <QUrl>

namespace wb {

bool openWebAddress(const QString& address)
{
    // Only a web address goes to the system's browser, whatever the build was configured with: a file or a
    // program's own scheme would run something on this machine.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    return QDesktopServices::openUrl(url);
}

void openPrivacyPolicy()
{
    openWebAddress(AppConfig::privacyPolicyUrl());
}

} // namespace wb
