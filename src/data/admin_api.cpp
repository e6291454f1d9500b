/*
 * Maps each administration action onto one request through the borrowed Api and turns the answer
 * into the records of models/admin.h. Most calls read a whole JSON answer through Api::call. The
 * user list goes through Api::fetch instead, so its raw bytes can be streamed and cut at
 * kAdminUsersPage entries.
 */
#include "data/admin_api.h"

namespace wb {
namespace {

// Built the same way as the account helper: "/admin/users/" and 9 give "/admin/users/9".
QString adminPathWithId(const char* prefix, std::int64_t id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

} // namespace

QCoro::Task<AdminStats> AdminApi::adminStats()
{
    auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/admin/stats"));
    auto answer = co_await std::move(pending);
    co_return AdminStats::fromJson(apiwire::requireObject(std::move(answer), "admin/stats"));
}

QCoro::Task<AdminUsersPage> AdminApi::adminUsers(std::int64_t offset, QString q)
{
    // The search text is sent even when empty; offset 100 with q "ann" gives
    // q=ann&offset=100&limit=50.
    ApiQuery query{{QStringLiteral("q"), q},
                   {QStringLiteral("offset"), QString::number(offset)},
                   {QStringLiteral("limit"), QString::number(kAdminUsersPage)}};
    auto pending = m_api.fetch(QStringLiteral("GET"), QStringLiteral("/admin/users"), {.query = std::move(query)});
    const QByteArray raw = co_await std::move(pending);
    // A page is what was asked for: a server that sends all its users at once shows its first page, and the
    // rest of its answer is read past, never built.
    co_return AdminUsersPage::fromJson(apiwire::readObjectWithListHead(raw, "users", kAdminUsersPage, "admin/users"));
}

QCoro::Task<AdminUser> AdminApi::adminPatchUser(std::int64_t id, AdminUserChange change)
{
    auto pending = m_api.call(QStringLiteral("PATCH"), adminPathWithId("/admin/users/", id), {.body = change.toJson()});
    auto answer = co_await std::move(pending);
    co_return AdminUser::fromJson(apiwire::requireObject(std::move(answer), "admin/users"));
}

QCoro::Task<> AdminApi::adminDeleteUser(std::int64_t id)
{
    auto pending = m_api.call(QStringLiteral("DELETE"), adminPathWithId("/admin/users/", id));
    co_await std::move(pending);
}

QCoro::Task<std::vector<AdminAd>> AdminApi::adminAds()
{
    auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/admin/ads"));
    auto answer = co_await std::move(pending);
    // A list that holds any non-object throws TypeError before any ad is built.
    const Json list = apiwire::requireObjectList(std::move(answer), "admin/ads");
    std::vector<AdminAd> ads;
    ads.reserve(list.size());
    for (const Json& ad : list)
        ads.push_back(AdminAd::fromJson(ad));
    co_return ads;
}

QCoro::Task<AdminAd> AdminApi::adminSaveAd(std::optional<std::int64_t> id, AdminAdDraft ad)
{
    Json body = ad.toJson();
    // Both branches give the same task type, so one await serves both the create and the update
    // answer.
    auto pending =
        id ? m_api.call(QStringLiteral("PUT"), adminPathWithId("/admin/ads/", *id), {.body = std::move(body)})
           : m_api.call(QStringLiteral("POST"), QStringLiteral("/admin/ads"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return AdminAd::fromJson(apiwire::requireObject(std::move(answer), "admin/ads"));
}

QCoro::Task<> AdminApi::adminDeleteAd(std::int64_t id)
{
    auto pending = m_api.call(QStringLiteral("DELETE"), adminPathWithId("/admin/ads/", id));
    co_await std::move(pending);
}

} // namespace wb
