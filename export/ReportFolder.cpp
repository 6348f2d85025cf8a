#include "export/ReportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace reportfolder {

QString join(const QString& folder, const QString& name) { return folder + QDir::separator() + name; }

#ifdef Q_OS_WIN

namespace {

// A path in the system's own form, kept alive as long as the call that takes
// it: toNativeSeparators returns a new string when it changes a "/", and a
// pointer into that temporary dangles by the next statement.
class NativePath {
public:
    explicit NativePath(const QString& path) : text_(QDir::toNativeSeparators(path)) {}
    operator const wchar_t*() const { return reinterpret_cast<const wchar_t*>(text_.utf16()); }

private:
    QString text_;
};

} // namespace

Entry entryAt(const QString& path)
{
    const QFileInfo info(path);
    Entry e;
    e.link = info.isSymLink() || info.isJunction();
    if (!info.exists())
        e.kind = Kind::Absent;
    else if (info.isDir())
        e.kind = Kind::Folder;
    else if (info.isFile())
        e.kind = Kind::RegularFile;
    else
        e.kind = Kind::Other;
    return e;
}

void keep(const QString& from, const QString& to, const QString& aboutFile)
{
    const NativePath f(from);
    const NativePath t(to);
    if (CreateHardLinkW(t, f, nullptr) || CopyFileW(f, t, TRUE))
        return;
    throw inOutErrorFor(lastSystemError(), to).about(aboutFile);
}

void replace(const QString& from, const QString& to, const QString& aboutFile)
{
    const NativePath f(from);
    const NativePath t(to);
    if (!MoveFileExW(f, t, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw inOutErrorFor(lastSystemError(), to).about(aboutFile);
}

void remove(const QString& path, const QString& aboutFile)
{
    if (!DeleteFileW(NativePath(path))) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            throw inOutErrorFor(int(error), path).about(aboutFile);
    }
}

void checkReplaceable(const QString& path, const QString& aboutFile)
{
    // Asking for the right to delete is what a rename over the file asks for.
    const HANDLE h = CreateFileW(NativePath(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            throw inOutErrorFor(int(error), path).about(aboutFile);
        return;
    }
    CloseHandle(h);
}

// The renames are written through; NTFS keeps its folders consistent itself.
void syncFolder(const QString&) {}

#else

namespace {

Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::RegularFile;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Copies from's bytes into a new file to, made durable.
bool copyInto(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (in.error() != QFileDevice::NoError || out.write(chunk) != chunk.size())
            return false;
    }
    return out.flush() && ::fsync(out.handle()) == 0;
}

} // namespace

Entry entryAt(const QString& path)
{
    Entry e;
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return e;
    if (!S_ISLNK(st.st_mode)) {
        e.kind = kindOf(st.st_mode);
        return e;
    }
    e.link = true;
    if (::stat(native(path).constData(), &st) == 0)
        e.kind = kindOf(st.st_mode);
    return e;
}

void keep(const QString& from, const QString& to, const QString& aboutFile)
{
    if (::link(native(from).constData(), native(to).constData()) == 0)
        return;
    const int error = errno;
    // File systems without hard links (FAT, some network shares) get a copy.
    if (error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP || error == ENOSYS) {
        if (copyInto(from, to))
            return;
        const int copyError = errno;
        QFile::remove(to);
        throw inOutErrorFor(copyError, to).about(aboutFile);
    }
    throw inOutErrorFor(error, to).about(aboutFile);
}

void replace(const QString& from, const QString& to, const QString& aboutFile)
{
    if (::rename(native(from).constData(), native(to).constData()) != 0)
        throw inOutErrorFor(errno, to).about(aboutFile);
}

void remove(const QString& path, const QString& aboutFile)
{
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        throw inOutErrorFor(errno, path).about(aboutFile);
}

void checkReplaceable(const QString&, const QString&) {}

void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw inOutErrorFor(errno, folder);
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; their entries are as durable as they get.
    if (rc != 0 && error != EINVAL && error != EROFS)
        throw inOutErrorFor(error, folder);
}

#endif

} // namespace reportfolder
