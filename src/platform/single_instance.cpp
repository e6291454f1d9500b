#include "platform/single_instance.h"

#include "platform/private_files.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <utility>

namespace wb {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "wb.instance")

// A message is the marker, then the arguments; the answer is one byte once the running program has them.
constexpr quint32 kMarker = 0x57424131; // "WBA1"
constexpr char kTaken = 'k';
// Arguments are a route and a few options; anything larger is not from a start of this program.
constexpr qint64 kMaxMessage = 64 * 1024;

QByteArray encode(const QStringList& arguments)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMarker << arguments;
    return bytes;
}

// Hands `arguments` over one connection; true once the running program has taken them.
bool handOver(const QString& name, const QStringList& arguments, const QDeadlineTimer& deadline)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    socket.write(encode(arguments));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return false;
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kTaken;
}

} // namespace

QString SingleInstance::serverName(const QString& dataDir)
{
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataDir).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("workbloom-") + QString::fromLatin1(hash));
}

SingleInstance::SingleInstance(const QString& lockPath) : m_lock(lockPath)
{
    // Only a holder that no longer runs gives its lock up; a long run is no sign of a dead one.
    m_lock.setStaleLockTime(0);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    m_lock.unlock();
}

SingleInstance::Claim SingleInstance::claim(const QString& dataDir, const QStringList& arguments, int handOverMs)
{
    Claim claim;
    if (!makePrivateDirectory(dataDir)) {
        claim.detail = QStringLiteral("the data folder %1 cannot be made").arg(dataDir);
        return claim;
    }
    const QString lockPath = QDir(dataDir).filePath(QString::fromLatin1(kLockFileName));
    const QString name = serverName(dataDir);
    std::unique_ptr<SingleInstance> self(new SingleInstance(lockPath));
    const QDeadlineTimer deadline(handOverMs);
    for (;;) {
        if (self->m_lock.tryLock(0)) {
            tightenFile(lockPath);
            if (!self->listen(name, claim.detail))
                qCWarning(lcInstance).noquote() << "Later starts cannot hand over their arguments:" << claim.detail;
            claim.outcome = Outcome::first;
            claim.instance = std::move(self);
            return claim;
        }
        if (self->m_lock.error() != QLockFile::LockFailedError) {
            claim.detail = QStringLiteral("the lock file %1 cannot be made").arg(lockPath);
            return claim;
        }
        // Held by a running program, which may not be listening yet, or may end meanwhile and free the lock.
        if (handOver(name, arguments, deadline)) {
            claim.outcome = Outcome::handedOver;
            return claim;
        }
        if (deadline.hasExpired()) {
            claim.outcome = Outcome::unreachable;
            claim.detail = QStringLiteral("the program that holds %1 did not answer on %2").arg(lockPath, name);
            return claim;
        }
        QThread::msleep(50);
    }
}

bool SingleInstance::listen(const QString& name, QString& detail)
{
    // Whoever holds the lock owns the name: a socket file still there is a dead holder's.
    QLocalServer::removeServer(name);
    if (m_server.listen(name))
        return true;
    detail = m_server.errorString();
    return false;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaxMessage) {
                socket->abort();
                return;
            }
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_6_0);
            in.startTransaction();
            quint32 marker = 0;
            QStringList arguments;
            in >> marker >> arguments;
            if (!in.commitTransaction())
                return; // the rest is still on its way
            if (marker != kMarker) {
                socket->abort();
                return;
            }
            socket->putChar(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            deliver(arguments);
        });
    }
}

void SingleInstance::deliver(const QStringList& arguments)
{
    if (m_receiver)
        m_receiver(arguments);
    else
        m_waiting.push_back(arguments);
}

void SingleInstance::setReceiver(Receiver receiver)
{
    m_receiver = std::move(receiver);
    if (!m_receiver)
        return;
    for (const QStringList& arguments : std::exchange(m_waiting, {}))
        m_receiver(arguments);
}

} // namespace wb
