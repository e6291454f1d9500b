#pragma once

#include "models/json.h"
#include "support/fake_service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wb::test {

// A stand-in of the service's house ads on top of FakeService.
// The administration side, for a bearer token the token check approves and an administrator the admin check
// approves (401 / 403 otherwise):
// - GET "/admin/ads": every ad, newest (highest id) first, each as {"id", "placement", "title", "body", "cta",
//   "url", "locale", "weight", "active", "image_url", "impressions", "clicks"};
// - POST "/admin/ads": creates an ad from the body, answers it with its new id and both counts 0;
// - PUT "/admin/ads/<id>": replaces the fields the body gives; "image_base64" "" removes the picture, a
//   picture's Base64 text with "image_mime" stores it at a fresh "/api/media/ads/<id>-<n>.<ext>" (served by
//   GET, like FakeAuth's avatars); 404 for an unknown id;
// - DELETE "/admin/ads/<id>": 204, 404 for an unknown id.
// A title left empty, a "url" that does not start with "http", a weight that is no whole number or a picture
// that is no Base64 text is refused with 422 and a text "detail".
// The public side the board asks, for anyone:
// - GET "/ads?placement=&platform=&locale=": {"show": true, "house": {…}, "interstitial_minutes": N} with the
//   active ad of that placement for that language (its locale null or equal to the query's) of the highest
//   weight, the lowest id among equals; {"show": false} when there is none;
// - POST "/ads/<id>/impression" and "/ads/<id>/click": count into the ad, 204; 404 for an unknown ad or event.
// Thread-safe: the service answers on its own thread.
class FakeAdsService
{
public:
    explicit FakeAdsService(FakeService& http, std::string token = "tok");

    // Accepts the bearer tokens this function approves instead of the one fixed token (e.g. FakeAuth's).
    void setTokenCheck(std::function<bool(const std::string&)> check);
    // Which approved tokens belong to administrators; without a check every approved token does.
    void setAdminCheck(std::function<bool(const std::string&)> check);
    // The gap between two full-screen ads the public answer announces (30 unless set).
    void setInterstitialMinutes(int minutes);

    // Adds an ad as the administrators would have made it; fields it lacks get their defaults. Answers its id.
    std::int64_t addAd(Json fields);
    // The ads as stored now, by id.
    std::vector<Json> ads() const;
    std::optional<Json> ad(std::int64_t id) const;
    // The picture stored for an ad's "image_url", as it was uploaded; none without one.
    std::optional<std::string> pictureAt(const std::string& imageUrl) const;

private:
    struct Picture
    {
        std::string mime;
        std::string bytes;
    };

    bool authorised(const FakeRequest& r) const;
    bool administrator(const FakeRequest& r) const;
    std::optional<FakeAnswer> refuseAdmin(const FakeRequest& r) const;
    // Applies the body's fields to an ad; an answer when the body is refused.
    std::optional<FakeAnswer> apply(Json& ad, const Json& body);

    FakeAnswer list(const FakeRequest& r);
    FakeAnswer create(const FakeRequest& r);
    FakeAnswer change(const FakeRequest& r);
    FakeAnswer remove(const FakeRequest& r);
    FakeAnswer publicAd(const FakeRequest& r);
    FakeAnswer event(const FakeRequest& r);
    FakeAnswer picture(const FakeRequest& r);

    std::string m_token;
    mutable std::mutex m_mutex;
    std::function<bool(const std::string&)> m_tokenCheck;
    std::function<bool(const std::string&)> m_adminCheck;
    int m_interstitialMinutes = 30;
    std::map<std::int64_t, Json> m_ads;
    std::map<std::string, Picture> m_media;
    std::int64_t m_nextId = 1;
    int m_uploads = 0;
};

} // namespace wb::test
