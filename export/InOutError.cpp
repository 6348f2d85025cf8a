/*
 * Turns the system error of a failed file operation into an EInOutError whose code and text follow
 * the Windows codes 2 to 5. On Windows the code passes through unchanged. Elsewhere each errno
 * value is matched to its Windows counterpart, and anything without one keeps its own number with
 * the general text.
 */
#include "export/InOutError.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

QString EInOutError::windowsText(int code)
{
    switch (code) {
    case 2:
        return QStringLiteral("File not found");
    case 3:
        return QStringLiteral("Invalid filename");
    case 4:
        return QStringLiteral("Too many open files");
    case 5:
        return QStringLiteral("File access denied");
    default:
        return generalText(code);
    }
}

#ifdef Q_OS_WIN

int lastSystemError() { return int(GetLastError()); }
void clearSystemError() { SetLastError(0); }

EInOutError inOutErrorFor(int systemError, const QString&)
{
    // A zero from GetLastError (a failure that set no error) becomes ERROR_WRITE_FAULT, so the
    // exception never carries code 0.
    return EInOutError(systemError ? systemError : int(ERROR_WRITE_FAULT));
}

#else

int lastSystemError() { return errno; }
void clearSystemError() { errno = 0; }

EInOutError inOutErrorFor(int systemError, const QString& path)
{
    switch (systemError) {
    case 0:
        // Zero gets EIO's number with the general text rather than code 0.
        return EInOutError::general(EIO);
    case ENOENT:
        // Windows tells a missing folder (3) from a missing file (2).
        return EInOutError(QFileInfo(QFileInfo(path).absolutePath()).isDir() ? 2 : 3);
    case ENOTDIR:
        return EInOutError(3);
    case EACCES:
    case EPERM:
    case EROFS:
        return EInOutError(5);
    case EMFILE:
    case ENFILE:
        return EInOutError(4);
    default:
        return EInOutError::general(systemError);
    }
}

#endif
