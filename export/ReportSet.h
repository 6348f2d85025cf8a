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
// recoverInterruptedExports, which finds the folder in ExportsInProgress)
// completes that set when every new file already stands in place, and
// otherwise undoes it; then it removes the program's own temporary files. It
// never touches another file. A journal that cannot be followed (not one the
// program wrote, or naming a kept file that cannot be put back) is set aside
// under "<journal>.bad" with the files as they are (EExportJournalError).
//
// A target that exists and is not a regular file (a pipe, a device, a folder,
// a link to one of them) is refused before its file is written
// (EReportTargetError). The set holds the folder's ExportLock from its first
// file until it goes.

#include "export/ExportLock.h"
#include "export/ExportsInProgress.h"
#include "export/ReportSink.h"

#include <QString>
#include <QStringList>
#include <functional>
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

// An interrupted set's journal could not be followed, and was set aside so
// that the next export works: the folder's files were left as they stood.
class EExportJournalError : public Exception {
public:
    enum class Problem {
        Unreadable,  // not a journal this program wrote (or not readable)
        NotRestored, // an earlier file of the set could not be put back
    };
    // journal: its path; setAsideAs: the name it has now; filesToCheck: the
    // report files that may not be the ones the clerk expects (empty: it is
    // not known which); leftovers: the set's kept and new files still there.
    EExportJournalError(const QString& journal, const QString& setAsideAs, Problem problem,
                        const QStringList& filesToCheck, const QStringList& leftovers);
    QString className() const override { return QStringLiteral("EExportJournalError"); }
    const QString& journal() const { return journal_; }
    const QString& setAsideAs() const { return setAsideAs_; }
    Problem problem() const { return problem_; }
    const QStringList& filesToCheck() const { return filesToCheck_; }
    const QStringList& leftovers() const { return leftovers_; }

private:
    QString journal_;
    QString setAsideAs_;
    Problem problem_;
    QStringList filesToCheck_;
    QStringList leftovers_;
};

// How a new file takes its target's place. The system's rename; tests put a
// failing step here to see the set come back.
class ReportPlacement {
public:
    virtual ~ReportPlacement() = default;
    virtual void replace(const QString& from, const QString& to, const QString& fileName) const;
    // The journal goes once every file is in place: from then on the new set
    // stands.
    virtual void dropJournal(const QString& journal) const;
};

class ReportSet {
public:
    // folder: where the files go. Nothing there is touched before add().
    // placement: null for the system's own.
    explicit ReportSet(QString folder, const ReportPlacement* placement = nullptr);
    // An uncommitted set removes its new files; a set that leaves nothing of
    // its own behind takes its folder off the list of exports in progress.
    ~ReportSet();
    ReportSet(const ReportSet&) = delete;
    ReportSet& operator=(const ReportSet&) = delete;

    // The next file of the set, fileName in the folder: takes the folder's
    // lock with the first file (finishing an interrupted set found there)
    // and lists the folder as one with an export in progress, refuses a
    // target that is not a regular file, then opens its new file.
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
    ExportsInProgress inProgress_;
    bool listed_ = false;
    std::vector<std::unique_ptr<ReportSink>> files_;
};

// What a journal of a killed export was followed to: the set completed (all
// its new files stood in place) or undone (the earlier files back).
enum class InterruptedSet { Completed, Undone };

// Finishes a set that a killed export left in folder: completes it when all
// its new files stand in place, undoes it otherwise, and removes the
// program's temporary files there. Writes nothing into a folder that holds
// nothing of the program's own. True when nothing is left to recover (also
// when the folder does not exist); false when another export is writing
// into it right now. Raises EExportJournalError when the journal was set
// aside, EInOutError when the folder cannot be written. followed: what its
// journal was followed to, when there was one.
bool recoverInterruptedExport(const QString& folder, std::optional<InterruptedSet>* followed = nullptr);

// What every start does: recoverInterruptedExport for each folder of the
// user's ExportsInProgress and for each of alsoFolders (the Export folder
// beside the program, where an earlier version left its journal). A folder
// left with nothing to recover leaves the list. Each error goes to report,
// and the next folder is tried; each set completed or undone to recovered.
void recoverInterruptedExports(const QStringList& alsoFolders, const std::function<void(const Exception&)>& report,
                               const std::function<void(const QString& folder, InterruptedSet)>& recovered = {});
