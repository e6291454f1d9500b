#pragma once

#include "support/fake_service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wb::test {

struct FakeAccount
{
    std::int64_t id = 0;
    std::string username;
    std::string password;
    std::optional<std::string> locale;
    bool verified = true;
    bool isAdmin = false;
    // The profile's full name and the user's own requisites ("legal_status" and the values by key), as the
    // account document carries them.
    std::string fullName;
    Json requisites = Json::object();
    // The server path of the avatar picture ("/api/media/avatars/…", served by the fake); none without one.
    std::optional<std::string> avatarUrl;
};

// A picture the profile uploaded, as the server received it.
struct FakeAvatar
{
    std::string contentType;
    std::string bytes;
};

// The service's sign-in endpoints on a FakeService, with accounts and the session tokens handed out:
// POST "/auth/login" (401 for a wrong name or password, 403 for an unverified account), POST "/auth/logout",
// GET "/auth/me" (401 without a valid bearer token) and PATCH "/auth/me" with {"locale"}. It can also answer
// every one of them with a given status, or make the whole service unreachable.
// Thread-safe: the service answers on its own thread.
class FakeAuth
{
public:
    explicit FakeAuth(FakeService& service);

    // Puts this helper's routes back after a test replaced one of them with a scripted answer.
    void installRoutes();

    void addAccount(FakeAccount account);
    // A valid token for the account, as an earlier sign-in would have left it.
    std::string issueToken(const std::string& username);
    bool tokenValid(const std::string& token) const;
    std::optional<std::string> localeOf(const std::string& username) const;
    // The account a handed-out token belongs to; none for a token this helper did not hand out.
    std::optional<std::string> usernameOf(const std::string& token) const;
    // The account document of GET "/auth/me" as it stands now; none for an unknown account.
    std::optional<Json> documentOf(const std::string& username) const;
    // Replaces the profile's full name or the user's own requisites, as a profile save would.
    void setFullName(const std::string& username, std::string fullName);
    void setRequisites(const std::string& username, Json requisites);

    // Registration, verification and password reset: POST "/auth/register" (an unverified account named by its
    // e-mail; 409 for a taken address, 422 for a password under 8 characters), "/auth/resend-verification" and
    // "/auth/password/forgot" (always 200, a mail only for an account that needs one), "/auth/verify-email" and
    // "/auth/password/reset" (the session, or 400 for a token no mail carried).
    struct Mail
    {
        std::string to;
        // "verify" or "reset".
        std::string kind;
        std::string token;
    };
    // Called on the service's thread for every mail sent, while this helper is locked: it must not call back.
    void setMailbox(std::function<void(const Mail&)> mailbox);
    std::vector<Mail> mails() const;
    // A token as a verification or reset mail would have carried it.
    void addVerificationToken(const std::string& username, std::string token);
    void addResetToken(const std::string& username, std::string token);
    std::optional<FakeAccount> account(const std::string& username) const;

    // ----- the profile's endpoints: PATCH "/auth/me" with {"full_name", "requisites"} (422 with a "detail"
    // object naming the field for an "inn" that is not 10 or 12 digits), PUT and DELETE "/auth/me/avatar" (the
    // picture is then served at its "avatar_url"), POST "/auth/me/delete" with {"password"} (403 for a wrong
    // password, 409 for the last administrator).
    // The last picture uploaded for the account; none when it has none.
    std::optional<FakeAvatar> avatarOf(const std::string& username) const;
    // Whether the account still exists (a deletion removes it and its sessions).
    bool hasAccount(const std::string& username) const;

    // Every auth request is answered with this status and a JSON error body; none for normal answers.
    void failWith(std::optional<int> status);
    // The service refuses every connection, as a server that is down (FakeService::setUnreachable; the client
    // sees status 0). It is the whole service, as an unreachable server is, not only its sign-in endpoints.
    void setUnreachable(bool unreachable);

    // The session answer for an account: {"token", "id", "username", "locale"}.
    static Json session(const FakeAccount& account, const std::string& token);
    // The account document of GET "/auth/me".
    static Json document(const FakeAccount& account);

private:
    std::optional<FakeAnswer> override() const;
    const FakeAccount* accountOf(const FakeRequest& request) const;
    std::string newToken(const FakeAccount& account);

    FakeAnswer login(const FakeRequest& request);
    FakeAnswer logout(const FakeRequest& request);
    FakeAnswer me(const FakeRequest& request);
    FakeAnswer patchMe(const FakeRequest& request);
    FakeAnswer registerAccount(const FakeRequest& request);
    FakeAnswer resendVerification(const FakeRequest& request);
    FakeAnswer verifyEmail(const FakeRequest& request);
    FakeAnswer forgotPassword(const FakeRequest& request);
    FakeAnswer resetPassword(const FakeRequest& request);
    void sendMail(const std::string& to, const std::string& kind, std::map<std::string, std::string>& tokens);

    void installProfileRoutes();
    // The profile part of a PATCH "/auth/me"; an answer when the body is refused.
    std::optional<FakeAnswer> patchProfile(FakeAccount& account, const Json& body);
    FakeAnswer putAvatar(const FakeRequest& request);
    FakeAnswer deleteAvatar(const FakeRequest& request);
    FakeAnswer avatarPicture(const FakeRequest& request);
    FakeAnswer deleteMe(const FakeRequest& request);

    FakeService& m_service;
    mutable std::mutex m_mutex;
    std::map<std::string, FakeAccount> m_accounts;
    std::map<std::string, std::string> m_tokens; // token -> username
    std::optional<int> m_failStatus;
    int m_issued = 0;
    std::map<std::string, std::string> m_verifyTokens; // token -> username
    std::map<std::string, std::string> m_resetTokens;  // token -> username
    std::vector<Mail> m_mails;
    std::function<void(const Mail&)> m_mailbox;

    // Uploaded pictures by account name, and by the path they are served at.
    std::map<std::string, FakeAvatar> m_avatars;
    std::map<std::string, FakeAvatar> m_media;
    int m_uploads = 0;
};

} // namespace wb::test
