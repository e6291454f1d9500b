#pragma once

#include "data/api.h"
#include "models/account.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace wb {

// The account, documents, public report, survey and house-ad endpoints. Every call goes
// through Api::call, so they share its address, token and error rules. Objects and lists come back as Json.
class AccountApi
{
public:
    explicit AccountApi(Api& api) : m_api(api) {}

    // "register" is a C++ keyword.
    QCoro::Task<> registerAccount(QString email, QString password, QString locale);
    QCoro::Task<AccountSession> verifyEmail(QString token);
    QCoro::Task<> forgotPassword(QString email, QString locale);
    QCoro::Task<AccountSession> resetPassword(QString token, QString password);
    QCoro::Task<> resendVerification(QString email, QString locale);

    QCoro::Task<Account> updateProfile(QString fullName, Requisites requisites);
    QCoro::Task<Account> uploadAvatar(QByteArray bytes, QString contentType);
    QCoro::Task<Account> deleteAvatar();
    QCoro::Task<> deleteAccount(QString password);

    // The server's client records (GET "/employers").
    QCoro::Task<std::vector<ServerEmployer>> employers();
    QCoro::Task<Json> documents();
    struct NewDocument
    {
        QString kind;
        QString format;
        std::int64_t employerId = 0;
        QDate from;
        QDate to;
        QString currency;
        bool includePaid = false;
    };
    QCoro::Task<Json> createDocument(NewDocument document);
    QCoro::Task<Json> documentRequirements(std::int64_t employerId, QString format);
    QCoro::Task<> deleteDocument(std::int64_t id);
    QCoro::Task<ServerEmployer> updateEmployerRequisites(std::int64_t employerId, Requisites requisites);


private:
    QCoro::Task<std::optional<Json>> send(QString method, QString path, ApiCallOptions options = {});

    Api& m_api;
};

} // namespace wb
