#include "quit_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace wb {

namespace {

int g_signalFds[2] = {-1, -1};
unsigned g_graceSeconds = 5;
volatile std::sig_atomic_t g_received = 0;

// Ends the process the way the signal itself would have, had nobody caught it.
void endBySignal(int signal)
{
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Called from the handler of this very signal, which blocks it until the handler returns.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signal);
    ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// The alarm armed by the first termination signal: the orderly quit did not finish in time.
void onGraceOver(int)
{
    endBySignal(g_received != 0 ? static_cast<int>(g_received) : SIGTERM);
}

// Only async-signal-safe work here. The event loop picks the byte up and quits in order; but a loop that is busy
// never reads it, so the first signal also arms an alarm that ends the process after the grace time, and a
// second signal ends it at once.
void onSignal(int signal)
{
    if (g_received != 0)
        endBySignal(signal);
    g_received = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalFds[0], &byte, 1);
    ::alarm(g_graceSeconds);
}

} // namespace

void quitOnTerminationSignals(QObject* context, unsigned graceSeconds)
{
    if (g_signalFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        return;
    g_graceSeconds = std::max(1u, graceSeconds);
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalFds[1], &byte, 1);
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    struct sigaction grace = {};
    grace.sa_handler = onGraceOver;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace wb
