/*
 * Turns each account, profile and client-record call into one request through Api::call by way of
 * the private send helper. Each call builds its JSON body from the arguments and shapes the answer
 * into a model record. Calls that return nothing await the request only for its failure, so any
 * exception from Api::call reaches the caller. Calls that return a record first pass the answer
 * through apiwire::requireObject or requireObjectList, which throw TypeError when there is no
 * object or a list holds a non-object. No state is kept beyond the borrowed Api, so calls may run
 * in any order.
 */
#include "data/account_api.h"

namespace wb {
namespace {

const QString kGet = QStringLiteral("GET");
const QString kPost = QStringLiteral("POST");
const QString kPut = QStringLiteral("PUT");
const QString kPatch = QStringLiteral("PATCH");
const QString kDelete = QStringLiteral("DELETE");

// Appends the decimal id to a Latin-1 path prefix, e.g. "/employers/" and 42 give "/employers/42".
QString withId(const char* prefix, std::int64_t id)
{
    return QString::fromLatin1(prefix) + QString::number(id);
}

} // namespace

// The single way out to the server for this class; default options send no body, no query and no
// extra headers.
QCoro::Task<std::optional<Json>> AccountApi::send(QString method, QString path, ApiCallOptions options)
{
    auto pending = m_api.call(std::move(method), std::move(path), std::move(options));
    co_return co_await std::move(pending);
}

QCoro::Task<> AccountApi::registerAccount(QString email, QString password, QString locale)
{
    // Strings are converted with toStd before they go into the body; whatever the server answers
    // is awaited and then dropped.
    Json body = Json::object({{"email", toStd(email)}, {"password", toStd(password)}, {"locale", toStd(locale)}});
    auto pending = send(kPost, QStringLiteral("/auth/register"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<AccountSession> AccountApi::verifyEmail(QString token)
{
    Json body = Json::object({{"token", toStd(token)}});
    auto pending = send(kPost, QStringLiteral("/auth/verify-email"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    // The session comes only from an object answer; an empty body throws TypeError rather than
    // giving an empty session.
    co_return AccountSession::fromJson(apiwire::requireObject(answer, "auth/verify-email"));
}

QCoro::Task<> AccountApi::forgotPassword(QString email, QString locale)
{
    Json body = Json::object({{"email", toStd(email)}, {"locale", toStd(locale)}});
    auto pending = send(kPost, QStringLiteral("/auth/password/forgot"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<AccountSession> AccountApi::resetPassword(QString token, QString password)
{
    Json body = Json::object({{"token", toStd(token)}, {"password", toStd(password)}});
    auto pending = send(kPost, QStringLiteral("/auth/password/reset"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return AccountSession::fromJson(apiwire::requireObject(answer, "auth/password/reset"));
}

QCoro::Task<> AccountApi::resendVerification(QString email, QString locale)
{
    Json body = Json::object({{"email", toStd(email)}, {"locale", toStd(locale)}});
    auto pending = send(kPost, QStringLiteral("/auth/resend-verification"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<Account> AccountApi::updateProfile(QString fullName, Requisites requisites)
{
    Json body = Json::object({{"full_name", toStd(fullName)}});
    // Requisites go in as a nested member, giving {"full_name": ..., "requisites": {...}}.
    body["requisites"] = requisites.toJson();
    auto pending = send(kPatch, QStringLiteral("/auth/me"), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return Account::fromJson(apiwire::requireObject(answer, "auth/me"));
}

QCoro::Task<Account> AccountApi::uploadAvatar(QByteArray bytes, QString contentType)
{
    // Raw bytes go out as the body with contentType as the Content-Type, so no JSON header or body
    // is built.
    auto pending = send(kPut, QStringLiteral("/auth/me/avatar"),
                        {.bytes = std::move(bytes), .contentType = std::move(contentType)});
    auto answer = co_await std::move(pending);
    co_return Account::fromJson(apiwire::requireObject(answer, "auth/me/avatar"));
}

QCoro::Task<Account> AccountApi::deleteAvatar()
{
    auto pending = send(kDelete, QStringLiteral("/auth/me/avatar"));
    auto answer = co_await std::move(pending);
    co_return Account::fromJson(apiwire::requireObject(answer, "auth/me/avatar"));
}

QCoro::Task<> AccountApi::deleteAccount(QString password)
{
    Json body = Json::object({{"password", toStd(password)}});
    auto pending = send(kPost, QStringLiteral("/auth/me/delete"), {.body = std::move(body)});
    co_await std::move(pending);
}

QCoro::Task<std::vector<ServerEmployer>> AccountApi::employers()
{
    auto pending = send(kGet, QStringLiteral("/employers"));
    auto answer = co_await std::move(pending);
    // Every item is checked to be an object before any record is built, so one bad item fails the
    // whole call.
    const Json list = apiwire::requireObjectList(std::move(answer), "employers");
    std::vector<ServerEmployer> employers;
    employers.reserve(list.size());
    for (const Json& record : list)
        employers.push_back(ServerEmployer::fromJson(record));
    co_return employers;
}

QCoro::Task<ServerEmployer> AccountApi::updateEmployerRequisites(std::int64_t employerId, Requisites requisites)
{
    Json body = Json::object();
    body["requisites"] = requisites.toJson();
    // The body carries only the requisites member.
    auto pending = send(kPatch, withId("/employers/", employerId), {.body = std::move(body)});
    auto answer = co_await std::move(pending);
    co_return ServerEmployer::fromJson(apiwire::requireObject(answer, "employers"));
}

} // namespace wb
