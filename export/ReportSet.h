#pragma once
// A set of report files put in place together, or not at all.
//
// Each file is first written in full beside its target (ReportSink). commit()
// then keeps every earlier file under a second name ("<file>.quelmar-kept", a
// hard link or a copy), writes a journal naming the set, replaces the
// targets one after another, and drops the journal and the kept files. A
// failure while replacing puts every kept file back, so the folder holds the
// earlier set byte for byte, and the error goes on. A run killed midway
// leaves the journal: the next set in the folder (or the program's start,
// recoverInterruptedExport) finds it and undoes that half-replaced set, and
// removes the program's own temporary files; it never touches another file.
//
// A target that exists and is not a regular file (a pipe, a device, a folder,
// a link to one of them) is refused before its file is written
// (EReportTargetError). The set holds the folder's ExportLock from its first
// file until it goes.

#include "export/ExportLock.h"
#include "export/ReportSink.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A report file's name is taken by something that is not a regular file.
class EReportTargetError : public Exception {
public:
    // What stands there, in words of the message ("a named pipe", ...).
    EReportTargetError(const QString& fileName, const QString& found)
        : Exception(QStringLiteral("%1 is not a regular file but %2; it was left as it is").arg(fileName, found))
        , fileName_(fileName)
        , found_(found)
    {
    }
    QString className() const override { return QStringLiteral("EReportTargetError"); }
    const QString& fileName() const { return fileName_; }
    const QString& found() const { return found_; }

private:
    QString fileName_;
    QString found_;
};

// How a new file takes its target's place. The system's rename; tests put a
// failing step here to see the set come back.
class ReportPlacement {
public:
    virtual ~ReportPlacement() = default;
    virtual void replace(const QString& from, const QString& to, const QString& fileName) const;
};

class ReportSet {
public:
    // folder: where the files go. Nothing there is touched before add().
    // placement: null for the system's own.
    explicit ReportSet(QString folder, const ReportPlacement* placement = nullptr);
    // An uncommitted set removes its new files.
    ~ReportSet();
    ReportSet(const ReportSet&) = delete;
    ReportSet& operator=(const ReportSet&) = delete;

    // The next file of the set, fileName in the folder: takes the folder's
    // lock with the first file (finishing an interrupted set found there),
    // refuses a target that is not a regular file, then opens its new file.
    ReportSink& add(const QString& fileName);
    // Puts every file in place, or leaves the earlier ones (see above).
    void commit();

private:
    void takeFolder();
    void checkTarget(const QString& fileName) const;

    QString folder_;
    const ReportPlacement* placement_;
    ReportPlacement systemPlacement_;
    std::optional<ExportLock> lock_;
    std::vector<std::unique_ptr<ReportSink>> files_;
};

// Undoes a set that a killed export left half in place in folder, and removes
// the program's temporary files there. Does nothing when the folder does not
// exist or another export is writing into it. Raises EInOutError when a kept
// file cannot be put back (the journal then stays for the next try).
void recoverInterruptedExport(const QString& folder);
