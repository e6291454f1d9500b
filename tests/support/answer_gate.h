#pragma once

#include "support/fake_service.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace wb::test {

// Holds scripted answers of the fake service back until the test lets them go, so a test can act while a
// request is still running. The handlers it makes keep the gate's state alive themselves and the gate opens
// when it goes, so a test that fails early never leaves the service's thread waiting on what the test left
// behind; a gate nobody opens still lets go after a generous bound, so it cannot hang the service's shutdown.
// It also holds answers without keeping the service's thread (`holdNext`): those wait as streams the test
// releases one by one, in any order, and one still held when the gate goes is dropped unsent.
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

    // The next `count` answers that `pass` sees are worked out when they arrive but sent only by `release`.
    void holdNext(int count = 1)
    {
        std::lock_guard lock(m_heldMutex);
        m_holds += count;
    }
    // What the service sends for a worked-out answer: the answer itself, or while holds are pending, a stream whose
    // body waits for `release`; `tag` names it for `heldTags`.
    FakeAnswer pass(FakeAnswer answer, std::string tag = {})
    {
        std::lock_guard lock(m_heldMutex);
        if (m_holds == 0)
            return answer;
        --m_holds;
        auto stream = std::make_shared<FakeStream>();
        m_held.push_back({stream, std::move(answer.body), std::move(tag)});
        answer.body.clear();
        answer.stream = std::move(stream);
        return answer;
    }
    // How many held answers have arrived and wait to be released, and their tags in the order they arrived.
    int held() const
    {
        std::lock_guard lock(m_heldMutex);
        return static_cast<int>(m_held.size());
    }
    std::vector<std::string> heldTags() const
    {
        std::lock_guard lock(m_heldMutex);
        std::vector<std::string> tags;
        for (const Held& h : m_held)
            tags.push_back(h.tag);
        return tags;
    }
    // Sends the held answer at this position of the arrival order (of those still held); false when none is there.
    bool release(std::size_t index = 0)
    {
        Held next;
        {
            std::lock_guard lock(m_heldMutex);
            if (index >= m_held.size())
                return false;
            next = std::move(m_held[index]);
            m_held.erase(m_held.begin() + static_cast<std::ptrdiff_t>(index));
        }
        next.stream->push(std::move(next.body));
        next.stream->end();
        return true;
    }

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

    struct Held
    {
        std::shared_ptr<FakeStream> stream;
        std::string body;
        std::string tag;
    };
    mutable std::mutex m_heldMutex;
    int m_holds = 0;
    std::vector<Held> m_held;
};

} // namespace wb::test
