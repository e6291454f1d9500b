/*
 * Builds the single error type of server calls and reads the service's JSON failure body. The
 * constructor fixes the what() text once, from the status and body. refused makes a status-0 error
 * that also carries a refusal reason, certificate faults and an address. code, detail and
 * refusedField each call json(), so every call parses the body again.
 */
#include "data/api_exception.h"

namespace wb {

// m_what is declared after status and body, so text() here reads both already set; the what() text
// is fixed now and does not follow later changes to the public status or body.
ApiException::ApiException(int status_, QString body_)
    : status(status_), body(std::move(body_)), m_what(text().toStdString())
{
}

ApiException ApiException::refused(ApiRefusal why, QString body, std::vector<CertificateFault> faults, QString address)
{
    ApiException e(0, std::move(body));
    e.refusal = why;
    e.certificateFaults = std::move(faults);
    e.address = std::move(address);
    return e;
}

std::optional<Json> ApiException::json() const
{
    const std::string raw = body.toStdString();
    Json parsed = parseJson(raw);
    // A discarded parse, or JSON that is an array, text or number, gives none, so callers only
    // ever look inside an object.
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

std::optional<QString> ApiException::code() const
{
    const auto obj = json();
    if (!obj)
        return std::nullopt;
    // A top-level text "code" wins over "detail"."code": {"code":"a","detail":{"code":"b"}} gives
    // "a"; a top-level "code" that is no text falls through to "detail".
    if (const auto it = obj->find("code"); it != obj->end() && it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (const auto detail = obj->find("detail"); detail != obj->end() && detail->is_object()) {
        if (const auto it = detail->find("code"); it != detail->end() && it->is_string())
            return QString::fromStdString(it->get<std::string>());
    }
    return std::nullopt;
}

std::optional<QString> ApiException::detail() const
{
    const auto obj = json();
    if (!obj)
        return std::nullopt;
    const auto it = obj->find("detail");
    if (it == obj->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> ApiException::refusedField() const
{
    const auto obj = json();
    if (!obj)
        return std::nullopt;
    const auto detail = obj->find("detail");
    if (detail == obj->end() || !detail->is_object())
        return std::nullopt;
    const auto field = detail->find("field");
    if (field == detail->end() || !field->is_string())
        return std::nullopt;
    return QString::fromStdString(field->get<std::string>());
}

QString ApiException::text() const
{
    return QStringLiteral("ApiException(") + QString::number(status) + QStringLiteral("): ") + body;
}

const char* ApiException::what() const noexcept
{
    return m_what.c_str();
}

} // namespace wb
