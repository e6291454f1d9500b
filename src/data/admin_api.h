#pragma once

#include "data/api.h"
#include "models/admin.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace wb {

// The administration endpoints: the service's figures, its users and its house ads. Every call goes through
// Api::call or Api::fetch, so they share its address, token and error rules.
class AdminApi
{
public:
    explicit AdminApi(Api& api) : m_api(api) {}

    QCoro::Task<AdminStats> adminStats();
    // The users asked for at once, and the most of an answer's "users" read.
    static constexpr int kAdminUsersPage = 50;
    // One page of users from `offset`; an answer with more than a page gives its first kAdminUsersPage users.
    QCoro::Task<AdminUsersPage> adminUsers(std::int64_t offset, QString q);
    QCoro::Task<AdminUser> adminPatchUser(std::int64_t id, AdminUserChange change);
    QCoro::Task<> adminDeleteUser(std::int64_t id);
    // The ads in the server's order.
    QCoro::Task<std::vector<AdminAd>> adminAds();
    // PUT "/admin/ads/<id>" with an id, POST "/admin/ads" without.
    QCoro::Task<AdminAd> adminSaveAd(std::optional<std::int64_t> id, AdminAdDraft ad);
    QCoro::Task<> adminDeleteAd(std::int64_t id);

private:
    Api& m_api;
};

} // namespace wb
