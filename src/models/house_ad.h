#pragma once

#include "models/json.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace wb {

// A house ad as the service hands it out under "house" of an ad reply.
struct HouseAd
{
    std::int64_t id = 0;
    QString title;
    std::optional<QString> body;
    std::optional<QString> cta;
    QString url;
    // A server-relative path of the picture.
    std::optional<QString> imageUrl;

    bool operator==(const HouseAd&) const = default;

    // None when `house` is no ad: no object, no integer id or no text title. A text field of another kind is
    // absent, an empty picture path too.
    static std::optional<HouseAd> fromJson(const Json& house);

    // The body when there is one to show.
    std::optional<QString> shownBody() const;
};

// The service's answer to a request for an ad of a placement.
struct AdReply
{
    // Only the boolean true: a "true" text or a 1 is no consent to show anything.
    bool show = false;
    std::optional<HouseAd> house;
    // "interstitial_minutes" read both as any finite number and as a whole number that fits 64 bits, so that the
    // gap can be told from a fraction, a huge number and a number the server did not send.
    std::optional<double> interstitialMinutes;
    std::optional<std::int64_t> interstitialWholeMinutes;

    bool operator==(const AdReply&) const = default;

    static AdReply fromJson(const Json& reply);
};

} // namespace wb
