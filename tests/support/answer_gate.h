#pragma once

#include "support/fake_service.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace wb::test {

// Holds scripted answers of the fake service back until the test lets them go, so a test can act while a
// request is still running. The handlers it makes keep the gate's state alive themselves and the gate opens
// when it goes, so a test that fails early never leaves the service's thread waiting on what the test left
// behind; a gate nobody opens still lets go after a generous bound, so it cannot hang the service's shutdown.
class AnswerGate
{
public:
    AnswerGate() = default;
    ~AnswerGate() { open(); }
    AnswerGate(const AnswerGate&) = delete;
    AnswerGate& operator=(const AnswerGate&) = delete;

    void open() { m_state->open(); }

    // A handler that waits at the gate, then answers as `inner` does.
    FakeService::Handler holding(FakeService::Handler inner) const
    {
        return [state = m_state, inner = std::move(inner)](const FakeRequest& r) {
            state->arrive();
            FakeAnswer answer = inner(r);
            state->answered();
            return answer;
        };
    }
    FakeService::Handler holding(FakeAnswer answer) const
    {
        return holding([answer = std::move(answer)](const FakeRequest&) { return answer; });
    }

    // How many requests have reached the gate so far, and how many of them it has let through with their answer
    // made (the service then sends it).
    int arrived() const { return m_state->count(&State::arrived); }
    int answered() const { return m_state->count(&State::passed); }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable cv;
        bool isOpen = false;
        int arrived = 0;
        int passed = 0;

        void open()
        {
            std::lock_guard lock(mutex);
            isOpen = true;
            cv.notify_all();
        }
        // Called by the service's handler, on the service's thread.
        void arrive()
        {
            std::unique_lock lock(mutex);
            ++arrived;
            cv.wait_for(lock, std::chrono::seconds(30), [this] { return isOpen; });
        }
        void answered()
        {
            std::lock_guard lock(mutex);
            ++passed;
        }
        int count(int State::*which)
        {
            std::lock_guard lock(mutex);
            return this->*which;
        }
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace wb::test
