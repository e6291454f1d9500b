#pragma once

#include "ui/kit/error_text.h"
#include "ui/kit/work_guard.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace wb {

// What a server call came to: its answer, or the failure it ended with. A co_await cannot sit in a catch block,
// so the call is awaited inside the helpers below and its failure comes back as a value the screen reads after
// it has asked its WorkGuard whether it is still there.
template <typename T> class CallResult
{
public:
    CallResult() = default;
    explicit CallResult(std::exception_ptr failure) : m_failure(std::move(failure)) {}

    explicit operator bool() const { return !m_failure; }
    bool failed() const { return static_cast<bool>(m_failure); }
    const std::exception_ptr& failure() const { return m_failure; }

    // The answer of a call that did not fail.
    T& operator*() { return *m_value; }
    const T& operator*() const { return *m_value; }
    T* operator->() { return &*m_value; }
    const T* operator->() const { return &*m_value; }

    template <typename... Args> void emplace(Args&&... args) { m_value.emplace(std::forward<Args>(args)...); }
    void fail(std::exception_ptr failure)
    {
        m_value.reset();
        m_failure = std::move(failure);
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_failure;
};

template <> class CallResult<void>
{
public:
    CallResult() = default;
    explicit CallResult(std::exception_ptr failure) : m_failure(std::move(failure)) {}

    explicit operator bool() const { return !m_failure; }
    bool failed() const { return static_cast<bool>(m_failure); }
    const std::exception_ptr& failure() const { return m_failure; }
    void fail(std::exception_ptr failure) { m_failure = std::move(failure); }

private:
    std::exception_ptr m_failure;
};

// Where a failed call's sentence shows: the screen's own line, its dialog's error label, or the window's message
// bar (showSnack).
using FailureShown = std::function<void(const QString&)>;

// The details of a failed call for whoever reads the log: one warning with the error's own text.
void logCallFailure(const std::exception_ptr& failure);

namespace server_call_detail {

template <typename> struct TaskValue;
template <typename T> struct TaskValue<QCoro::Task<T>>
{
    using type = T;
};

// A call is either a started request (a task) or something that starts one when called: work of several waits
// (a request, then a check of its answer) written as a lambda; whatever the lambda throws counts as the failure.
template <typename Call> struct CallValue
{
    using type = typename TaskValue<std::invoke_result_t<Call&>>::type;
};
template <typename T> struct CallValue<QCoro::Task<T>>
{
    using type = T;
};

template <typename T> QCoro::Task<T> start(QCoro::Task<T>& call)
{
    return std::move(call);
}
template <typename Call> auto start(Call& call) -> std::invoke_result_t<Call&>
{
    return call();
}

} // namespace server_call_detail

template <typename Call> using CallValue = typename server_call_detail::CallValue<std::remove_cvref_t<Call>>::type;

// Awaits a call and hands back its answer or its failure, without telling anybody: for work whose failure goes on
// to a report of its own (a user action's, the last-resort log).
template <typename Call> QCoro::Task<CallResult<CallValue<Call>>> attemptCall(Call call)
{
    CallResult<CallValue<Call>> result;
    try {
        if constexpr (std::is_void_v<CallValue<Call>>) {
            co_await server_call_detail::start(call);
        } else {
            auto answer = co_await server_call_detail::start(call);
            result.emplace(std::move(answer));
        }
    } catch (...) {
        result.fail(std::current_exception());
    }
    co_return result;
}

// Runs a server call. A failure is logged once (logCallFailure) and handed back in the result, for the screen to
// word as it needs.
template <typename Call> QCoro::Task<CallResult<CallValue<Call>>> serverCall(Call call)
{
    auto attempting = attemptCall(std::move(call));
    CallResult<CallValue<Call>> result = co_await std::move(attempting);
    if (result.failed())
        logCallFailure(result.failure());
    co_return result;
}

// The same, and a failure's sentence (errorText) shows where `shown` puts it while the work's guard is still
// live; a screen that has gone, or a load a newer one replaced, shows nothing.
template <typename Call>
QCoro::Task<CallResult<CallValue<Call>>> serverCall(WorkGuard guard, Call call, FailureShown shown)
{
    auto calling = serverCall(std::move(call));
    CallResult<CallValue<Call>> result = co_await std::move(calling);
    if (result.failed() && guard)
        shown(errorText(result.failure()));
    co_return result;
}

} // namespace wb
