#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace wb {

class ApiException;

// The sentence for a failure whose cause is the server or its address, which the user or the deployment has to
// mend: an untrusted certificate (and why), an address without encryption, a redirect that was not followed, a
// failure of the server or of a proxy before it (5xx), an error page where data was expected. It names the
// status, never the text of an error page. None for every other failure.
std::optional<QString> serverProblemText(const ApiException& error);

// The message for a failed request or action, in the interface language and never the name of an error type:
// the server problem's sentence (above), "account.offline" when no answer came from the server, "common.error"
// with the server's text "detail" or its raw body; for anything else the error's own sentence (UserError) or one that
// says what kind of thing failed (an unreadable answer, the local data, anything unexpected).
QString errorText(std::exception_ptr error);
QString errorText(const std::exception& error);

} // namespace wb
