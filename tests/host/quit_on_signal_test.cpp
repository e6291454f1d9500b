#include "quit_on_signal.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace wb {
namespace quit_on_signal_test {

// A child process that takes the termination signals over and then keeps its thread busy for ever, the way a
// window stuck in a long computation does: its event loop never reads the quit.
pid_t startBusyChild(unsigned graceSeconds)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        quitOnTerminationSignals(QCoreApplication::instance(), graceSeconds);
        const char byte = 1;
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], &byte, 1);
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }
    ::close(ready[1]);
    char byte = 0;
    const ssize_t got = pid > 0 ? ::read(ready[0], &byte, 1) : -1;
    ::close(ready[0]);
    if (got != 1 && pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Waits (with a generous bound, for loaded machines) until the child has ended; between looks `poke` runs.
std::optional<int> waitForEnd(pid_t pid, const std::function<void()>& poke = {})
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        if (poke)
            poke();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
}

TEST(QuitOnSignal, ABusyLoopStillEndsAfterTheGraceTime)
{
    const pid_t pid = startBusyChild(1);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    const std::optional<int> status = waitForEnd(pid);
    ASSERT_TRUE(status.has_value()) << "the busy process did not end";
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

TEST(QuitOnSignal, ASecondSignalEndsABusyLoopAtOnce)
{
    // A grace time far longer than the wait, so only the second signal can end it.
    const pid_t pid = startBusyChild(3600);
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGTERM);
    // Two signals sent back to back may merge into one; sending again until the end counts the second for sure.
    const std::optional<int> status = waitForEnd(pid, [pid] { ::kill(pid, SIGTERM); });
    ASSERT_TRUE(status.has_value()) << "the busy process did not end";
    ASSERT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

} // namespace quit_on_signal_test
} // namespace wb
