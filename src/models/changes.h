#pragma once

#include "models/json.h"
#include "models/records.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace wb {

// A field of a change that may also be emptied: set to a value, cleared, or left alone (the default). A field
// that can never be empty is a std::optional instead: set, or left alone.
template <typename T> class Clearable
{
public:
    Clearable() = default;
    Clearable(T value) : m_state(State::set), m_value(std::move(value)) {}

    static Clearable cleared()
    {
        Clearable c;
        c.m_state = State::cleared;
        return c;
    }
    // Set to the value there is, cleared when there is none.
    static Clearable setOrCleared(std::optional<T> value) { return value ? Clearable(std::move(*value)) : cleared(); }

    bool isLeftAlone() const { return m_state == State::leftAlone; }
    bool isCleared() const { return m_state == State::cleared; }
    bool isSet() const { return m_state == State::set; }
    // The value while set; none while cleared or left alone.
    const std::optional<T>& value() const { return m_value; }

    bool operator==(const Clearable&) const = default;

private:
    enum class State
    {
        leftAlone,
        set,
        cleared
    };
    State m_state = State::leftAlone;
    std::optional<T> m_value;
};

// What an edit of a task changes. The fields stand in the order the server is sent them. A cleared client or
// project uuid empties everything the task keeps of that client or project; the other fields go out as null when
// cleared, for the server to settle, and the local row keeps what it knew until the server's copy comes back.
struct TaskChange
{
    std::optional<QString> title;
    std::optional<QString> description;
    Clearable<QString> employerUuid;
    Clearable<std::int64_t> employerId;
    Clearable<QString> projectUuid;
    Clearable<std::int64_t> projectId;
    Clearable<QString> projectName;
    Clearable<QString> projectColor;
    Clearable<QString> projectCode;
    std::optional<double> urgency;
    std::optional<TaskStatus> status;

    // The "changes" of the queued update: only the fields the change touches, a cleared one as null.
    Json toJson() const;
    bool operator==(const TaskChange&) const = default;
};

// What an edit of a project changes, in the server's order. A cleared client leaves the project without one.
struct ProjectChange
{
    std::optional<QString> name;
    std::optional<QString> color;
    std::optional<QString> code;
    Clearable<QString> employerUuid;

    Json toJson() const;
    bool operator==(const ProjectChange&) const = default;
};

// What an edit of a client changes, in the server's order.
struct EmployerChange
{
    std::optional<QString> name;
    std::optional<double> hourlyRate;
    std::optional<QString> color;

    Json toJson() const;
    bool operator==(const EmployerChange&) const = default;
};

} // namespace wb
