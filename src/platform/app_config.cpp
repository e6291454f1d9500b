#include "platform/app_config.h"

#include "wb_build_config.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QUrl>

#include <optional>

namespace wb {
namespace {

std::optional<QString>& commandLineBase()
{
    static std::optional<QString> base;
    return base;
}

} // namespace

QString AppConfig::normalizedBase(QString url)
{
    url = url.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

QString AppConfig::apiBaseUrl()
{
    if (const auto& base = commandLineBase())
        return *base;
    const QString fromEnv = qEnvironmentVariable("WORKBLOOM_API_URL");
    if (!fromEnv.trimmed().isEmpty())
        return normalizedBase(fromEnv);
    return normalizedBase(QString::fromUtf8(WB_DEFAULT_API_URL));
}

QString AppConfig::webAppUrlOf(const QString& apiBase)
{
    const QUrl api(apiBase);
    QUrl site;
    site.setScheme(api.scheme());
    site.setHost(api.host());
    // QUrl::port() is -1 when the address names none; a port equal to the scheme's default is left out too.
    const int defaultPort = api.scheme() == QLatin1String("https")  ? 443
                            : api.scheme() == QLatin1String("http") ? 80
                                                                    : -1;
    if (api.port() != -1 && api.port() != defaultPort)
        site.setPort(api.port());
    return site.toString(QUrl::FullyEncoded);
}

QString AppConfig::webAppUrl()
{
    return webAppUrlOf(apiBaseUrl());
}

QString AppConfig::privacyPolicyUrl()
{
    return QString::fromUtf8(WB_PRIVACY_POLICY_URL);
}

QString AppConfig::supportEmail()
{
    return QString::fromUtf8(WB_SUPPORT_EMAIL);
}

QString AppConfig::productSiteUrl()
{
    return QString::fromUtf8(WB_PRODUCT_SITE_URL);
}

namespace {

QStringList readCommandLine(const QStringList& arguments, bool apply)
{
    QCommandLineParser parser;
    const QCommandLineOption apiUrl(QStringLiteral("api-url"), QString(), QStringLiteral("url"));
    parser.addOption(apiUrl);
    // Options the program does not know are passed over, not refused, so they never keep the start route
    // from being read; parse() still reads everything else when it reports them.
    (void)parser.parse(arguments);
    if (const QStringList values = parser.values(apiUrl); apply && !values.isEmpty())
        commandLineBase() = AppConfig::normalizedBase(values.last());
    QStringList rest;
    if (!arguments.isEmpty())
        rest.append(arguments.first());
    rest.append(parser.positionalArguments());
    return rest;
}

} // namespace

QStringList AppConfig::applyCommandLine(const QStringList& arguments)
{
    return readCommandLine(arguments, true);
}

QStringList AppConfig::withoutOptions(const QStringList& arguments)
{
    return readCommandLine(arguments, false);
}

void AppConfig::resetOverride()
{
    commandLineBase().reset();
}

} // namespace wb
