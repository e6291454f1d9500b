#pragma once

#include <QString>

namespace wb {

class Api;

// The absolute address of a media path the server hands out ("/media/a.png"): the API base address without
// its final "/api", then the path as given. A path that does not start with one "/", that holds "." or ".."
// segments, blanks or backslashes, or that would lead to another scheme, host or port gives the empty text.
QString serverUrl(const Api& api, const QString& path);
QString serverUrl(const QString& apiBase, const QString& path);

} // namespace wb
