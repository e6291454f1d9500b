#pragma once

#include "idle_source.h"

#include <memory>
#include <stdexcept>

namespace wb::test {

// An idle source whose answer the test sets; counts how often it was asked and can share a log of the order.
class FakeIdleSource : public IdleSource
{
public:
    struct Shared
    {
        std::optional<double> answer;
        bool throws = false;
        int calls = 0;
    };

    FakeIdleSource(QString name, std::shared_ptr<Shared> state, std::shared_ptr<QStringList> log = {})
        : m_name(std::move(name)), m_state(std::move(state)), m_log(std::move(log))
    {
    }

    QString name() const override { return m_name; }

    QCoro::Task<std::optional<double>> idleSeconds() override
    {
        ++m_state->calls;
        if (m_log)
            m_log->append(m_name);
        if (m_state->throws)
            throw std::runtime_error("source broke");
        co_return m_state->answer;
    }

private:
    QString m_name;
    std::shared_ptr<Shared> m_state;
    std::shared_ptr<QStringList> m_log;
};

} // namespace wb::test
