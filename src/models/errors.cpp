/*
 * Turns a caught error into log text, decoding what() as UTF-8.
 */
#include "models/errors.h"

namespace wb {

QString exceptionText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

QString exceptionText(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        // Rethrowing is the only way to inspect what an exception_ptr holds.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace wb
