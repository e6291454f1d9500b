/*
 * Runs posted jobs one at a time, in posting order, on a single background thread. The destructor
 * sets m_stopping, wakes the thread and joins it.
 */
#include "data/db_worker.h"

namespace wb {

DbWorker::DbWorker() : m_thread([this] { run(); }) {}

DbWorker::~DbWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cv.notify_one();
    m_thread.join();
}

void DbWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_cv.notify_one();
}

void DbWorker::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            // The predicate guards against spurious wakeups. The thread returns only when the
            // queue is empty, so jobs posted before destruction still run before the join
            // completes.
            m_cv.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs the job outside the lock, so post() can queue more jobs while it runs.
        job();
    }
}

} // namespace wb
