/*
 * Returns the installation's data folder: WORKBLOOM_DATA_DIR when non-empty, otherwise Qt's
 * writable application data location.
 */
#include "platform/app_paths.h"

#include <QStandardPaths>

namespace wb {

QString dataDirectory()
{
    const QString overridden = qEnvironmentVariable("WORKBLOOM_DATA_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace wb
