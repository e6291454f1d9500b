#pragma once

#include "models/house_ad.h"

#include <QPixmap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;

namespace wb {

class AppScope;

// The button's text of an ad: the ad's own, else "ad.open".
QString adButtonText(const HouseAd& ad);

// Asks the service for an ad of a placement ("banner" or "interstitial") in a language. Gives the reply only when
// it says "show" with the boolean true; any other reply and every failure give none, and nothing is retried.
QCoro::Task<std::optional<AdReply>> fetchAd(AppScope& scope, QString placement, QString locale);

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
