// The profile's endpoints of FakeAuth: the full name and requisites, the avatar picture and the deletion of the
// account.
#include "support/fake_auth.h"

#include "support/fake_replies.h"

#include <algorithm>
#include <cctype>

namespace wb::test {

namespace {

using namespace replies;

// Also true for an empty string, since all_of holds on an empty range; the INN check below tests
// emptiness first.
bool digitsOnly(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace

// Binds the avatar and account-deletion endpoints to this object's handlers; the picture route
// takes any name after "/media/avatars/", and avatarPicture looks it up by the full path.
void FakeAuth::installProfileRoutes()
{
    FakeService& service = m_service;
    service.on("PUT", "/auth/me/avatar", [this](const FakeRequest& r) { return putAvatar(r); });
    service.on("DELETE", "/auth/me/avatar", [this](const FakeRequest& r) { return deleteAvatar(r); });
    service.on("POST", "/auth/me/delete", [this](const FakeRequest& r) { return deleteMe(r); });
    service.onPattern("GET", "/media/avatars/<name>", [this](const FakeRequest& r) { return avatarPicture(r); });
}

// Takes m_mutex so a test can read while the service answers on its own thread; returns a copy of
// the stored picture, or none when the user has no avatar.
std::optional<FakeAvatar> FakeAuth::avatarOf(const std::string& username) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_avatars.find(username);
    if (it == m_avatars.end())
        return std::nullopt;
    return it->second;
}

bool FakeAuth::hasAccount(const std::string& username) const
{
    std::lock_guard lock(m_mutex);
    return m_accounts.count(username) != 0;
}

// Every check runs before anything is written, so a 422 leaves the account as it was: requisites
// are validated into a local copy, full_name is checked, and only then are both stored. A body
// that is not an object changes nothing and also yields none, the same as success.
std::optional<FakeAnswer> FakeAuth::patchProfile(FakeAccount& account, const Json& body)
{
    if (!body.is_object())
        return std::nullopt;
    Json requisites = account.requisites;
    if (body.contains("requisites")) {
        const Json& given = body["requisites"];
        if (!given.is_object())
            return detail(422, "requisites must be an object");
        for (const auto& [key, value] : given.items()) {
            if (!value.is_string())
                return detail(422, Json{{"field", key}, {"code", "not_text"}});
        }
        // As the real service checks it: an INN is 10 (organisation) or 12 (person) digits.
        const std::string inn = given.value("inn", std::string());
        if (!inn.empty() && (!digitsOnly(inn) || (inn.size() != 10 && inn.size() != 12)))
            return detail(422, Json{{"field", "inn"}, {"code", "invalid"}});
        // The requisites are replaced as a whole, so keys left out of the body are dropped.
        requisites = given;
    }
    if (body.contains("full_name")) {
        if (!body["full_name"].is_string())
            return detail(422, Json{{"field", "full_name"}, {"code", "not_text"}});
        account.fullName = body["full_name"].get<std::string>();
    }
    account.requisites = std::move(requisites);
    return std::nullopt;
}

// Refusals come in this order: a scripted override, then 401 without a known bearer, then 415 for
// a type other than PNG, JPEG or WebP, then 422 for an empty body.
FakeAnswer FakeAuth::putAvatar(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const FakeAccount* found = accountOf(request);
    if (!found)
        return detail(401, Json{{"code", "not_authenticated"}});
    const std::string type = request.header("Content-Type");
    if (type != "image/png" && type != "image/jpeg" && type != "image/webp")
        return detail(415, "unsupported picture type");
    if (request.body.empty())
        return detail(422, "empty picture");
    FakeAccount& account = m_accounts[found->username];
    const FakeAvatar picture{type, request.body};
    // The previous picture's path is removed from the media, so its old URL answers 404.
    if (account.avatarUrl)
        m_media.erase(*account.avatarUrl);
    // The stand-in serves only below "/api", so its media paths start there; the client makes them absolute
    // the same way as the real service's "/media/…" paths.
    const std::string path = "/api/media/avatars/" + std::to_string(account.id) + "-" + std::to_string(++m_uploads) +
                             "." + extensionOf(type);
    // With account id 3 and the fourth upload, the path is "/api/media/avatars/3-4." followed by
    // the type's extension; the counter gives every upload a new URL.
    account.avatarUrl = path;
    m_avatars[account.username] = picture;
    m_media[path] = picture;
    return FakeAnswer::json(document(account));
}

FakeAnswer FakeAuth::deleteAvatar(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const FakeAccount* found = accountOf(request);
    if (!found)
        return detail(401, Json{{"code", "not_authenticated"}});
    FakeAccount& account = m_accounts[found->username];
    // Answers the account document even when there was no avatar, so a repeated call succeeds the
    // same way.
    if (account.avatarUrl)
        m_media.erase(*account.avatarUrl);
    account.avatarUrl.reset();
    m_avatars.erase(account.username);
    return FakeAnswer::json(document(account));
}

FakeAnswer FakeAuth::avatarPicture(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    // Stored paths carry the "/api" prefix while the route sees the path without it, so the prefix
    // is added back; this route asks for no token and honours no override.
    const auto it = m_media.find("/api" + request.path);
    if (it == m_media.end())
        return FakeAnswer::text(404, "not found");
    FakeAnswer answer;
    answer.body = it->second.bytes;
    answer.contentType = it->second.contentType;
    return answer;
}

FakeAnswer FakeAuth::deleteMe(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const FakeAccount* found = accountOf(request);
    if (!found)
        return detail(401, Json{{"code", "not_authenticated"}});
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.value("password", Json()).is_string())
        return detail(422, Json{{"code", "invalid_body"}});
    if (body["password"].get<std::string>() != found->password)
        return detail(403, "wrong password");
    // An administrator may delete their own account only while another administrator remains;
    // otherwise the answer is 409 and nothing changes.
    if (found->isAdmin) {
        const bool another = std::any_of(m_accounts.begin(), m_accounts.end(), [&](const auto& entry) {
            return entry.second.isAdmin && entry.first != found->username;
        });
        if (!another)
            return detail(409, "last administrator");
    }
    // Copied so the name is still at hand after the account's entries are erased below.
    const std::string name = found->username;
    // Drops every session token that maps to this user, so none of them names the account any
    // more.
    for (auto it = m_tokens.begin(); it != m_tokens.end();) {
        if (it->second == name)
            it = m_tokens.erase(it);
        else
            ++it;
    }
    if (const auto picture = m_accounts[name].avatarUrl)
        m_media.erase(*picture);
    m_avatars.erase(name);
    m_accounts.erase(name);
    return FakeAnswer::empty(204);
}

} // namespace wb::test
