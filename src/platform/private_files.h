#pragma once

#include <QString>

namespace wb {

// The data folder holds a user's clients, rates and requisites: only its owner may read it. The folder is
// 0700 and every file the program writes there 0600, also when an older version left them open to others.

// Makes `path` and its missing parents (0700 each) and takes group and other rights away from `path` itself.
// False when it cannot be made.
bool makePrivateDirectory(const QString& path);

// Creates `path` empty with mode 0600 when it is missing, else takes group and other rights away from it.
// False when it neither exists nor can be made.
bool ensurePrivateFile(const QString& path);

// Takes group and other rights away from `path` when it exists; nothing when it does not.
void tightenFile(const QString& path);

} // namespace wb
