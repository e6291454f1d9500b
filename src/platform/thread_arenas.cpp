#include "platform/thread_arenas.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace wb {

void shareThreadArenas()
{
#if defined(__GLIBC__)
    // The main arena and one more, which every thread shares in turn.
    mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace wb
