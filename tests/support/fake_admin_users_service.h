#pragma once

#include "models/json.h"
#include "support/answer_gate.h"
#include "support/fake_service.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wb::test {

// One account as the administration endpoints list it. A missing `isAdmin` or `verified` leaves the key out
// of the entry.
struct FakeAdminUser
{
    std::int64_t id = 0;
    std::optional<std::string> email;
    std::string username;
    std::optional<std::string> fullName;
    std::optional<bool> isAdmin = false;
    std::optional<bool> verified = true;
    std::int64_t tasks = 0;
    std::string createdAt = "2024-01-01T00:00:00Z";
    std::optional<std::string> avatarUrl;
};

// A stand-in of the service's user administration on top of FakeService:
// - GET "/admin/users": "q" matches the e-mail, username or full name as a substring, ignoring case (an empty or
//   missing "q" matches everyone); entries in id order from "offset" (default 0), at most "limit" of them
//   (default 50, at most 50); answers {"users": [...], "total": all matches}.
// - PATCH "/admin/users/<id>" with {"is_admin": bool}: 422 without a boolean "is_admin", 404 for an unknown id,
//   409 when it would take the right from the last administrator; answers the changed entry.
// - DELETE "/admin/users/<id>": 404 unknown, 409 for the last administrator; 204.
// - GET "/admin/stats": {"users": count, "new_this_week": accounts created within the 7 days before
//   wb::Clock::now()}.
// Every call needs an accepted bearer token (401 otherwise) and an administrator's (403 with a "detail"
// otherwise, when an administrator check is set).
class FakeAdminUsersService
{
public:
    explicit FakeAdminUsersService(FakeService& http, std::string token = "tok");

    // Accepts the bearer tokens this function approves instead of the one fixed token (e.g. FakeAuth's).
    void setTokenCheck(std::function<bool(const std::string&)> check);
    // Whether the token belongs to an administrator; without a check every accepted token does.
    void setAdminCheck(std::function<bool(const std::string&)> check);

    void addUser(FakeAdminUser user);
    std::optional<FakeAdminUser> user(std::int64_t id) const;
    std::size_t userCount() const;

    // The next `count` list loads answer this status (with a "detail") and change nothing.
    void failLists(int count = 1, int status = 500);
    // The next `count` changes or deletions answer this status (with a "detail") and change nothing.
    void failChanges(int count = 1, int status = 500);

    // The next `count` list loads are computed when they arrive but sent only when the test releases them, in
    // any order, so a test decides which answer reaches the client first. Answers still held when the service
    // stops are dropped.
    void holdLists(int count = 1);
    // How many held answers wait to be released.
    int heldLists() const;
    // The raw query of each held answer, in the order the requests arrived.
    std::vector<std::string> heldQueries() const;
    // Sends the held answer at this position of the arrival order (of those still held); false when none is
    // there.
    bool releaseList(std::size_t index = 0);

    // The entry of a user as the list and the change answer carry it.
    static Json entryOf(const FakeAdminUser& user);

private:
    FakeAnswer onList(const FakeRequest& r);
    FakeAnswer onPatch(const FakeRequest& r);
    FakeAnswer onDelete(const FakeRequest& r);
    FakeAnswer onStats(const FakeRequest& r);
    // The refusal of a caller that may not use these endpoints, or none.
    std::optional<FakeAnswer> refusal(const FakeRequest& r) const;
    std::optional<FakeAnswer> takeChangeFailure();
    int adminCountLocked() const;

    std::string m_token;
    mutable std::mutex m_mutex;
    std::function<bool(const std::string&)> m_tokenCheck;
    std::function<bool(const std::string&)> m_adminCheck;
    std::vector<FakeAdminUser> m_users;
    int m_failLists = 0;
    int m_failListStatus = 500;
    int m_failChanges = 0;
    int m_failChangeStatus = 500;
    // Tags each held answer with its raw query.
    AnswerGate m_lists;
};

} // namespace wb::test
