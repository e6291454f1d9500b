#pragma once

#include <memory>
#include <utility>

namespace wb {

// Work that waits (a request, a database step) takes a ticket before its first wait and asks it after each one:
// once the series that handed it out has gone, or newer work of that series has begun or the series was
// cancelled, the rest of the work leaves everything alone. The core of dropping late work; the screens use
// WorkGuard on top of it, which also ends with the widget the work belongs to. Used on one thread only.
class WorkTicket
{
public:
    // A ticket of no series, never live.
    WorkTicket() = default;

    // The series still exists and has not moved past this ticket's work.
    bool live() const
    {
        const std::shared_ptr<const unsigned> latest = m_latest.lock();
        return latest && *latest == m_generation;
    }
    explicit operator bool() const { return live(); }

    // The series itself has gone (its owner was destroyed), as opposed to only having moved on.
    bool seriesGone() const { return m_latest.expired(); }

private:
    friend class WorkSeries;
    WorkTicket(std::weak_ptr<const unsigned> latest, unsigned generation)
        : m_latest(std::move(latest)), m_generation(generation)
    {
    }

    std::weak_ptr<const unsigned> m_latest;
    unsigned m_generation = 0;
};

// Hands out the tickets of one kind of work. Work that replaces the one before it (a reload, a newer search)
// begins a new generation; work that belongs to the present one (every step of a session) joins it; a cancel
// ends every ticket handed out so far. Destroying the series ends them all too.
class WorkSeries
{
public:
    WorkSeries() = default;
    WorkSeries(const WorkSeries&) = delete;
    WorkSeries& operator=(const WorkSeries&) = delete;

    // Ends the tickets handed out before and returns one of the new generation.
    WorkTicket begin()
    {
        ++*m_generation;
        return current();
    }
    // A ticket of the present generation, leaving the others live.
    WorkTicket current() const { return WorkTicket(m_generation, *m_generation); }
    // Ends every ticket handed out so far without starting new work.
    void cancel() { ++*m_generation; }

private:
    std::shared_ptr<unsigned> m_generation = std::make_shared<unsigned>(0);
};

} // namespace wb
