#include "ui/ads/house_ad.h"

#include "data/ads_api.h"
#include "l10n/l10n_context.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/web_links.h"
#include "ui/kit/remote_pictures.h"
#include "ui/kit/server_url.h"

#include <exception>

namespace wb {

namespace {

QCoro::Task<> sendEvent(AdsApi& api, std::int64_t id, QString event)
{
    try {
        auto sending = api.adEvent(id, std::move(event));
        co_await std::move(sending);
    } catch (...) {
        // An event that did not arrive is one showing or click less in the counts; nothing to tell the user.
    }
}

} // namespace

QString adButtonText(const HouseAd& ad)
{
    if (ad.cta && !ad.cta->isEmpty())
        return *ad.cta;
    return L10nContext::instance().t(QStringLiteral("ad.open"));
}

QCoro::Task<std::optional<AdReply>> fetchAd(AppScope& scope, QString placement, QString locale)
{
    AdsApi& api = scope.adsApi();
    try {
        auto asking = api.ad(std::move(placement), std::move(locale));
        AdReply reply = co_await std::move(asking);
        if (!reply.show)
            co_return std::nullopt;
        co_return reply;
    } catch (...) {
        // No ad is the answer to every failure: the board works the same without one.
        co_return std::nullopt;
    }
}

void trackAd(AppScope& scope, const HouseAd& ad, const QString& event)
{
    detach(sendEvent(scope.adsApi(), ad.id, event));
}

bool openAdAddress(const HouseAd& ad)
{
    // The address comes from the server and the system opener would start whatever its scheme names (a file, a
    // program's own scheme): only a web address is handed on. The click has been counted either way.
    return openWebAddress(ad.url);
}

void openAd(AppScope& scope, const HouseAd& ad)
{
    trackAd(scope, ad, QStringLiteral("click"));
    openAdAddress(ad);
}

void loadAdPicture(QObject* context, AppScope& scope, const QString& path, std::function<void(QPixmap)> done,
                   std::function<void()> failed)
{
    RemotePictures::instance().fetch(
        serverUrl(scope.api(), path), context, [done](const QPixmap& picture) { done(picture); }, std::move(failed));
}

} // namespace wb
