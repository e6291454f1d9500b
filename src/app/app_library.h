#pragma once

#include <QtGlobal>

#if defined(WB_APP_LIBRARY)
#define WB_APP_EXPORT Q_DECL_EXPORT
#else
#define WB_APP_EXPORT Q_DECL_IMPORT
#endif

namespace wb {

// The library's version text, for the host's about line and as a link check.
WB_APP_EXPORT const char* appLibraryVersion();

} // namespace wb
