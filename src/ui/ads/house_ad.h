#pragma once

#include "models/json.h"

#include <QPixmap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace wb {

class AppScope;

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

    // The house ad of a reply; none when the reply has none or it is not one (no integer id, no text title).
    static std::optional<HouseAd> fromReply(const Json& reply);

    // The body when there is one to show.
    std::optional<QString> shownBody() const;
    // The button's text: the ad's own, else "ad.open".
    QString buttonText() const;
};

// Asks the service for an ad of a placement ("banner" or "interstitial") in a language. Gives the reply only when
// it says "show" with the boolean true; any other reply and every failure give none, and nothing is retried.
QCoro::Task<std::optional<Json>> fetchAd(AppScope& scope, QString placement, QString locale);

// Reports "impression" or "click" for an ad and lets the request run by itself; its failure changes nothing.
void trackAd(AppScope& scope, const HouseAd& ad, const QString& event);

// What a click on an ad does: counts the click, then hands the ad's address to the system browser.
void openAd(AppScope& scope, const HouseAd& ad);
// Hands the ad's address to the system browser when it is a web address; answers whether it did.
bool openAdAddress(const HouseAd& ad);

// Fetches the ad's picture from the server; `done` runs only for a picture that arrived and could be read, and
// only while `context` exists. `failed` runs when there is none to show.
void loadAdPicture(QObject* context, AppScope& scope, const QString& path, std::function<void(QPixmap)> done,
                   std::function<void()> failed);

} // namespace wb
