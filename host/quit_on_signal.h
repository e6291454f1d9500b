#pragma once

class QObject;

namespace wb {

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, so a session logout or a service manager
// stopping the program lets the library close its database like a closed window does. A loop too busy to quit
// must not keep the program alive: when the quit has not ended the process `graceSeconds` after the first signal,
// or when a second signal arrives, the process ends at once (as the signal ends a program that does not catch it).
void quitOnTerminationSignals(QObject* context, unsigned graceSeconds = 5);

} // namespace wb
