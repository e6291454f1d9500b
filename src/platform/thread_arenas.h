#pragma once

namespace wb {

// Lets the program's threads share two allocator arenas, the interface thread's among them, instead of each
// taking one of its own. Call it first thing in main(), before any other thread has started.
//
// glibc gives each new thread that allocates an arena of its own, and such an arena grows a little at a time
// (a system call per step) and hands its pages back to the system whenever its top is free. The database worker
// builds and drops tens of megabytes per pull of ten thousand tasks, so in an arena of its own every pull paid for
// thousands of those steps and tens of thousands of page faults again: a third of the pull's time. In an arena
// the other threads use too, the pages stay mapped. One arena for all was slower for the interface thread, which
// then waits on the others while a large answer comes in.
void shareThreadArenas();

} // namespace wb
