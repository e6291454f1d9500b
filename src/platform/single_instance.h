#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace wb {

// One running program per data folder: two would each run a synchronisation engine over the same outbox and
// send every queued change twice. The first start holds a lock file in the folder and listens on a local socket
// in the user's runtime directory, named after the folder; a later start on the same folder hands its
// arguments to it over that socket and ends. A lock left by a process that no longer runs is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kLockFileName = "workbloom.lock";

    enum class Outcome
    {
        // This process holds the folder; `instance` is set.
        first,
        // The running program took the arguments; this one ends.
        handedOver,
        // Another program holds the folder but did not take the arguments in time.
        unreachable,
        // The folder could not be locked (it cannot be made, or is read-only): this run goes on without the
        // lock and meets the folder's own failures later.
        unlocked
    };
    struct Claim
    {
        Outcome outcome = Outcome::unlocked;
        std::unique_ptr<SingleInstance> instance;
        // What went wrong, in the program's words, for the log.
        QString detail;
    };
    using Receiver = std::function<void(const QStringList& arguments)>;

    // Claims `dataDir` (made private when missing) for this run, or hands `arguments` to the run that holds it.
    // Waits up to `handOverMs` for a running program to take them.
    static Claim claim(const QString& dataDir, const QStringList& arguments, int handOverMs = 20000);

    // The socket's path for a data folder: the same for every spelling of the folder's path.
    static QString serverName(const QString& dataDir);

    ~SingleInstance() override;

    // Where the arguments of later starts go; those that came before are delivered at once, in order.
    void setReceiver(Receiver receiver);

private:
    explicit SingleInstance(const QString& lockPath);
    bool listen(const QString& name, QString& detail);
    void onConnection();
    void deliver(const QStringList& arguments);

    QLockFile m_lock;
    QLocalServer m_server;
    Receiver m_receiver;
    std::vector<QStringList> m_waiting;
};

} // namespace wb
