#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace wb::test {

// Holds a scripted answer of the fake service back until the test lets it go, so a test can act while a
// request is still running. A gate nobody opens lets go after a generous bound, so a failed test cannot hang
// the service's shutdown.
class AnswerGate
{
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    // Called by the service's handler, on the service's thread.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

} // namespace wb::test
