#pragma once

#include "models/json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace wb {

// Why a request was not made or its answer not taken although it might have been: what the user or the
// deployment has to mend, where "no connection" would send them looking at the network.
enum class ApiRefusal
{
    none,
    // The TLS handshake found the server's certificate untrustworthy; nothing was sent over the connection.
    untrustedCertificate,
    // A plain-http address of a host other than this computer: nothing is sent, as every request carries the
    // session or a password.
    insecureAddress,
    // The server answered with a redirect, which is never followed: the request's session would go with it.
    redirected
};

// What the TLS handshake held against the server's certificate.
enum class CertificateFault
{
    // Self-signed, or signed by an authority this system does not trust.
    unknownIssuer,
    expired,
    notYetValid,
    // Issued for another host name.
    otherHost,
    revoked,
    other
};

// The one error of server calls. Status 0 means no answer came from the server; the body then reads
// "Network error: " and the failure's text.
class ApiException : public std::exception
{
public:
    ApiException(int status, QString body);
    // No answer taken (status 0) for a reason the user can mend, with the certificate's faults or the address
    // concerned (the insecure address, the redirect's target).
    static ApiException refused(ApiRefusal why, QString body, std::vector<CertificateFault> faults = {},
                                QString address = {});

    int status = 0;
    QString body;
    ApiRefusal refusal = ApiRefusal::none;
    // For an untrusted certificate: each fault once, in the order the handshake reported them.
    std::vector<CertificateFault> certificateFaults;
    // For an insecure address, the address; for a redirect, its target.
    QString address;

    // The body as a JSON object; none when it is not JSON or JSON of another kind.
    std::optional<Json> json() const;
    // The text under "code", else the text under "detail"."code", else none.
    std::optional<QString> code() const;
    // The text under "detail": the service's own words for the failure; none when "detail" is no text.
    std::optional<QString> detail() const;
    // The text under "detail"."field": the field a refusal names; none when there is no such text.
    std::optional<QString> refusedField() const;
    // "ApiException(<status>): <body>"
    QString text() const;

    const char* what() const noexcept override;

private:
    std::string m_what;
};

} // namespace wb
