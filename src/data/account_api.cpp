#include "data/account_api.h"

namespace wb {
namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kPatch = QStringLiteral("PATCH");
const QString kDelete = QStringLiteral("DELETE");

QString withId(const char* prefix, std::int64_t id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

ApiHeaders reportPassword(const QString& password)
{
    return {{QStringLiteral("X-Report-Password"), password}};
}

// The network layer reads "." and ".." (escaped or not) as the path's own dot segments and would send the call
// to another endpoint, so such a code cannot be one path segment. No report link has one: it is not found.
void requireOneSegment(const QString& code)
{
    if (code == QLatin1String(".") || code == QLatin1String(".."))
        throw ApiException(404, QStringLiteral("A report code of dots cannot be sent"));
}

} // namespace

QCoro::Task<std::optional<Json>> AccountApi::send(QString method, QString path, ApiCallOptions options)
{
    auto pending = m_api.call(std::move(method), std::move(path), std::move(options));
    co_return co_await std::move(pending);
}

QCoro::Task<> AccountApi::registerAccount(QString email, QString password, QString locale)
{
    Json body = Json::object({{"email", toStd(email)}, {"password", toStd(password)}, {"locale", toStd(locale)}});
    auto pending = send(kPost, QStringLiteral("/auth/register"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::verifyEmail(QString token)
{
    Json body = Json::object({{"token", toStd(token)}});
    auto pending = send(kPost, QStringLiteral("/auth/verify-email"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "auth/verify-email");
}

QCoro::Task<> AccountApi::forgotPassword(QString email, QString locale)
{
    Json body = Json::object({{"email", toStd(email)}, {"locale", toStd(locale)}});
    auto pending = send(kPost, QStringLiteral("/auth/password/forgot"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::resetPassword(QString token, QString password)
{
    Json body = Json::object({{"token", toStd(token)}, {"password", toStd(password)}});
    auto pending = send(kPost, QStringLiteral("/auth/password/reset"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "auth/password/reset");
}

QCoro::Task<> AccountApi::resendVerification(QString email, QString locale)
{
    Json body = Json::object({{"email", toStd(email)}, {"locale", toStd(locale)}});
    auto pending = send(kPost, QStringLiteral("/auth/resend-verification"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::updateProfile(QString fullName, Json requisites)
{
    Json body = Json::object({{"full_name", toStd(fullName)}});
    body["requisites"] = std::move(requisites);
    auto pending = send(kPatch, QStringLiteral("/auth/me"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "auth/me");
}

QCoro::Task<Json> AccountApi::uploadAvatar(QByteArray bytes, QString contentType)
{
    auto pending = send(kPut, QStringLiteral("/auth/me/avatar"),
                        {.bytes = std::move(bytes), .contentType = std::move(contentType)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "auth/me/avatar");
}

QCoro::Task<Json> AccountApi::deleteAvatar()
{
    auto pending = send(kDelete, QStringLiteral("/auth/me/avatar"));
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "auth/me/avatar");
}

QCoro::Task<> AccountApi::deleteAccount(QString password)
{
    Json body = Json::object({{"password", toStd(password)}});
    auto pending = send(kPost, QStringLiteral("/auth/me/delete"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::employers()
{
    auto pending = send(kGet, QStringLiteral("/employers"));
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObjectList(std::move(answer), "employers");
}

QCoro::Task<Json> AccountApi::updateEmployerRequisites(std::int64_t employerId, Json requisites)
{
    Json body = Json::object();
    body["requisites"] = std::move(requisites);
    auto pending = send(kPatch, withId("/employers/", employerId), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "employers");
}

QCoro::Task<Json> AccountApi::publicReport(QString code, QString password, QDate from, QDate to)
{
    requireOneSegment(code);
    ApiQuery query{{QStringLiteral("from"), apiwire::isoDate(from)},
                   {QStringLiteral("to"), apiwire::isoDate(to)},
                   {QStringLiteral("tz"), QString::number(apiwire::localUtcOffsetMinutes())}};
    auto pending = send(kGet, QStringLiteral("/public/report/") + apiwire::pathComponent(code),
                        {.query = std::move(query), .headers = reportPassword(password)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "public/report");
}

QCoro::Task<> AccountApi::rejectPublicTask(QString code, QString password, std::int64_t id, QString comment)
{
    requireOneSegment(code);
    Json body = Json::object({{"comment", toStd(comment)}});
    const QString path = QStringLiteral("/public/report/") + apiwire::pathComponent(code) + QStringLiteral("/tasks/") +
                         QString::number(id) + QStringLiteral("/reject");
    auto pending = send(kPost, path, {.body = std::move(body), .headers = reportPassword(password)});
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::survey()
{
    auto pending = send(kGet, QStringLiteral("/public/survey"));
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "public/survey");
}

QCoro::Task<> AccountApi::submitSurvey(Json body)
{
    auto pending = send(kPost, QStringLiteral("/public/survey"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::surveyResults()
{
    auto pending = send(kGet, QStringLiteral("/survey/results"));
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "survey/results");
}

QCoro::Task<> AccountApi::deleteSurveyResponse(std::int64_t id)
{
    auto pending = send(kDelete, withId("/survey/responses/", id));
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::ad(QString placement, QString locale)
{
    ApiQuery query{{QStringLiteral("placement"), placement},
                   {QStringLiteral("platform"), QStringLiteral("macos")},
                   {QStringLiteral("locale"), locale}};
    auto pending = send(kGet, QStringLiteral("/ads"), {.query = std::move(query)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "ads");
}

QCoro::Task<> AccountApi::adEvent(std::int64_t id, QString event)
{
    auto pending = send(kPost, withId("/ads/", id) + QLatin1Char('/') + apiwire::pathComponent(event));
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::adminStats()
{
    auto pending = send(kGet, QStringLiteral("/admin/stats"));
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "admin/stats");
}

QCoro::Task<Json> AccountApi::adminUsers(std::int64_t offset, QString q)
{
    ApiQuery query{{QStringLiteral("q"), q},
                   {QStringLiteral("offset"), QString::number(offset)},
                   {QStringLiteral("limit"), QString::number(kAdminUsersPage)}};
    auto pending = m_api.fetch(kGet, QStringLiteral("/admin/users"), {.query = std::move(query)});
    const QByteArray raw = co_await std::move(pending);
    // A page is what was asked for: a server that sends all its users at once shows its first page, and the
    // rest of its answer is read past, never built.
    co_return apiwire::readObjectWithListHead(raw, "users", kAdminUsersPage, "admin/users");
}

QCoro::Task<Json> AccountApi::adminPatchUser(std::int64_t id, Json body)
{
    auto pending = send(kPatch, withId("/admin/users/", id), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(std::move(answer), "admin/users");
}

QCoro::Task<> AccountApi::adminDeleteUser(std::int64_t id)
{
    auto pending = send(kDelete, withId("/admin/users/", id));
    co_await std::move(pending);
}

QCoro::Task<Json> AccountApi::adminAds()
{
    auto pending = send(kGet, QStringLiteral("/admin/ads"));
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObjectList(answer, "admin/ads");
}

QCoro::Task<Json> AccountApi::adminSaveAd(std::optional<std::int64_t> id, Json body)
{
    auto pending = id ? send(kPut, withId("/admin/ads/", *id), {.body = std::move(body)})
                      : send(kPost, QStringLiteral("/admin/ads"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return apiwire::requireObject(answer, "admin/ads");
}

QCoro::Task<> AccountApi::adminDeleteAd(std::int64_t id)
{
    auto pending = send(kDelete, withId("/admin/ads/", id));
    co_await std::move(pending);
}

} // namespace wb
