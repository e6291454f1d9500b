/*
 * Serves the sign-in, registration, verification and password-reset endpoints on a FakeService
 * from in-memory accounts keyed by username, with session tokens and mailed tokens each mapped
 * back to a username. Every handler takes m_mutex first, then lets override() answer in place of
 * the real logic, then parses and checks the body before it touches any state. Private helpers
 * such as accountOf, newToken and sendMail do not lock; they expect the caller to already hold
 * m_mutex. Session tokens and mail tokens draw on the same m_issued counter, so no two tokens
 * share a number.
 */
#include "support/fake_auth.h"

#include <algorithm>

namespace wb::test {

namespace {

// Error bodies nest the code under "detail", e.g. errorAnswer(401, "invalid_credentials") gives
// {"detail":{"code":"invalid_credentials"}} with status 401.
FakeAnswer errorAnswer(int status, const char* code)
{
    return FakeAnswer::json(Json{{"detail", {{"code", code}}}}, status);
}

} // namespace

// Routes are installed here, so the service answers auth requests as soon as the helper exists.
FakeAuth::FakeAuth(FakeService& service) : m_service(service)
{
    installRoutes();
}

// Each handler captures this, so the helper must stay alive for as long as the service can still
// call these routes. Calling this again registers the same paths anew.
void FakeAuth::installRoutes()
{
    FakeService& service = m_service;
    service.on("POST", "/auth/login", [this](const FakeRequest& r) { return login(r); });
    service.on("POST", "/auth/logout", [this](const FakeRequest& r) { return logout(r); });
    service.on("GET", "/auth/me", [this](const FakeRequest& r) { return me(r); });
    service.on("PATCH", "/auth/me", [this](const FakeRequest& r) { return patchMe(r); });
    service.on("POST", "/auth/register", [this](const FakeRequest& r) { return registerAccount(r); });
    service.on("POST", "/auth/resend-verification", [this](const FakeRequest& r) { return resendVerification(r); });
    service.on("POST", "/auth/verify-email", [this](const FakeRequest& r) { return verifyEmail(r); });
    service.on("POST", "/auth/password/forgot", [this](const FakeRequest& r) { return forgotPassword(r); });
    service.on("POST", "/auth/password/reset", [this](const FakeRequest& r) { return resetPassword(r); });
    installProfileRoutes();
}

// An account with the same username is replaced, and tokens already issued for that name now
// resolve to the new account.
void FakeAuth::addAccount(FakeAccount account)
{
    std::lock_guard lock(m_mutex);
    m_accounts[account.username] = std::move(account);
}

// at() throws std::out_of_range for an unknown username. newToken relies on the lock taken here.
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
    // Throws for an unknown username rather than returning none; none means the account has no
    // locale set.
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
    // Like setRequisites, this throws std::out_of_range for an unknown username.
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
    // Not under this helper's lock: the service waits for its answers in flight, which take that lock.
    m_service.setUnreachable(unreachable);
}

// A missing locale is sent as JSON null, not left out.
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

// Callers hold the lock. A status of 500 or above gets an HTML page, as a broken gateway would
// send, while a lower one gets JSON. For example, failWith(503) yields text/html, and
// failWith(429) yields {"detail":{"code":"failure"}}.
std::optional<FakeAnswer> FakeAuth::override() const
{
    if (m_failStatus) {
        if (*m_failStatus >= 500)
            return FakeAnswer::text(*m_failStatus, "<html><body>Service Unavailable</body></html>", "text/html");
        return errorAnswer(*m_failStatus, "failure");
    }
    return std::nullopt;
}

// Callers hold the lock. The returned pointer points into m_accounts and stays valid only while
// the lock is held and no account is added or removed. The "Bearer " prefix must match exactly,
// including its case. A token whose account has since been removed yields nullptr.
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
    // The token is built from the account id and the next counter value, e.g. id 7 with m_issued
    // at 2 gives "tok-7-3-" followed by the fixed suffix. Each sign-in adds a token and leaves
    // earlier ones valid.
    std::string token = "tok-" + std::to_string(account.id) + "-" + std::to_string(++m_issued) + "-s3cr3t";
    m_tokens[token] = account.username;
    return token;
}

FakeAnswer FakeAuth::login(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    // With exceptions off, malformed JSON parses to a discarded value that is not an object, so it
    // falls into the 422 below.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.value("username", Json()).is_string() || !body.value("password", Json()).is_string())
        return errorAnswer(422, "invalid_body");
    const auto account = m_accounts.find(body["username"].get<std::string>());
    // An unknown name and a wrong password both get the same 401.
    if (account == m_accounts.end() || account->second.password != body["password"].get<std::string>())
        return errorAnswer(401, "invalid_credentials");
    // The unverified check comes after the password check, so a 403 is only ever sent to someone
    // who gave the right password.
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
    // 7 is the length of "Bearer ". Only the presented token is removed, so the account's other
    // sessions stay valid. An unknown token gets 401.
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
    // The account is looked up again through operator[] to get a mutable reference. It is known to
    // exist, so nothing is inserted.
    FakeAccount& account = m_accounts[found->username];
    const Json body = Json::parse(request.body, nullptr, false);
    // A body that is not an object skips the locale step and goes on to patchProfile.
    if (body.is_object() && body.contains("locale")) {
        if (!body["locale"].is_string())
            return errorAnswer(422, "invalid_locale");
        account.locale = body["locale"].get<std::string>();
    }
    // If patchProfile refuses the body, the locale has already been stored.
    if (auto refused = patchProfile(account, body))
        return *refused;
    return FakeAnswer::json(document(account));
}

// ----- registration, verification and password reset -------------------------------------------------------

namespace {

// Shared by registration and password reset: 8 characters pass and 7 are refused.
constexpr std::size_t kMinPassword = 8;

// False for a parse failure too, because a discarded value is not an object.
bool hasText(const Json& body, const char* key)
{
    return body.is_object() && body.contains(key) && body[key].is_string();
}

} // namespace

void FakeAuth::setMailbox(std::function<void(const Mail&)> mailbox)
{
    std::lock_guard lock(m_mutex);
    m_mailbox = std::move(mailbox);
}

std::vector<FakeAuth::Mail> FakeAuth::mails() const
{
    std::lock_guard lock(m_mutex);
    return m_mails;
}

void FakeAuth::addVerificationToken(const std::string& username, std::string token)
{
    std::lock_guard lock(m_mutex);
    m_verifyTokens[std::move(token)] = username;
}

void FakeAuth::addResetToken(const std::string& username, std::string token)
{
    std::lock_guard lock(m_mutex);
    m_resetTokens[std::move(token)] = username;
}

std::optional<FakeAccount> FakeAuth::account(const std::string& username) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_accounts.find(username);
    if (it == m_accounts.end())
        return std::nullopt;
    return it->second;
}

// Callers hold the lock, which is why the mailbox must not call back into the helper. The token is
// built from the kind and the shared counter, e.g. "verify-4-" followed by a fixed suffix. The
// mail is recorded before the mailbox sees it.
void FakeAuth::sendMail(const std::string& to, const std::string& kind, std::map<std::string, std::string>& tokens)
{
    Mail mail{to, kind, kind + "-" + std::to_string(++m_issued) + "-l1nk"};
    tokens[mail.token] = to;
    m_mails.push_back(mail);
    if (m_mailbox)
        m_mailbox(mail);
}

FakeAnswer FakeAuth::registerAccount(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const Json body = Json::parse(request.body, nullptr, false);
    if (!hasText(body, "email") || !hasText(body, "password") || !hasText(body, "locale"))
        return errorAnswer(422, "invalid_body");
    const std::string email = body["email"].get<std::string>();
    const std::string password = body["password"].get<std::string>();
    // This is only a shape check: "a@" passes.
    if (email.empty() || email.find('@') == std::string::npos)
        return errorAnswer(422, "invalid_email");
    if (password.size() < kMinPassword)
        return errorAnswer(422, "password_too_short");
    if (m_accounts.count(email) != 0)
        return errorAnswer(409, "email_taken");
    // The new id is one above the highest existing id, and at least 1. For example, with ids 3 and
    // 9 the new account gets 10.
    std::int64_t id = 1;
    for (const auto& [name, existing] : m_accounts)
        id = std::max(id, existing.id + 1);
    FakeAccount account;
    account.id = id;
    account.username = email;
    account.password = password;
    account.locale = body["locale"].get<std::string>();
    account.verified = false;
    m_accounts[email] = account;
    // Registration hands out no session. Login answers 403 until the mailed token is used.
    sendMail(email, "verify", m_verifyTokens);
    return FakeAnswer::json(Json{{"status", "verification_sent"}}, 201);
}

FakeAnswer FakeAuth::resendVerification(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const Json body = Json::parse(request.body, nullptr, false);
    if (!hasText(body, "email"))
        return errorAnswer(422, "invalid_body");
    const auto account = m_accounts.find(body["email"].get<std::string>());
    // Unknown and already verified addresses get no mail but the same 200 answer, so the reply
    // does not tell them apart.
    if (account != m_accounts.end() && !account->second.verified)
        sendMail(account->first, "verify", m_verifyTokens);
    return FakeAnswer::json(Json{{"status", "ok"}});
}

FakeAnswer FakeAuth::verifyEmail(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const Json body = Json::parse(request.body, nullptr, false);
    if (!hasText(body, "token"))
        return errorAnswer(422, "invalid_body");
    const auto token = m_verifyTokens.find(body["token"].get<std::string>());
    // A token whose account was removed counts as invalid.
    if (token == m_verifyTokens.end() || m_accounts.count(token->second) == 0)
        return errorAnswer(400, "invalid_token");
    FakeAccount& account = m_accounts[token->second];
    // Only this token is consumed: a second use gets 400, while tokens from earlier verify mails
    // stay usable.
    m_verifyTokens.erase(token);
    account.verified = true;
    // Verifying signs the user in directly with a fresh session.
    return FakeAnswer::json(session(account, newToken(account)));
}

FakeAnswer FakeAuth::forgotPassword(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const Json body = Json::parse(request.body, nullptr, false);
    if (!hasText(body, "email"))
        return errorAnswer(422, "invalid_body");
    // The same answer either way: it must not tell whether the address has an account.
    if (const auto account = m_accounts.find(body["email"].get<std::string>()); account != m_accounts.end())
        sendMail(account->first, "reset", m_resetTokens);
    return FakeAnswer::json(Json{{"status", "ok"}});
}

FakeAnswer FakeAuth::resetPassword(const FakeRequest& request)
{
    std::lock_guard lock(m_mutex);
    if (auto answer = override())
        return *answer;
    const Json body = Json::parse(request.body, nullptr, false);
    if (!hasText(body, "token") || !hasText(body, "password"))
        return errorAnswer(422, "invalid_body");
    // The token is checked before the password length, so a too-short password with a valid token
    // returns 422 and keeps the token for another try.
    const auto token = m_resetTokens.find(body["token"].get<std::string>());
    if (token == m_resetTokens.end() || m_accounts.count(token->second) == 0)
        return errorAnswer(400, "invalid_token");
    const std::string password = body["password"].get<std::string>();
    if (password.size() < kMinPassword)
        return errorAnswer(422, "password_too_short");
    FakeAccount& account = m_accounts[token->second];
    // Sessions issued before the reset stay valid because m_tokens is not touched.
    m_resetTokens.erase(token);
    account.password = password;
    // Following the link proves the address as well.
    account.verified = true;
    return FakeAnswer::json(session(account, newToken(account)));
}

} // namespace wb::test
