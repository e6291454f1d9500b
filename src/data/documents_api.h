#pragma once

#include "data/api.h"
#include "models/documents.h"

#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace wb {

class ApiException;

// The billing documents the server issues and keeps, and what it requires before it issues one. Every call goes
// through Api::call, so they share its address, token and error rules.
class DocumentsApi
{
public:
    explicit DocumentsApi(Api& api) : m_api(api) {}

    // Every document the server keeps, newest first as it sends them.
    QCoro::Task<std::vector<BillingDocument>> documents();
    struct NewDocument
    {
        QString kind;
        QString format;
        std::int64_t employerId = 0;
        QDate from;
        QDate to;
        QString currency;
        bool includePaid = false;

        // The body of POST "/documents", with the local time zone's offset as "tz".
        Json toJson() const;
    };
    QCoro::Task<BillingDocument> createDocument(NewDocument document);
    QCoro::Task<DocumentRequirements> documentRequirements(std::int64_t employerId, QString format);
    QCoro::Task<> deleteDocument(std::int64_t id);

    // The requisites still missing, when `refusal` is the server's "requisites_missing" answer to createDocument.
    static std::optional<DocumentRequirements> missingRequisites(const ApiException& refusal);

private:
    Api& m_api;
};

} // namespace wb
