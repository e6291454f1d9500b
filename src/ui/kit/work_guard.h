#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

namespace wb {

// Work that waits (a write, a dialog, a load) takes a guard of the widget it belongs to before its first wait and
// asks it after each one: once the screen, dialog or row has gone, or a newer load of the same kind has begun,
// the rest of the work leaves it alone. The one way of dropping late work in the screens.
class WorkGuard
{
public:
    WorkGuard() = default;
    explicit WorkGuard(const QObject* owner) : m_owner(owner) {}

    // The owner still exists and no newer work of a LatestWork replaced this one.
    bool live() const { return m_owner && (!m_counted || (!m_latest.expired() && *m_latest.lock() == m_generation)); }
    explicit operator bool() const { return live(); }

    // The owner, cast back, while the guard is live; null otherwise.
    template <typename T> T* get() const
    {
        return live() ? qobject_cast<T*>(const_cast<QObject*>(m_owner.data())) : nullptr;
    }

private:
    friend class LatestWork;
    WorkGuard(const QObject* owner, std::weak_ptr<const unsigned> latest, unsigned generation)
        : m_owner(owner), m_latest(std::move(latest)), m_generation(generation), m_counted(true)
    {
    }

    QPointer<const QObject> m_owner;
    std::weak_ptr<const unsigned> m_latest;
    unsigned m_generation = 0;
    bool m_counted = false;
};

// For work that replaces the one before it (a reload, a newer search): each guard it hands out ends the ones
// handed out before, so a late answer of an older load is dropped.
class LatestWork
{
public:
    explicit LatestWork(const QObject* owner) : m_owner(owner) {}

    WorkGuard begin()
    {
        ++*m_generation;
        return WorkGuard(m_owner, m_generation, *m_generation);
    }
    // Ends every guard handed out so far without starting new work.
    void cancel() { ++*m_generation; }

private:
    const QObject* m_owner;
    std::shared_ptr<unsigned> m_generation = std::make_shared<unsigned>(0);
};

} // namespace wb
