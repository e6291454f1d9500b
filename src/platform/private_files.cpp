#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wb {

namespace {

// Only the owner's rights stay; the owner's own ones are not widened.
void dropOthersRights(const QByteArray& native)
{
    struct stat st
    {
    };
    if (::stat(native.constData(), &st) != 0)
        return;
    const mode_t kept = st.st_mode & S_IRWXU;
    if ((st.st_mode & 07777) != kept)
        ::chmod(native.constData(), kept);
}

} // namespace

bool makePrivateDirectory(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Each missing level is made private at once, so it is never readable by others for a moment.
    QString built;
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        built += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(built);
        if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST && !QFileInfo(built).isDir())
            return false;
    }
    if (!QFileInfo(absolute).isDir())
        return false;
    dropOthersRights(QFile::encodeName(absolute));
    return true;
}

bool ensurePrivateFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EEXIST)
        return false;
    dropOthersRights(native);
    return true;
}

void tightenFile(const QString& path)
{
    dropOthersRights(QFile::encodeName(path));
}

} // namespace wb
