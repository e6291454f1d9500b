#pragma once

#include "data/api.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace wb {

// The account, public report, survey, house-ad and administration endpoints. Every call goes
// through Api::call, so they share its address, token and error rules. Objects and lists come back as Json.
class AccountApi
{
public:
    explicit AccountApi(Api& api) : m_api(api) {}

    // "register" is a C++ keyword.
    QCoro::Task<> registerAccount(QString email, QString password, QString locale);
    QCoro::Task<Json> verifyEmail(QString token);
    QCoro::Task<> forgotPassword(QString email, QString locale);
    QCoro::Task<Json> resetPassword(QString token, QString password);
    QCoro::Task<> resendVerification(QString email, QString locale);

    QCoro::Task<Json> updateProfile(QString fullName, Json requisites);
    QCoro::Task<Json> uploadAvatar(QByteArray bytes, QString contentType);
    QCoro::Task<Json> deleteAvatar();
    QCoro::Task<> deleteAccount(QString password);

    // The server's client records (GET "/employers").
    QCoro::Task<Json> employers();
    QCoro::Task<Json> updateEmployerRequisites(std::int64_t employerId, Json requisites);

    // `code` is the public report's code as the link holds it; it is encoded here.
    QCoro::Task<Json> publicReport(QString code, QString password, QDate from, QDate to);
    QCoro::Task<> rejectPublicTask(QString code, QString password, std::int64_t id, QString comment);

    QCoro::Task<Json> survey();
    QCoro::Task<> submitSurvey(Json body);
    QCoro::Task<Json> surveyResults();
    QCoro::Task<> deleteSurveyResponse(std::int64_t id);

    // `placement` is "banner" or "interstitial"; `event` is "impression" or "click".
    QCoro::Task<Json> ad(QString placement, QString locale);
    QCoro::Task<> adEvent(std::int64_t id, QString event);

    QCoro::Task<Json> adminStats();
    // The users asked for at once, and the most of an answer's "users" read.
    static constexpr int kAdminUsersPage = 50;
    // One page of users from `offset`; an answer with more than a page gives its first kAdminUsersPage users.
    QCoro::Task<Json> adminUsers(std::int64_t offset, QString q);
    QCoro::Task<Json> adminPatchUser(std::int64_t id, Json body);
    QCoro::Task<> adminDeleteUser(std::int64_t id);
    QCoro::Task<Json> adminAds();
    // PUT "/admin/ads/<id>" with an id, POST "/admin/ads" without.
    QCoro::Task<Json> adminSaveAd(std::optional<std::int64_t> id, Json body);
    QCoro::Task<> adminDeleteAd(std::int64_t id);

private:
    QCoro::Task<std::optional<Json>> send(QString method, QString path, ApiCallOptions options = {});

    Api& m_api;
};

} // namespace wb
