#pragma once

#include <QString>

#include <exception>

namespace wb {

// The message for a failed request or action, in the interface language and never the name of an error type:
// "account.offline" when no answer came from the server, "common.error" with the server's text "detail" or its
// raw body; for anything else the error's own sentence (UserError) or one that says what kind of thing failed
// (an unreadable answer, the local data, anything unexpected).
QString errorText(std::exception_ptr error);
QString errorText(const std::exception& error);

} // namespace wb
