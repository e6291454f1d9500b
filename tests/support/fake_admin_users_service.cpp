/*
 * Serves the user administration endpoints on a FakeService from a list of accounts kept in
 * ascending id order. The constructor registers handlers that capture `this`, so the service must
 * stop calling them before this object goes. Each handler first asks `refusal` for a 401 or 403,
 * then reads or changes the accounts under `m_mutex`. Counters set by `failLists` and
 * `failChanges` are used up one per request before anything changes. List answers go through the
 * gate `m_lists`, tagged with the raw query, so a held one reaches the client only when the test
 * releases it.
 */
#include "support/fake_admin_users_service.h"

#include "models/clock.h"
#include "models/instant.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <map>
#include <utility>

namespace wb::test {

namespace {

// The page cap: a larger "limit" is clamped to it rather than refused.
constexpr std::int64_t kPageLimit = 50;

// The whole text must be a signed 64-bit decimal: "12" gives 12, while "", "12a" or a value past
// the 64-bit range give nullopt, because from_chars must consume every character and report no
// error.
std::optional<std::int64_t> number(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

FakeAnswer refused(int status, const std::string& detail)
{
    return FakeAnswer::json(Json::object({{"detail", detail}}), status);
}

// A missing field never matches; otherwise the test is a substring match that ignores case, so
// "ALI" matches "alice@example".
bool contains(const std::optional<std::string>& text, const QString& needle)
{
    return text && QString::fromStdString(*text).contains(needle, Qt::CaseInsensitive);
}

} // namespace

FakeAdminUsersService::FakeAdminUsersService(FakeService& http, std::string token) : m_token(std::move(token))
{
    http.on("GET", "/admin/users", [this](const FakeRequest& r) { return onList(r); });
    http.onPattern("PATCH", "/admin/users/<id>", [this](const FakeRequest& r) { return onPatch(r); });
    http.onPattern("DELETE", "/admin/users/<id>", [this](const FakeRequest& r) { return onDelete(r); });
    http.on("GET", "/admin/stats", [this](const FakeRequest& r) { return onStats(r); });
}

void FakeAdminUsersService::setTokenCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_tokenCheck = std::move(check);
}

void FakeAdminUsersService::setAdminCheck(std::function<bool(const std::string&)> check)
{
    std::lock_guard lock(m_mutex);
    m_adminCheck = std::move(check);
}

// Sorting after each insert keeps m_users in id order, which the list's paging walks; a duplicate
// id is kept as a second entry.
void FakeAdminUsersService::addUser(FakeAdminUser user)
{
    std::lock_guard lock(m_mutex);
    m_users.push_back(std::move(user));
    std::sort(m_users.begin(), m_users.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
}

std::optional<FakeAdminUser> FakeAdminUsersService::user(std::int64_t id) const
{
    std::lock_guard lock(m_mutex);
    for (const FakeAdminUser& u : m_users) {
        if (u.id == id)
            return u;
    }
    return std::nullopt;
}

std::size_t FakeAdminUsersService::userCount() const
{
    std::lock_guard lock(m_mutex);
    return m_users.size();
}

// Replaces any pending count and status rather than adding to them; failChanges below does the
// same.
void FakeAdminUsersService::failLists(int count, int status)
{
    std::lock_guard lock(m_mutex);
    m_failLists = count;
    m_failListStatus = status;
}

void FakeAdminUsersService::failChanges(int count, int status)
{
    std::lock_guard lock(m_mutex);
    m_failChanges = count;
    m_failChangeStatus = status;
}

void FakeAdminUsersService::holdLists(int count)
{
    m_lists.holdNext(count);
}

int FakeAdminUsersService::heldLists() const
{
    return m_lists.held();
}

std::vector<std::string> FakeAdminUsersService::heldQueries() const
{
    return m_lists.heldTags();
}

bool FakeAdminUsersService::releaseList(std::size_t index)
{
    return m_lists.release(index);
}

// Missing email, full name and avatar become JSON null, while a missing isAdmin or verified drops
// its key entirely.
Json FakeAdminUsersService::entryOf(const FakeAdminUser& user)
{
    Json entry = Json::object();
    entry["id"] = user.id;
    entry["email"] = user.email ? Json(*user.email) : Json(nullptr);
    entry["username"] = user.username;
    entry["full_name"] = user.fullName ? Json(*user.fullName) : Json(nullptr);
    if (user.isAdmin)
        entry["is_admin"] = *user.isAdmin;
    if (user.verified)
        entry["verified"] = *user.verified;
    entry["tasks"] = user.tasks;
    entry["created_at"] = user.createdAt;
    entry["avatar_url"] = user.avatarUrl ? Json(*user.avatarUrl) : Json(nullptr);
    return entry;
}

// The checks are copied under the lock and called without it, so a check that calls back into this
// object (userCount, for one) does not deadlock on the non-recursive mutex.
std::optional<FakeAnswer> FakeAdminUsersService::refusal(const FakeRequest& r) const
{
    std::function<bool(const std::string&)> tokenCheck, adminCheck;
    {
        std::lock_guard lock(m_mutex);
        tokenCheck = m_tokenCheck;
        adminCheck = m_adminCheck;
    }
    if (!bearerAccepted(r, m_token, tokenCheck))
        return refused(401, "Not authenticated");
    const std::string header = r.header("Authorization");
    // A header without the "Bearer " prefix hands the admin check an empty string.
    const std::string token = header.rfind("Bearer ", 0) == 0 ? header.substr(7) : std::string();
    if (adminCheck && !adminCheck(token))
        return refused(403, "Administrators only");
    return std::nullopt;
}

// onPatch calls this only after the body has passed validation, so a 422 leaves the pending count
// untouched; onDelete calls it after the id is parsed, so even an unknown id uses one up.
std::optional<FakeAnswer> FakeAdminUsersService::takeChangeFailure()
{
    std::lock_guard lock(m_mutex);
    if (m_failChanges <= 0)
        return std::nullopt;
    --m_failChanges;
    return refused(m_failChangeStatus, "Internal error");
}

// The caller must hold m_mutex; an account without isAdmin counts as no administrator.
int FakeAdminUsersService::adminCountLocked() const
{
    return static_cast<int>(std::count_if(m_users.begin(), m_users.end(),
                                          [](const FakeAdminUser& u) { return u.isAdmin.value_or(false); }));
}

FakeAnswer FakeAdminUsersService::onList(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> no = refusal(r))
        return *no;
    const auto params = queryParams(r.query);
    auto param = [&](const char* key) -> std::optional<std::string> {
        const auto it = params.find(key);
        return it == params.end() ? std::nullopt : std::optional(it->second);
    };
    // A negative offset or a limit below 1 is refused with 422, and a non-number gets the same
    // answer; "limit=200" becomes 50.
    std::int64_t offset = 0;
    std::int64_t limit = kPageLimit;
    if (const auto text = param("offset")) {
        const auto value = number(*text);
        if (!value || *value < 0)
            return refused(422, "offset");
        offset = *value;
    }
    if (const auto text = param("limit")) {
        const auto value = number(*text);
        if (!value || *value < 1)
            return refused(422, "limit");
        limit = std::min(*value, kPageLimit);
    }
    const QString q = QString::fromStdString(param("q").value_or(std::string()));

    FakeAnswer answer;
    {
        std::lock_guard lock(m_mutex);
        // The injected failure is checked before the filter, so a failing load sends no part of
        // the list.
        if (m_failLists > 0) {
            --m_failLists;
            return refused(m_failListStatus, "Internal error");
        }
        Json users = Json::array();
        std::int64_t total = 0;
        // Every match is counted for "total", but only those at positions offset to offset+limit-1
        // are listed: with offset 50, limit 50 and 120 matches, entries 50 to 99 are sent and
        // total is 120.
        for (const FakeAdminUser& u : m_users) {
            const bool match =
                q.isEmpty() || contains(u.email, q) || contains(u.username, q) || contains(u.fullName, q);
            if (!match)
                continue;
            if (total >= offset && total < offset + limit)
                users.push_back(entryOf(u));
            ++total;
        }
        // pass runs under m_mutex; while holds are pending, it parks the body and returns a stream
        // instead.
        answer = m_lists.pass(FakeAnswer::json(Json::object({{"users", std::move(users)}, {"total", total}})), r.query);
    }
    return answer;
}

FakeAnswer FakeAdminUsersService::onPatch(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> no = refusal(r))
        return *no;
    // An id that is not a number matches no account, so the answer is 404, but only after the body
    // check and the failure counter have run.
    const auto id = number(r.param("id"));
    const Json body = Json::parse(r.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("is_admin") || !body["is_admin"].is_boolean())
        return refused(422, "is_admin must be a boolean");
    if (std::optional<FakeAnswer> failure = takeChangeFailure())
        return *failure;
    const bool admin = body["is_admin"].get<bool>();
    std::lock_guard lock(m_mutex);
    for (FakeAdminUser& u : m_users) {
        if (!id || u.id != *id)
            continue;
        // Only demoting the sole administrator is refused; promoting an administrator again or
        // demoting a non-administrator goes through.
        if (!admin && u.isAdmin.value_or(false) && adminCountLocked() == 1)
            return refused(409, "Cannot remove the last administrator");
        u.isAdmin = admin;
        return FakeAnswer::json(entryOf(u));
    }
    return refused(404, "User not found");
}

FakeAnswer FakeAdminUsersService::onDelete(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> no = refusal(r))
        return *no;
    const auto id = number(r.param("id"));
    if (std::optional<FakeAnswer> failure = takeChangeFailure())
        return *failure;
    std::lock_guard lock(m_mutex);
    for (auto it = m_users.begin(); it != m_users.end(); ++it) {
        if (!id || it->id != *id)
            continue;
        // With two administrators, deleting one is allowed; the 409 applies only when this account
        // is the last one.
        if (it->isAdmin.value_or(false) && adminCountLocked() == 1)
            return refused(409, "Cannot delete the last administrator");
        m_users.erase(it);
        return FakeAnswer::empty(204);
    }
    return refused(404, "User not found");
}

FakeAnswer FakeAdminUsersService::onStats(const FakeRequest& r)
{
    if (std::optional<FakeAnswer> no = refusal(r))
        return *no;
    // The window is (now minus 604800 seconds, now]: with now at 2024-01-08T00:00:00Z, an account
    // created at the default 2024-01-01T00:00:00Z falls exactly on the lower edge and is not
    // counted, and one dated in the future is not counted either.
    const Instant now = Clock::now();
    const Instant weekAgo = now.plusSeconds(-7 * 24 * 3600);
    std::lock_guard lock(m_mutex);
    std::int64_t recent = 0;
    for (const FakeAdminUser& u : m_users) {
        try {
            const Instant created = Instant::parse(QString::fromStdString(u.createdAt));
            if (created > weekAgo && created <= now)
                ++recent;
        } catch (...) {
            // An unreadable date counts as an old account.
        }
    }
    return FakeAnswer::json(
        Json::object({{"users", static_cast<std::int64_t>(m_users.size())}, {"new_this_week", recent}}));
}

} // namespace wb::test
