#include "ui/ads/house_ad.h"

#include "data/account_api.h"
#include "l10n/l10n_context.h"
#include "models/json_read.h"
#include "platform/async.h"
#include "state/app_scope.h"
#include "ui/kit/web_links.h"
#include "ui/kit/remote_pictures.h"
#include "ui/kit/server_url.h"

#include <exception>

namespace wb {

namespace {

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return fromStd(it->get<std::string>());
}

QCoro::Task<> sendEvent(AccountApi& api, std::int64_t id, QString event)
{
    try {
        auto sending = api.adEvent(id, std::move(event));
        co_await std::move(sending);
    } catch (...) {
        // An event that did not arrive is one showing or click less in the counts; nothing to tell the user.
    }
}

} // namespace

std::optional<HouseAd> HouseAd::fromReply(const Json& reply)
{
    if (!reply.is_object())
        return std::nullopt;
    const auto house = reply.find("house");
    if (house == reply.end() || !house->is_object())
        return std::nullopt;
    const std::optional<std::int64_t> id = integerOf(*house, "id");
    if (!id)
        return std::nullopt;
    std::optional<QString> title = optionalText(*house, "title");
    if (!title)
        return std::nullopt;
    HouseAd ad;
    ad.id = *id;
    ad.title = *title;
    ad.body = optionalText(*house, "body");
    ad.cta = optionalText(*house, "cta");
    ad.url = optionalText(*house, "url").value_or(QString());
    ad.imageUrl = optionalText(*house, "image_url");
    if (ad.imageUrl && ad.imageUrl->isEmpty())
        ad.imageUrl.reset();
    return ad;
}

std::optional<QString> HouseAd::shownBody() const
{
    if (body && !body->isEmpty())
        return body;
    return std::nullopt;
}

QString HouseAd::buttonText() const
{
    if (cta && !cta->isEmpty())
        return *cta;
    return L10nContext::instance().t(QStringLiteral("ad.open"));
}

QCoro::Task<std::optional<Json>> fetchAd(AppScope& scope, QString placement, QString locale)
{
    AccountApi& api = scope.accountApi();
    try {
        auto asking = api.ad(std::move(placement), std::move(locale));
        Json reply = co_await std::move(asking);
        const auto show = reply.find("show");
        // Only the boolean itself: a "true" text or a 1 is no consent to show anything.
        if (show == reply.end() || !show->is_boolean() || !show->get<bool>())
            co_return std::nullopt;
        co_return reply;
    } catch (...) {
        // No ad is the answer to every failure: the board works the same without one.
        co_return std::nullopt;
    }
}

void trackAd(AppScope& scope, const HouseAd& ad, const QString& event)
{
    detach(sendEvent(scope.accountApi(), ad.id, event));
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
