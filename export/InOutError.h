#pragma once
// The file error of the export. Its code is the Windows error code, or on
// other systems the system's own error number where no Windows code means the
// same; the text follows the Windows code.

#include "db/Errors.h"

class EInOutError : public Exception {
public:
    // A Windows code: 2 "File not found", 3 "Invalid filename",
    // 4 "Too many open files", 5 "File access denied", any other
    // "I/O error <code>".
    explicit EInOutError(int code) : EInOutError(code, windowsText(code)) {}
    // "I/O error <code>" whatever the code: a system error number with no
    // Windows counterpart may still be one of 2 to 5.
    static EInOutError general(int code) { return EInOutError(code, generalText(code)); }

    int code() const { return code_; }
    QString className() const override { return QStringLiteral("EInOutError"); }

    // The report file the error concerns (its name only); empty when it
    // concerns the folder. The message stays the system's text alone.
    const QString& fileName() const { return fileName_; }
    EInOutError& about(const QString& fileName)
    {
        fileName_ = fileName;
        return *this;
    }

private:
    EInOutError(int code, const QString& text) : Exception(text), code_(code) {}
    static QString windowsText(int code);
    static QString generalText(int code) { return QStringLiteral("I/O error %1").arg(code); }

    int code_;
    QString fileName_;
};

// The calling thread's last system error (errno, or GetLastError on Windows),
// and clearing it before a call whose failure is to be read.
int lastSystemError();
void clearSystemError();

// The error for a system error met while writing `path`. On Windows the error
// code itself; elsewhere: a missing folder on the way is 3, a missing file 2,
// no permission or a read-only medium 5, no descriptor left 4, any other
// error "I/O error" with its own number. 0 (a failure the system left no
// error for) counts as a general I/O error.
EInOutError inOutErrorFor(int systemError, const QString& path);
