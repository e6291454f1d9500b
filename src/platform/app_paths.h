#pragma once

#include <QString>

namespace wb {

// Where this installation keeps its files: WORKBLOOM_DATA_DIR when set (tests, two installations on one
// machine), otherwise the user's application data directory. Empty when the platform has none.
QString dataDirectory();

} // namespace wb
