/*
 * Reads the ad service's JSON leniently: AdReply::fromJson passes "house" to HouseAd::fromJson,
 * and a text of the wrong kind counts as absent.
 */
#include "models/house_ad.h"

#include "models/json_read.h"

namespace wb {

namespace {

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    // A missing key and a non-text value both read as absent, so a numeric title rejects the whole
    // ad.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return fromStd(it->get<std::string>());
}

} // namespace

std::optional<HouseAd> HouseAd::fromJson(const Json& house)
{
    if (!house.is_object())
        return std::nullopt;
    const std::optional<std::int64_t> id = integerOf(house, "id");
    if (!id)
        return std::nullopt;
    std::optional<QString> title = optionalText(house, "title");
    if (!title)
        return std::nullopt;
    HouseAd ad;
    ad.id = *id;
    ad.title = *title;
    ad.body = optionalText(house, "body");
    ad.cta = optionalText(house, "cta");
    // A missing url becomes an empty text rather than rejecting the ad.
    ad.url = optionalText(house, "url").value_or(QString());
    ad.imageUrl = optionalText(house, "image_url");
    if (ad.imageUrl && ad.imageUrl->isEmpty())
        ad.imageUrl.reset();
    return ad;
}

std::optional<QString> HouseAd::shownBody() const
{
    // An empty body is reported as none, so callers test only for presence.
    if (body && !body->isEmpty())
        return body;
    return std::nullopt;
}

AdReply AdReply::fromJson(const Json& reply)
{
    AdReply read;
    if (!reply.is_object())
        return read;
    read.show = isTrue(reply, "show");
    const auto house = reply.find("house");
    if (house != reply.end())
        read.house = HouseAd::fromJson(*house);
    // The same key is read twice; a fraction such as 2.5 fills only interstitialMinutes.
    read.interstitialMinutes = numberOf(reply, "interstitial_minutes");
    read.interstitialWholeMinutes = integerOf(reply, "interstitial_minutes");
    return read;
}

} // namespace wb
