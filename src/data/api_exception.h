#pragma once

#include "models/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace wb {

// The one error of server calls. Status 0 means no answer came from the server; the body then reads
// "Network error: " and the failure's text.
class ApiException : public std::exception
{
public:
    ApiException(int status, QString body);

    int status = 0;
    QString body;

    // The body as a JSON object; none when it is not JSON or JSON of another kind.
    std::optional<Json> json() const;
    // The text under "code", else the text under "detail"."code", else none.
    std::optional<QString> code() const;
    // "ApiException(<status>): <body>"
    QString text() const;

    const char* what() const noexcept override;

private:
    std::string m_what;
};

} // namespace wb
