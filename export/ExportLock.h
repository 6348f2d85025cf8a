#pragma once
// The Export folder held by one export at a time: two windows of the program
// (or two copies of it) writing a set into the same folder, or one of them
// finishing another's interrupted set, would mix their files. The lock is a
// file of the program's own name in the folder, locked by the system for as
// long as this object lives; the system drops the lock of a process that
// dies, so a killed export never blocks the next one. The file goes away with
// the lock.

#include "platform/Exception.h"

#include <QString>

// Another export is putting files into the same folder right now.
class EExportBusyError : public Exception {
public:
    explicit EExportBusyError(const QString& folder)
        : Exception(QStringLiteral("Another export is writing into the folder %1").arg(folder)), folder_(folder) {}
    QString className() const override { return QStringLiteral("EExportBusyError"); }
    const QString& folder() const { return folder_; }

private:
    QString folder_;
};

class ExportLock {
public:
    // Takes the lock at once or raises: EExportBusyError when another export
    // holds it, EInOutError when the lock file cannot be made (a missing or
    // read-only folder).
    explicit ExportLock(const QString& folder);
    ~ExportLock();
    ExportLock(const ExportLock&) = delete;
    ExportLock& operator=(const ExportLock&) = delete;

private:
    QString path_;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
