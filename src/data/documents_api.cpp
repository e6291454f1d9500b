/*
 * Wraps the server's billing-document endpoints as coroutines. Each call builds its method, path,
 * query or body, hands them to Api::call, awaits the answer, checks its shape with apiwire and
 * turns the JSON into model values. missingRequisites works on a failed createDocument instead,
 * reading the refusal's own JSON.
 */
#include "data/documents_api.h"

#include "data/api_exception.h"

namespace wb {

QCoro::Task<std::vector<BillingDocument>> DocumentsApi::documents()
{
    auto pending = m_api.call(QStringLiteral("GET"), QStringLiteral("/documents"));
    std::optional<Json> received = co_await std::move(pending);
    // Each element is moved out of the checked list into fromJson, so no document's JSON is copied
    // on the way.
    Json answer = apiwire::requireObjectList(std::move(received), "documents");
    std::vector<BillingDocument> documents;
    documents.reserve(answer.size());
    for (Json& document : answer)
        documents.push_back(BillingDocument::fromJson(std::move(document)));
    co_return documents;
}

Json DocumentsApi::NewDocument::toJson() const
{
    // Dates go as ISO texts, and "tz" carries the local offset from UTC in minutes as apiwire
    // reports it.
    return Json::object({
        {"kind", toStd(kind)},
        {"format", toStd(format)},
        {"employer_id", employerId},
        {"from", toStd(apiwire::isoDate(from))},
        {"to", toStd(apiwire::isoDate(to))},
        {"tz", apiwire::localUtcOffsetMinutes()},
        {"currency", toStd(currency)},
        {"include_paid", includePaid},
    });
}

QCoro::Task<BillingDocument> DocumentsApi::createDocument(NewDocument document)
{
    auto pending = m_api.call(QStringLiteral("POST"), QStringLiteral("/documents"), {.body = document.toJson()});
    auto answer = co_await std::move(pending);
    co_return BillingDocument::fromJson(apiwire::requireObject(std::move(answer), "documents"));
}

QCoro::Task<DocumentRequirements> DocumentsApi::documentRequirements(std::int64_t employerId, QString format)
{
    ApiQuery query{{QStringLiteral("employer_id"), QString::number(employerId)}, {QStringLiteral("format"), format}};
    auto pending =
        m_api.call(QStringLiteral("GET"), QStringLiteral("/documents/requirements"), {.query = std::move(query)});
    auto answer = co_await std::move(pending);
    co_return DocumentRequirements::fromJson(apiwire::requireObject(std::move(answer), "documents/requirements"));
}

QCoro::Task<> DocumentsApi::deleteDocument(std::int64_t id)
{
    auto pending = m_api.call(QStringLiteral("DELETE"), QStringLiteral("/documents/") + QString::number(id));
    // Only the failure matters here: any body the answer carries is dropped.
    co_await std::move(pending);
}

std::optional<DocumentRequirements> DocumentsApi::missingRequisites(const ApiException& refusal)
{
    // Any other refusal yields nullopt, so the caller handles it as an ordinary error.
    if (refusal.code() != QStringLiteral("requisites_missing"))
        return std::nullopt;
    // A refusal that carries no JSON is read as an empty object.
    return DocumentRequirements::fromJson(refusal.json().value_or(Json::object()));
}

} // namespace wb
