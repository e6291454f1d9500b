/*
 * Fetches one house ad for a placement and reports its events, each as a single request through
 * Api::call.
 */
#include "data/ads_api.h"

namespace wb {

QCoro::Task<AdReply> AdsApi::ad(QString placement, QString locale)
{
    ApiQuery query{{QStringLiteral("placement"), placement},
                   {QStringLiteral("platform"), QStringLiteral("macos")},
                   {QStringLiteral("locale"), locale}};
    auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/ads"), {.query = std::move(query)});
    auto answer = co_await std::move(pending);
    co_return AdReply::fromJson(apiwire::requireObject(std::move(answer), "ads"));
}

QCoro::Task<> AdsApi::adEvent(std::int64_t id, QString event)
{
    // The event is percent-encoded as one path segment, so id 12 with "click" gives
    // "/ads/12/click".
    auto pending = m_api.call(QStringLiteral("POST"), QStringLiteral("/ads/") + QString::number(id) + QLatin1Char('/') +
                                                          apiwire::pathComponent(event));
    co_await std::move(pending);
}

} // namespace wb
