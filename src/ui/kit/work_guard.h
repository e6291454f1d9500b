#pragma once

#include "platform/late_work.h"

#include <QObject>
#include <QPointer>

#include <utility>

namespace wb {

// Work that waits (a write, a dialog, a load) takes a guard of the widget it belongs to before its first wait and
// asks it after each one: once the screen, dialog or row has gone, or a newer load of the same kind has begun,
// the rest of the work leaves it alone. The one way of dropping late work in the screens; the widget is added to
// the ticket of the work series underneath, which the non-visual layers use on their own.
class WorkGuard
{
public:
    WorkGuard() = default;
    explicit WorkGuard(const QObject* owner) : m_owner(owner) {}

    // The owner still exists and no newer work of a LatestWork replaced this one.
    bool live() const { return m_owner && (!m_counted || m_work.live()); }
    explicit operator bool() const { return live(); }

    // The owner, cast back, while the guard is live; null otherwise.
    template <typename T> T* get() const
    {
        return live() ? qobject_cast<T*>(const_cast<QObject*>(m_owner.data())) : nullptr;
    }

private:
    friend class LatestWork;
    WorkGuard(const QObject* owner, WorkTicket work) : m_owner(owner), m_work(std::move(work)), m_counted(true) {}

    QPointer<const QObject> m_owner;
    WorkTicket m_work;
    // Set for the work of a LatestWork only, which also ends with its ticket.
    bool m_counted = false;
};

// For work that replaces the one before it (a reload, a newer search): each guard it hands out ends the ones
// handed out before, so a late answer of an older load is dropped.
class LatestWork
{
public:
    explicit LatestWork(const QObject* owner) : m_owner(owner) {}

    WorkGuard begin() { return WorkGuard(m_owner, m_series.begin()); }
    // Ends every guard handed out so far without starting new work.
    void cancel() { m_series.cancel(); }

private:
    const QObject* m_owner;
    WorkSeries m_series;
};

} // namespace wb
