#pragma once

class QObject;

namespace wb {

// Turns SIGTERM and SIGINT into an orderly quit of the event loop, so a session logout or a service manager
// stopping the program lets the library close its database like a closed window does.
void quitOnTerminationSignals(QObject* context);

} // namespace wb
