#include "db/DebugLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString executableBaseName()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString base = QFileInfo(path).completeBaseName();
    return base.isEmpty() ? QStringLiteral("Quelmar2023") : base;
}

// The log folder's path, without a trailing separator.
QString folderPath()
{
    QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QDir(temp).exists())
        temp = QDir::rootPath();
    if (!temp.endsWith(QLatin1Char('/')))
        temp += QLatin1Char('/');
    return temp + executableBaseName() + QStringLiteral(".TMP");
}

#ifdef Q_OS_UNIX
// An open descriptor of the log folder, or -1. The folder is opened without
// following a link (a path with a trailing slash would resolve one), and
// checked and closed to others through that descriptor, not the path.
class FolderHandle {
public:
    FolderHandle()
    {
        const QByteArray path = QFile::encodeName(folderPath());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return;
        fd_ = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0)
            return; // a link (ELOOP), a file (ENOTDIR), no access
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
            || ((st.st_mode & 077) != 0 && ::fchmod(fd_, 0700) != 0))
            close();
    }
    ~FolderHandle() { close(); }
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    int fd() const { return fd_; }

private:
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
};
#endif

} // namespace

namespace debugLog {

#ifdef Q_OS_UNIX

QString programTempDir()
{
    const FolderHandle folder;
    return folder.fd() < 0 ? QString() : folderPath() + QLatin1Char('/');
}

bool append(const QString& fileName, const QByteArray& bytes)
{
    const FolderHandle folder;
    if (folder.fd() < 0)
        return false;
    const int fd = ::openat(folder.fd(), QFile::encodeName(fileName).constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

#else

// Windows: the user's temporary folder is the user's own.
QString programTempDir()
{
    const QString folder = folderPath();
    if (!QDir(folder).exists() && !QDir().mkdir(folder))
        return {};
    return folder + QLatin1Char('/');
}

bool append(const QString& fileName, const QByteArray& bytes)
{
    const QString folder = programTempDir();
    if (folder.isEmpty())
        return false;
    QFile f(folder + fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return f.write(bytes) == bytes.size();
}

#endif

} // namespace debugLog
