#include "export/ExportLock.h"

#include "export/InOutError.h"
#include "export/ReportFolder.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

// A file opened without sharing is the lock; the system deletes it when the
// handle closes, also when the process dies.
ExportLock::ExportLock(const QString& folder) : path_(reportfolder::join(folder, reportfolder::kLockName))
{
    handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path_).utf16()),
                          GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        handle_ = nullptr;
        if (error == ERROR_SHARING_VIOLATION)
            throw EExportBusyError(QDir::toNativeSeparators(folder));
        throw inOutErrorFor(int(error), path_);
    }
}

ExportLock::~ExportLock() { CloseHandle(handle_); }

#else

ExportLock::ExportLock(const QString& folder) : path_(reportfolder::join(folder, reportfolder::kLockName))
{
    const QByteArray path = QFile::encodeName(path_);
    // The holder removes the file before it lets go; a file opened just before
    // that is no longer the lock, so its taker opens the new one again.
    for (;;) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0)
            throw inOutErrorFor(errno, path_);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                throw EExportBusyError(QDir::toNativeSeparators(folder));
            throw inOutErrorFor(error, path_);
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

ExportLock::~ExportLock()
{
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

#endif
