/*
 * Writes a failed server call's error text to the log as one warning.
 */
#include "ui/kit/server_call.h"

#include "models/errors.h"

#include <QDebug>

namespace wb {

void logCallFailure(const std::exception_ptr& failure)
{
    qWarning().noquote() << QStringLiteral("A server call failed: ") + exceptionText(failure);
}

} // namespace wb
