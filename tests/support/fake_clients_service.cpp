#include "support/fake_clients_service.h"

#include "support/fake_replies.h"

#include "models/clock.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace wb::test {

namespace {

using namespace replies;

constexpr std::size_t kTokenLength = 24;
constexpr std::size_t kPasswordLength = 12;
const std::string kUrlSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
const std::string kPasswordChars = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";

// Draws each character uniformly from the alphabet with Qt's system generator; with the
// 64-character URL-safe alphabet and length 24 this gives a 24-character token.
std::string randomText(const std::string& alphabet, std::size_t length)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        out += alphabet[QRandomGenerator::system()->bounded(static_cast<quint32>(alphabet.size()))];
    return out;
}

// Whole seconds, as the service writes its creation times: "2026-12-16T10:00:00Z".
std::string nowText()
{
    return Clock::now().toDateTime().toUTC().toString(Qt::ISODate).toStdString();
}

FakeAnswer notFound()
{
    return detail(404, "Not found");
}

// A JSON object body, or none for anything else (text that is not JSON included).
std::optional<Json> objectBody(const FakeRequest& r)
{
    // Parsing without exceptions yields a discarded value for malformed text, so bad JSON and
    // non-object JSON both come back as none.
    Json body = Json::parse(r.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

// Accepts only 10 or 12 digits: "123456789" fails on length and "12345678901a" on its letter.
bool validInn(const std::string& inn)
{
    if (inn.size() != 10 && inn.size() != 12)
        return false;
    return std::all_of(inn.begin(), inn.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

Json linkObject(const FakeClientsService::ReportLink& link)
{
    Json out = Json::object();
    out["id"] = link.id;
    out["employer_id"] = link.employerId;
    out["token"] = link.token;
    out["label"] = link.label;
    out["created_at"] = link.createdAt;
    return out;
}

} // namespace

// The routes capture this object, so it must stay alive while the service can still call them.
FakeClientsService::FakeClientsService(FakeService& http, FakeSyncService& sync, std::string token)
    : m_http(http), m_sync(sync), m_token(std::move(token))
{
    m_http.on("GET", "/employers", [this](const FakeRequest& r) { return listEmployers(r); });
    m_http.onPattern("PATCH", "/employers/<id>", [this](const FakeRequest& r) { return patchEmployer(r); });
    m_http.on("GET", "/report-links", [this](const FakeRequest& r) { return listLinks(r); });
    m_http.on("POST", "/report-links", [this](const FakeRequest& r) { return createLink(r); });
    m_http.onPattern("POST", "/report-links/<id>/regenerate-password",
                     [this](const FakeRequest& r) { return regeneratePassword(r); });
    m_http.onPattern("DELETE", "/report-links/<id>", [this](const FakeRequest& r) { return deleteLink(r); });
}

void FakeClientsService::setTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

// Queues count copies of the status; a count of zero or less queues nothing.
void FakeClientsService::failNext(int count, int status)
{
    std::lock_guard lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_failures.push_back(status);
}

// The check is copied under the lock and called after it is released, so it never runs while
// m_mutex is held.
bool FakeClientsService::authorised(const FakeRequest& r) const
{
    std::function<bool(const std::string&)> check;
    {
        std::lock_guard lock(m_mutex);
        check = m_tokenCheck;
    }
    return bearerAccepted(r, m_token, check);
}

// Failures are spent first, in the order queued, before the token is looked at, so a scripted
// failure answers even a request without a token.
std::optional<FakeAnswer> FakeClientsService::refusal(const FakeRequest& r)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_failures.empty()) {
            const int status = m_failures.front();
            m_failures.erase(m_failures.begin());
            return detail(status, "Internal Server Error");
        }
    }
    if (!authorised(r))
        return detail(401, "Not authenticated");
    return std::nullopt;
}

// Scans the synced records for one whose "id" equals this server id and whose "deleted_at" is
// missing or null; a deleted client counts as absent.
std::optional<Json> FakeClientsService::liveEmployer(std::int64_t id) const
{
    for (const auto& [uuid, rec] : m_sync.employers()) {
        if (rec.value("id", Json()) == Json(id) && rec.value("deleted_at", Json()).is_null())
            return rec;
    }
    return std::nullopt;
}

// Copies the listed fields from the synced record, null for any that is missing, and adds the
// stored requisites or null when none were set.
Json FakeClientsService::clientObject(const Json& employer) const
{
    Json out = Json::object();
    const std::int64_t id = employer.at("id").get<std::int64_t>();
    out["id"] = id;
    out["uuid"] = employer.value("uuid", Json());
    out["name"] = employer.value("name", Json());
    out["color"] = employer.value("color", Json());
    out["hourly_rate"] = employer.value("hourly_rate", Json());
    const auto it = m_requisites.find(id);
    out["requisites"] = it == m_requisites.end() ? Json(nullptr) : it->second;
    return out;
}

// Draws again until no existing link carries the token, so tokens stay unique within m_links.
std::string FakeClientsService::freshToken() const
{
    for (;;) {
        std::string token = randomText(kUrlSafe, kTokenLength);
        const bool taken =
            std::any_of(m_links.begin(), m_links.end(), [&](const ReportLink& l) { return l.token == token; });
        if (!taken)
            return token;
    }
}

// Runs with m_mutex held by both callers; ids start at 1 and only grow, so an id is not given out
// again after its link is deleted.
FakeClientsService::ReportLink FakeClientsService::makeLink(std::int64_t employerId, std::string label,
                                                            std::string token, std::string password)
{
    ReportLink link;
    link.id = m_nextLinkId++;
    link.employerId = employerId;
    link.token = token.empty() ? freshToken() : std::move(token);
    link.label = std::move(label);
    link.createdAt = nowText();
    link.password = password.empty() ? randomText(kPasswordChars, kPasswordLength) : std::move(password);
    m_links.push_back(link);
    return link;
}

FakeAnswer FakeClientsService::listEmployers(const FakeRequest& r)
{
    if (auto refused = refusal(r))
        return *refused;
    std::vector<Json> live;
    for (const auto& [uuid, rec] : m_sync.employers()) {
        if (rec.value("deleted_at", Json()).is_null())
            live.push_back(rec);
    }
    // The service lists clients in the order it made them.
    std::sort(live.begin(), live.end(), [](const Json& a, const Json& b) {
        // Orders by server id: records with ids 3, 1, 2 come out as 1, 2, 3.
        return a.at("id").get<std::int64_t>() < b.at("id").get<std::int64_t>();
    });
    Json out = Json::array();
    // The records are gathered and sorted before the lock is taken; only clientObject's read of
    // m_requisites needs it.
    std::lock_guard lock(m_mutex);
    for (const Json& rec : live)
        out.push_back(clientObject(rec));
    return FakeAnswer::json(out);
}

FakeAnswer FakeClientsService::patchEmployer(const FakeRequest& r)
{
    if (auto refused = refusal(r))
        return *refused;
    const auto id = idOf(r.param("id"));
    // An unparsable, unknown or deleted id answers 404 before the body is examined.
    const std::optional<Json> employer = id ? liveEmployer(*id) : std::nullopt;
    if (!employer)
        return notFound();
    const std::optional<Json> body = objectBody(r);
    if (!body || !body->contains("requisites") || !body->at("requisites").is_object())
        return detail(422, "requisites must be an object");
    const Json& requisites = body->at("requisites");
    for (const auto& [key, value] : requisites.items()) {
        if (!value.is_string())
            return fieldError(key, "must be text");
    }
    // Every value is known to be text at this point; an empty INN is accepted, any other must pass
    // validInn.
    if (const auto inn = requisites.find("inn"); inn != requisites.end()) {
        const std::string text = inn->get<std::string>();
        if (!text.empty() && !validInn(text))
            return fieldError("inn", "invalid");
    }
    std::lock_guard lock(m_mutex);
    // The stored requisites are replaced whole, not merged with the previous ones.
    m_requisites[*id] = requisites;
    return FakeAnswer::json(clientObject(*employer));
}

FakeAnswer FakeClientsService::listLinks(const FakeRequest& r)
{
    if (auto refused = refusal(r))
        return *refused;
    std::lock_guard lock(m_mutex);
    Json out = Json::array();
    for (const ReportLink& link : m_links)
        out.push_back(linkObject(link));
    return FakeAnswer::json(out);
}

FakeAnswer FakeClientsService::createLink(const FakeRequest& r)
{
    if (auto refused = refusal(r))
        return *refused;
    const std::optional<Json> body = objectBody(r);
    if (!body || !body->contains("employer_id") || !body->at("employer_id").is_number_integer())
        return fieldError("employer_id", "must be an integer");
    // A missing label becomes the empty string; a label that is not text is a field error.
    const Json label = body->value("label", Json(""));
    if (!label.is_string())
        return fieldError("label", "must be text");
    const std::int64_t employerId = body->at("employer_id").get<std::int64_t>();
    if (!liveEmployer(employerId))
        return notFound();
    std::lock_guard lock(m_mutex);
    // Empty token and password make makeLink generate both; the password and url_path appear only
    // in this answer, and the password again only in regeneratePassword's.
    const ReportLink link = makeLink(employerId, label.get<std::string>(), {}, {});
    Json out = linkObject(link);
    out["url_path"] = "/report/" + link.token;
    out["password"] = link.password;
    return FakeAnswer::json(out);
}

FakeAnswer FakeClientsService::regeneratePassword(const FakeRequest& r)
{
    if (auto refused = refusal(r))
        return *refused;
    const auto id = idOf(r.param("id"));
    std::lock_guard lock(m_mutex);
    // An id that does not parse matches no link, so it answers 404 like an unknown one.
    const auto it =
        std::find_if(m_links.begin(), m_links.end(), [&](const ReportLink& l) { return id && l.id == *id; });
    if (it == m_links.end())
        return notFound();
    // The old password stops matching at once; passwordMatches compares against this new one.
    it->password = randomText(kPasswordChars, kPasswordLength);
    return FakeAnswer::json(Json::object({{"password", it->password}}));
}

FakeAnswer FakeClientsService::deleteLink(const FakeRequest& r)
{
    if (auto refused = refusal(r))
        return *refused;
    const auto id = idOf(r.param("id"));
    std::lock_guard lock(m_mutex);
    const auto it =
        std::find_if(m_links.begin(), m_links.end(), [&](const ReportLink& l) { return id && l.id == *id; });
    if (it == m_links.end())
        return notFound();
    m_links.erase(it);
    return FakeAnswer::empty(204);
}

std::vector<FakeClientsService::ReportLink> FakeClientsService::links() const
{
    std::lock_guard lock(m_mutex);
    return m_links;
}

// Token and password must both belong to the same link.
bool FakeClientsService::passwordMatches(const std::string& token, const std::string& password) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_links.begin(), m_links.end(),
                       [&](const ReportLink& l) { return l.token == token && l.password == password; });
}

FakeClientsService::ReportLink FakeClientsService::putLink(std::int64_t employerId, std::string label,
                                                           std::string token, std::string password)
{
    std::lock_guard lock(m_mutex);
    return makeLink(employerId, std::move(label), std::move(token), std::move(password));
}

std::optional<Json> FakeClientsService::requisitesOf(std::int64_t employerId) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_requisites.find(employerId);
    if (it == m_requisites.end())
        return std::nullopt;
    return it->second;
}

void FakeClientsService::putRequisites(std::int64_t employerId, Json requisites)
{
    std::lock_guard lock(m_mutex);
    m_requisites[employerId] = std::move(requisites);
}

} // namespace wb::test
