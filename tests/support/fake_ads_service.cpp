/*
 * Stands in for the ads service on a FakeService, keeping each ad as a JSON object in `m_ads`
 * keyed by id and each uploaded picture in `m_media` keyed by the path that the ad's "image_url"
 * holds. The admin endpoints under "/admin/ads" check the bearer token, then the administrator
 * check, before taking `m_mutex`. Creating and changing an ad both go through `apply`, which
 * validates the merged result and swaps pictures. The public endpoints need no token: "/ads" picks
 * one ad to show, events bump its counters, and "/media/ads/<name>" serves the stored picture
 * bytes. Every handler reads and writes shared state under `m_mutex`, and the checks are copied
 * out under it before they are called.
 */
#include "support/fake_ads_service.h"

#include "support/fake_replies.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <algorithm>

namespace wb::test {

namespace {

using namespace replies;

// Only 1 to 18 ASCII digits are accepted, so stoll cannot overflow; "-1", "1e3", "" or a 19-digit
// id give nullopt, which the handlers answer with 404.
std::optional<std::int64_t> idParam(const FakeRequest& r)
{
    const std::string raw = r.param("id");
    if (raw.empty() || raw.size() > 18 ||
        !std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(raw);
}

bool isText(const Json& value)
{
    return value.is_string();
}

// The fields every ad starts with; the default url passes apply's "http" prefix check but the
// empty title does not, so a create must send a title.
Json defaults()
{
    return Json{{"id", 0},        {"placement", "banner"}, {"title", ""},       {"body", nullptr},
                {"cta", nullptr}, {"url", "https://"},     {"locale", nullptr}, {"weight", 1},
                {"active", true}, {"image_url", nullptr},  {"impressions", 0},  {"clicks", 0}};
}

} // namespace

FakeAdsService::FakeAdsService(FakeService& http, std::string token) : m_token(std::move(token))
{
    http.on("GET", "/admin/ads", [this](const FakeRequest& r) { return list(r); });
    http.on("POST", "/admin/ads", [this](const FakeRequest& r) { return create(r); });
    http.onPattern("PUT", "/admin/ads/<id>", [this](const FakeRequest& r) { return change(r); });
    http.onPattern("DELETE", "/admin/ads/<id>", [this](const FakeRequest& r) { return remove(r); });
    http.on("GET", "/ads", [this](const FakeRequest& r) { return publicAd(r); });
    http.onPattern("POST", "/ads/<id>/<event>", [this](const FakeRequest& r) { return event(r); });
    http.onPattern("GET", "/media/ads/<name>", [this](const FakeRequest& r) { return picture(r); });
}

void FakeAdsService::setTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

void FakeAdsService::setAdminCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_adminCheck = std::move(check);
}

void FakeAdsService::setInterstitialMinutes(int minutes)
{
    std::lock_guard lock(m_mutex);
    m_interstitialMinutes = minutes;
}

// Seeds an ad without apply's checks, so a test can store any fields; "id" is always overwritten
// with the next id. An "image_url" set here has no picture in m_media.
std::int64_t FakeAdsService::addAd(Json fields)
{
    std::lock_guard lock(m_mutex);
    Json ad = defaults();
    const std::int64_t id = m_nextId++;
    for (auto& [key, value] : fields.items())
        ad[key] = value;
    ad["id"] = id;
    m_ads[id] = std::move(ad);
    return id;
}

std::vector<Json> FakeAdsService::ads() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Json> all;
    for (const auto& [id, ad] : m_ads)
        all.push_back(ad);
    return all;
}

std::optional<Json> FakeAdsService::ad(std::int64_t id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_ads.find(id);
    if (it == m_ads.end())
        return std::nullopt;
    return it->second;
}

// The key is the full path, starting "/api/media/ads/".
std::optional<std::string> FakeAdsService::pictureAt(const std::string& imageUrl) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_media.find(imageUrl);
    if (it == m_media.end())
        return std::nullopt;
    return it->second.bytes;
}

bool FakeAdsService::authorised(const FakeRequest& r) const
{
    std::function<bool(const std::string&)> check;
    {
        std::lock_guard lock(m_mutex);
        check = m_tokenCheck;
    }
    return bearerAccepted(r, m_token, check);
}

// Without a check, every accepted token counts as an administrator; with one, a header lacking the
// "Bearer " prefix is refused.
bool FakeAdsService::administrator(const FakeRequest& r) const
{
    std::function<bool(const std::string&)> check;
    {
        std::lock_guard lock(m_mutex);
        check = m_adminCheck;
    }
    if (!check)
        return true;
    const std::string header = r.header("Authorization");
    return header.rfind("Bearer ", 0) == 0 && check(header.substr(7));
}

std::optional<FakeAnswer> FakeAdsService::refuseAdmin(const FakeRequest& r) const
{
    if (!authorised(r))
        return detail(401, "unauthorised");
    if (!administrator(r))
        return detail(403, "administrators only");
    return std::nullopt;
}

// All edits go to the copy `next`, and every 422 is returned before m_media is touched, so a
// refused body leaves both the ad and its picture unchanged.
std::optional<FakeAnswer> FakeAdsService::apply(Json& ad, const Json& body)
{
    if (!body.is_object())
        return detail(422, "the body is not an object");
    Json next = ad;
    for (const char* key : {"placement", "title", "url"}) {
        if (body.contains(key)) {
            if (!isText(body[key]))
                return detail(422, std::string(key) + " must be a text");
            next[key] = body[key];
        }
    }
    for (const char* key : {"body", "cta", "locale"}) {
        if (body.contains(key)) {
            if (!isText(body[key]) && !body[key].is_null())
                return detail(422, std::string(key) + " must be a text or null");
            next[key] = body[key];
        }
    }
    if (body.contains("weight")) {
        if (!body["weight"].is_number_integer())
            return detail(422, "weight must be a whole number");
        next["weight"] = body["weight"];
    }
    if (body.contains("active")) {
        if (!body["active"].is_boolean())
            return detail(422, "active must be true or false");
        next["active"] = body["active"];
    }
    // Validation runs on the merged ad, so a PUT carrying only "weight" still fails if the stored
    // placement, title or url is invalid.
    const std::string placement = next["placement"].get<std::string>();
    if (placement != "banner" && placement != "interstitial")
        return detail(422, "placement must be banner or interstitial");
    if (next["title"].get<std::string>().empty())
        return detail(422, "title is required");
    if (next["url"].get<std::string>().rfind("http", 0) != 0)
        return detail(422, "url must start with http");
    std::optional<Picture> picture;
    bool removePicture = false;
    if (body.contains("image_base64")) {
        if (!isText(body["image_base64"]))
            return detail(422, "image_base64 must be a text");
        const std::string text = body["image_base64"].get<std::string>();
        // An empty text removes the picture; a non-empty one must decode strictly, and a missing,
        // non-text or empty "image_mime" becomes "image/jpeg".
        if (text.empty()) {
            removePicture = true;
        } else {
            const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return detail(422, "image_base64 is no Base64 text");
            const std::string mime =
                body.contains("image_mime") && isText(body["image_mime"]) ? body["image_mime"].get<std::string>() : "";
            picture = Picture{mime.empty() ? "image/jpeg" : mime, decoded.decoded.toStdString()};
        }
    }
    // Replacing or removing a picture erases the old bytes, so the old path answers 404
    // afterwards.
    if (removePicture || picture) {
        if (next["image_url"].is_string())
            m_media.erase(next["image_url"].get<std::string>());
        next["image_url"] = nullptr;
    }
    // m_uploads counts over all ads, so each upload gets a new path: ad 3 after two earlier
    // uploads is stored at "/api/media/ads/3-3." followed by the extension for its mime type.
    if (picture) {
        // The stand-in serves only below "/api", so its media paths start there, as FakeAuth's avatars do.
        const std::string path = "/api/media/ads/" + std::to_string(next["id"].get<std::int64_t>()) + "-" +
                                 std::to_string(++m_uploads) + "." + extensionOf(picture->mime);
        m_media[path] = *picture;
        next["image_url"] = path;
    }
    ad = std::move(next);
    return std::nullopt;
}

// Ads are listed newest first, walking the ids in reverse.
FakeAnswer FakeAdsService::list(const FakeRequest& r)
{
    if (auto refused = refuseAdmin(r))
        return *refused;
    std::lock_guard lock(m_mutex);
    Json all = Json::array();
    for (auto it = m_ads.rbegin(); it != m_ads.rend(); ++it)
        all.push_back(it->second);
    return FakeAnswer::json(all);
}

FakeAnswer FakeAdsService::create(const FakeRequest& r)
{
    if (auto refused = refuseAdmin(r))
        return *refused;
    // An unreadable body becomes a discarded value, which is not an object, so apply answers 422.
    const Json body = Json::parse(r.body, nullptr, false);
    std::lock_guard lock(m_mutex);
    Json ad = defaults();
    // The id is set before apply so a picture path can name it, but m_nextId advances only when
    // apply succeeds, so a refused create does not use up an id.
    ad["id"] = m_nextId;
    if (auto refused = apply(ad, body))
        return *refused;
    m_ads[m_nextId++] = ad;
    return FakeAnswer::json(ad, 201);
}

FakeAnswer FakeAdsService::change(const FakeRequest& r)
{
    if (auto refused = refuseAdmin(r))
        return *refused;
    // A non-numeric id is answered like an unknown one, with 404.
    const std::optional<std::int64_t> id = idParam(r);
    const Json body = Json::parse(r.body, nullptr, false);
    std::lock_guard lock(m_mutex);
    const auto it = id ? m_ads.find(*id) : m_ads.end();
    if (it == m_ads.end())
        return detail(404, "no such ad");
    if (auto refused = apply(it->second, body))
        return *refused;
    return FakeAnswer::json(it->second);
}

FakeAnswer FakeAdsService::remove(const FakeRequest& r)
{
    if (auto refused = refuseAdmin(r))
        return *refused;
    const std::optional<std::int64_t> id = idParam(r);
    std::lock_guard lock(m_mutex);
    const auto it = id ? m_ads.find(*id) : m_ads.end();
    if (it == m_ads.end())
        return detail(404, "no such ad");
    // Deleting an ad also drops its stored picture.
    if (it->second["image_url"].is_string())
        m_media.erase(it->second["image_url"].get<std::string>());
    m_ads.erase(it);
    return FakeAnswer::empty(204);
}

// A request without "placement" compares the empty string and matches no ad, so the answer is
// {"show": false}.
FakeAnswer FakeAdsService::publicAd(const FakeRequest& r)
{
    const auto params = queryParams(r.query);
    const auto localeParam = params.find("locale");
    const std::string placement = params.count("placement") ? params.at("placement") : std::string();
    const std::optional<std::string> locale =
        localeParam == params.end() ? std::nullopt : std::optional<std::string>(localeParam->second);
    std::lock_guard lock(m_mutex);
    const Json* best = nullptr;
    for (const auto& [id, ad] : m_ads) {
        if (ad["placement"] != placement || ad["active"] != true)
            continue;
        // An ad without a locale matches any request; one with a locale needs the same "locale" in
        // the query.
        if (!ad["locale"].is_null() && (!locale || ad["locale"] != *locale))
            continue;
        // Ids ascend, so among equal weights the oldest ad stays.
        if (!best || ad["weight"].get<std::int64_t>() > (*best)["weight"].get<std::int64_t>())
            best = &ad;
    }
    if (!best)
        return FakeAnswer::json(Json{{"show", false}});
    Json house = Json::object();
    // The public answer carries only these keys; placement, weight, activity and counters stay
    // out.
    for (const char* key : {"id", "title", "body", "cta", "url", "image_url"})
        house[key] = (*best)[key];
    return FakeAnswer::json(Json{{"show", true}, {"house", house}, {"interstitial_minutes", m_interstitialMinutes}});
}

// No token is needed; any event other than "impression" or "click", or an unknown id, gets 404.
FakeAnswer FakeAdsService::event(const FakeRequest& r)
{
    const std::optional<std::int64_t> id = idParam(r);
    const std::string name = r.param("event");
    const char* counter = name == "impression" ? "impressions" : name == "click" ? "clicks" : nullptr;
    std::lock_guard lock(m_mutex);
    const auto it = id ? m_ads.find(*id) : m_ads.end();
    if (!counter || it == m_ads.end())
        return detail(404, "no such ad or event");
    it->second[counter] = it->second[counter].get<std::int64_t>() + 1;
    return FakeAnswer::empty(204);
}

// The route matches below "/media/ads/", while stored keys start with "/api", so the prefix is
// added for the lookup.
FakeAnswer FakeAdsService::picture(const FakeRequest& r)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_media.find("/api" + r.path);
    if (it == m_media.end())
        return FakeAnswer::text(404, "not found");
    FakeAnswer answer;
    answer.body = it->second.bytes;
    answer.contentType = it->second.mime;
    return answer;
}

} // namespace wb::test
