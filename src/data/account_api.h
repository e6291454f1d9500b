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

// The account and profile endpoints, and the server's client records with their requisites. Every call goes
// through Api::call, so they share its address, token and error rules; answers come back as the records of
// models/account.h.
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
    QCoro::Task<ServerEmployer> updateEmployerRequisites(std::int64_t employerId, Requisites requisites);

private:
    QCoro::Task<std::optional<Json>> send(QString method, QString path, ApiCallOptions options = {});

    Api& m_api;
};

} // namespace wb
