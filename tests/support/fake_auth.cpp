#include "support/fake_auth.h"

namespace wb::test {

namespace {

FakeAnswer errorAnswer(int status, const char* code)
{
    return FakeAnswer::json(Json{{"detail", {{"code", code}}}}, status);
}

} // namespace

FakeAuth::FakeAuth(FakeService& service) : m_service(service)
{
    installRoutes();
}

void FakeAuth::installRoutes()
{
    FakeService& service = m_service;
    service.on("POST", "/auth/login", [this](const FakeRequest& r) { return login(r); });
    service.on("POST", "/auth/logout", [this](const FakeRequest& r) { return logout(r); });
    service.on("GET", "/auth/me", [this](const FakeRequest& r) { return me(r); });
    service.on("PATCH", "/auth/me", [this](const FakeRequest& r) { return patchMe(r); });
    installProfileRoutes();
}

void FakeAuth::addAccount(FakeAccount account)
{
    std::lock_guard lock(m_mutex);
    m_accounts[account.username] = std::move(account);
}

std::string FakeAuth::issueToken(const std::string& username)
{
    std::lock_guard lock(m_mutex);
    return newToken(m_accounts.at(username));
}

bool FakeAuth::tokenValid(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    return m_tokens.count(token) != 0;
}

std::optional<std::string> FakeAuth::localeOf(const std::string& username) const
{
    std::lock_guard lock(m_mutex);
    return m_accounts.at(username).locale;
}

std::optional<std::string> FakeAuth::usernameOf(const std::string& token) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_tokens.find(token);
    if (it == m_tokens.end())
        return std::nullopt;
    return it->second;
}

std::optional<Json> FakeAuth::documentOf(const std::string& username) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_accounts.find(username);
    if (it == m_accounts.end())
        return std::nullopt;
    return document(it->second);
}

void FakeAuth::setFullName(const std::string& username, std::string fullName)
{
    std::lock_guard lock(m_mutex);
    m_accounts.at(username).fullName = std::move(fullName);
}

void FakeAuth::setRequisites(const std::string& username, Json requisites)
{
    std::lock_guard lock(m_mutex);
    m_accounts.at(username).requisites = std::move(requisites);
}

void FakeAuth::failWith(std::optional<int> status)
{
    std::lock_guard lock(m_mutex);
    m_failStatus = status;
}

void FakeAuth::setUnreachable(bool unreachable)
{
    std::lock_guard lock(m_mutex);
    m_unreachable = unreachable;
}

Json FakeAuth::session(const FakeAccount& account, const std::string& token)
{
    return Json{{"token", token},
                {"id", account.id},
                {"username", account.username},
                {"locale", account.locale ? Json(*account.locale) : Json(nullptr)}};
}

Json FakeAuth::document(const FakeAccount& account)
{
    return Json{{"id", account.id},
                {"username", account.username},
                {"email", account.username + "@example.test"},
                {"locale", account.locale ? Json(*account.locale) : Json(nullptr)},
                {"is_admin", account.isAdmin},
                {"full_name", account.fullName},
                {"requisites", account.requisites},
                {"avatar_url", account.avatarUrl ? Json(*account.avatarUrl) : Json(nullptr)}};
}

std::optional<FakeAnswer> FakeAuth::override() const
{
    if (m_unreachable) {
        FakeAnswer cut = FakeAnswer::json(Json{{"cut", true}});
        cut.dropAfter = 0;
        return cut;
    }
    if (m_failStatus) {
        if (*m_failStatus >= 500)
            return FakeAnswer::text(*m_failStatus, "<html><body>Service Unavailable</body></html>", "text/html");
        return errorAnswer(*m_failStatus, "failure");
    }
    return std::nullopt;
}

const FakeAccount* FakeAuth::accountOf(const FakeRequest& request) const
{
    const std::string header = request.header("Authorization");
    const std::string prefix = "Bearer ";
    if (header.rfind(prefix, 0) != 0)
        return nullptr;
    const auto token = m_tokens.find(header.substr(prefix.size()));
    if (token == m_tokens.end())
        return nullptr;
    const auto account = m_accounts.find(token->second);
    return account == m_accounts.end() ? nullptr : &account->second;
}

std::string FakeAuth::newToken(const FakeAccount& account)
{
    std::string token = "tok-" + std::to_string(account.id) + "-" + std::to_string(++m_issued) + "-s3cr3t";
    m_tokens[token] = account.username;
    return token;
}

FakeAnswer FakeAuth::login(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.value("username", Json()).is_string() || !body.value("password", Json()).is_string())
        return errorAnswer(422, "invalid_body");
    const auto account = m_accounts.find(body["username"].get<std::string>());
    if (account == m_accounts.end() || account->second.password != body["password"].get<std::string>())
        return errorAnswer(401, "invalid_credentials");
    if (!account->second.verified)
        return errorAnswer(403, "email_not_verified");
    return FakeAnswer::json(session(account->second, newToken(account->second)));
}

FakeAnswer FakeAuth::logout(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const std::string header = request.header("Authorization");
    if (header.rfind("Bearer ", 0) != 0 || m_tokens.erase(header.substr(7)) == 0)
        return errorAnswer(401, "not_authenticated");
    return FakeAnswer::empty(204);
}

FakeAnswer FakeAuth::me(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const FakeAccount* account = accountOf(request);
    if (!account)
        return errorAnswer(401, "not_authenticated");
    return FakeAnswer::json(document(*account));
}

FakeAnswer FakeAuth::patchMe(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const FakeAccount* found = accountOf(request);
    if (!found)
        return errorAnswer(401, "not_authenticated");
    FakeAccount& account = m_accounts[found->username];
    const Json body = Json::parse(request.body, nullptr, false);
    if (body.is_object() && body.contains("locale")) {
        if (!body["locale"].is_string())
            return errorAnswer(422, "invalid_locale");
        account.locale = body["locale"].get<std::string>();
    }
    if (auto refused = patchProfile(account, body))
        return *refused;
    return FakeAnswer::json(document(account));
}

} // namespace wb::test
