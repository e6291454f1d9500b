#include "state/secure_store.h"

#include "platform/session_bus.h"

#include <qt6keychain/keychain.h>

#include <QObject>

#include <coroutine>
#include <memory>

namespace wb {

namespace {

// Starts the job only once the coroutine waits, so a job that finishes at once is never missed, and resumes
// through the event loop rather than from inside the job's own signal.
struct JobRun
{
    QKeychain::Job* job;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject::connect(
            job, &QKeychain::Job::finished, job, [waiting](QKeychain::Job*) { waiting.resume(); },
            Qt::QueuedConnection);
        job->start();
    }
    void await_resume() const noexcept {}
};

template <typename J> std::unique_ptr<J> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<J>(service);
    // The job belongs to the coroutine that runs it: a queued resume must never meet a deleted job.
    job->setAutoDelete(false);
    // Never let the library keep a secret in a plain settings file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

[[noreturn]] void fail(const QKeychain::Job& job)
{
    throw SecureStoreException(static_cast<int>(job.error()), job.errorString());
}

// Before any job: the library reaches the key store over the session bus and would launch one when there is
// none.
void requireSessionBus()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (!sessionBusFoundWithoutLaunch())
        throw SecureStoreException(static_cast<int>(QKeychain::NoBackendAvailable),
                                   QStringLiteral("There is no session bus to reach the key store through"));
#endif
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    requireSessionBus();
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    JobRun run{job.get()};
    co_await run;
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    requireSessionBus();
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    JobRun run{job.get()};
    co_await run;
    if (job->error() != QKeychain::NoError)
        fail(*job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    requireSessionBus();
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    JobRun run{job.get()};
    co_await run;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job);
}

} // namespace wb
