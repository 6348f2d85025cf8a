#include "export/ReportSet.h"

#include "export/ReportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace rf = reportfolder;

namespace {

const QByteArray kJournalHeader = "Quelmar2023 export journal 1";

// One file of a set as the journal names it: whether an earlier file stood at
// its name (kept as "<file>.quelmar-kept") or none did.
struct JournalEntry {
    QString fileName;
    bool hadEarlier = false;
};

// A name of the journal is one entry of the folder, never a path.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString describe(const rf::Entry& e)
{
    QString kind;
    switch (e.kind) {
    case rf::Kind::Folder: kind = QStringLiteral("a folder"); break;
    case rf::Kind::Pipe: kind = QStringLiteral("a named pipe"); break;
    case rf::Kind::Device: kind = QStringLiteral("a device"); break;
    case rf::Kind::Socket: kind = QStringLiteral("a socket"); break;
    case rf::Kind::Absent: kind = QStringLiteral("nothing"); break;
    default: kind = QStringLiteral("a special file"); break;
    }
    return e.link ? QStringLiteral("a link to %1").arg(kind) : kind;
}

// Written whole under a temporary name and then renamed, so the journal is
// either complete or absent.
void writeJournal(const QString& folder, const std::vector<JournalEntry>& entries)
{
    QByteArray text = kJournalHeader + '\n';
    for (const JournalEntry& e : entries)
        text += (e.hadEarlier ? "kept " : "new ") + e.fileName.toUtf8() + '\n';
    const QString path = rf::join(folder, rf::kJournalName);
    {
        ReportSink journal(path + rf::kNewSuffix, QString());
        journal.write(text);
        journal.finish();
        journal.handOver();
    }
    rf::replace(path + rf::kNewSuffix, path, QString());
    rf::syncFolder(folder);
}

std::optional<std::vector<JournalEntry>> readJournal(const QString& folder)
{
    QFile file(rf::join(folder, rf::kJournalName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.value(0) != kJournalHeader)
        return std::nullopt;
    std::vector<JournalEntry> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const bool kept = line.startsWith("kept ");
        if (!kept && !line.startsWith("new "))
            continue;
        const QString name = QString::fromUtf8(line.mid(kept ? 5 : 4));
        if (plainName(name))
            entries.push_back({name, kept});
    }
    return entries;
}

// Puts the earlier files of a set back where its new files may already
// stand: a file not yet replaced still has its new file beside it, which
// goes; a replaced one gets its kept file back, or, where there was none,
// its new file goes. False when a kept file could not be put back; the
// names of those files go to notRestored.
bool undo(const QString& folder, const std::vector<JournalEntry>& entries, QStringList* notRestored = nullptr)
{
    bool restored = true;
    for (const JournalEntry& e : entries) {
        const QString target = rf::join(folder, e.fileName);
        const QString fresh = target + rf::kNewSuffix;
        const QString kept = target + rf::kKeptSuffix;
        try {
            if (rf::entryAt(fresh).kind != rf::Kind::Absent) {
                // Not replaced: the earlier file stands. Its second name is a
                // leftover, which the next run removes when it cannot go now
                // (a program holding the file holds every name of it).
                rf::remove(fresh, e.fileName);
                if (e.hadEarlier)
                    QFile::remove(kept);
            } else if (e.hadEarlier) {
                if (rf::entryAt(kept).kind == rf::Kind::RegularFile)
                    rf::replace(kept, target, e.fileName);
            } else if (const rf::Entry now = rf::entryAt(target); now.kind == rf::Kind::RegularFile && !now.link) {
                rf::remove(target, e.fileName);
            }
        } catch (const EInOutError&) {
            restored = false;
            if (notRestored)
                *notRestored << e.fileName;
        }
    }
    try {
        rf::syncFolder(folder);
    } catch (const EInOutError&) {
        restored = false;
    }
    return restored;
}

// The program's temporary files in the folder ("<file>.quelmar-new" and
// "<file>.quelmar-kept", regular files only).
QStringList strayFiles(const QString& folder)
{
    const QStringList ours = {QLatin1Char('*') + rf::kNewSuffix, QLatin1Char('*') + rf::kKeptSuffix};
    QStringList names = QDir(folder).entryList(ours, QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive);
    names.removeIf([&](const QString& name) {
        const rf::Entry e = rf::entryAt(rf::join(folder, name));
        return e.kind != rf::Kind::RegularFile || e.link;
    });
    return names;
}

// The program's temporary files that no set owns any more.
void removeStrayFiles(const QString& folder)
{
    for (const QString& name : strayFiles(folder))
        rf::remove(rf::join(folder, name), QString());
}

// A journal, or temporary files of the program's own: what a killed set
// leaves.
bool hasLeftovers(const QString& folder)
{
    return rf::entryAt(rf::join(folder, rf::kJournalName)).kind != rf::Kind::Absent || !strayFiles(folder).isEmpty();
}

// Every new file of the set already stands in place: only the journal and
// the kept files are left to go.
bool allInPlace(const QString& folder, const std::vector<JournalEntry>& entries)
{
    for (const JournalEntry& e : entries) {
        if (rf::entryAt(rf::join(folder, e.fileName) + rf::kNewSuffix).kind != rf::Kind::Absent)
            return false;
    }
    return true;
}

// The report files that "<file>.quelmar-new" and "<file>.quelmar-kept" names
// stand beside.
QStringList reportFilesOf(const QStringList& strays)
{
    QStringList names;
    for (QString name : strays) {
        name.chop(name.endsWith(rf::kNewSuffix) ? rf::kNewSuffix.size() : rf::kKeptSuffix.size());
        if (!names.contains(name))
            names << name;
    }
    return names;
}

// The journal renamed so that no run follows it again; the files stay as
// they stand.
[[noreturn]] void setAside(const QString& folder, EExportJournalError::Problem problem, QStringList filesToCheck)
{
    const QString journal = rf::join(folder, rf::kJournalName);
    const QString badName = rf::kJournalName + QStringLiteral(".bad");
    rf::replace(journal, rf::join(folder, badName), QDir::toNativeSeparators(journal));
    try {
        rf::syncFolder(folder);
    } catch (const EInOutError&) {
        // The rename stands for this run; at worst a crash brings the
        // journal back, to be set aside again.
    }
    const QStringList leftovers = strayFiles(folder);
    if (filesToCheck.isEmpty())
        filesToCheck = reportFilesOf(leftovers);
    throw EExportJournalError(QDir::toNativeSeparators(journal), badName, problem, filesToCheck, leftovers);
}

// Under the folder's lock: an interrupted set completed or undone, then its
// leftovers.
std::optional<InterruptedSet> recoverHeld(const QString& folder)
{
    std::optional<InterruptedSet> followed;
    const QString journal = rf::join(folder, rf::kJournalName);
    if (rf::entryAt(journal).kind != rf::Kind::Absent) {
        const auto entries = readJournal(folder);
        if (!entries)
            setAside(folder, EExportJournalError::Problem::Unreadable, {});
        if (allInPlace(folder, *entries)) {
            // The kept files are removed with the other leftovers below.
            followed = InterruptedSet::Completed;
        } else if (QStringList notRestored; !undo(folder, *entries, &notRestored)) {
            setAside(folder, EExportJournalError::Problem::NotRestored, notRestored);
        } else {
            followed = InterruptedSet::Undone;
        }
        rf::remove(journal, QDir::toNativeSeparators(journal));
        rf::syncFolder(folder);
    }
    removeStrayFiles(folder);
    return followed;
}

QString messageFor(const QString& journal, const QString& setAsideAs, EExportJournalError::Problem problem,
                   const QStringList& filesToCheck)
{
    const QString why = problem == EExportJournalError::Problem::Unreadable
        ? QStringLiteral("it is not a journal this program wrote")
        : QStringLiteral("an earlier file could not be put back");
    return QStringLiteral("The export journal %1 could not be followed (%2); the files were left as they are and "
                          "the journal renamed to %3. Check: %4")
        .arg(journal, why, setAsideAs,
             filesToCheck.isEmpty() ? QStringLiteral("the report files of the folder")
                                    : filesToCheck.join(QStringLiteral(", ")));
}

} // namespace

EExportJournalError::EExportJournalError(const QString& journal, const QString& setAsideAs, Problem problem,
                                         const QStringList& filesToCheck, const QStringList& leftovers)
    : Exception(messageFor(journal, setAsideAs, problem, filesToCheck))
    , journal_(journal)
    , setAsideAs_(setAsideAs)
    , problem_(problem)
    , filesToCheck_(filesToCheck)
    , leftovers_(leftovers)
{
}

void ReportPlacement::replace(const QString& from, const QString& to, const QString& fileName) const
{
    rf::replace(from, to, fileName);
}

void ReportPlacement::dropJournal(const QString& journal) const { rf::remove(journal, QString()); }

ReportSet::ReportSet(QString folder, const ReportPlacement* placement)
    : folder_(std::move(folder)), placement_(placement)
{
}

// The sinks go first (removing their new files), then the folder leaves the
// list unless a journal or a kept file stays for the next run, then the lock.
ReportSet::~ReportSet()
{
    files_.clear();
    if (!listed_)
        return;
    try {
        if (!hasLeftovers(folder_))
            inProgress_.remove(folder_);
    } catch (const Exception&) {
        // The next start finds nothing there and takes it off.
    }
}

void ReportSet::takeFolder()
{
    if (lock_)
        return;
    lock_.emplace(folder_);
    try {
        recoverHeld(folder_);
        inProgress_.add(folder_);
    } catch (...) {
        lock_.reset();
        throw;
    }
    listed_ = true;
}

void ReportSet::checkTarget(const QString& fileName) const
{
    const rf::Entry e = rf::entryAt(rf::join(folder_, fileName));
    if (e.kind != rf::Kind::Absent && e.kind != rf::Kind::RegularFile)
        throw EReportTargetError(fileName, describe(e));
    if (e.link && e.kind == rf::Kind::Absent)
        throw EReportTargetError(fileName, QStringLiteral("a link to nothing"));
    // A file that may not be written cannot be replaced either (Windows
    // answers access denied); said before anything is written.
    if (e.kind == rf::Kind::RegularFile && !QFileInfo(rf::join(folder_, fileName)).isWritable())
        throw EInOutError(5).about(fileName);
    // Nor can a file another program holds open without sharing.
    if (e.kind == rf::Kind::RegularFile)
        rf::checkReplaceable(rf::join(folder_, fileName), fileName);
}

ReportSink& ReportSet::add(const QString& fileName)
{
    takeFolder();
    checkTarget(fileName);
    files_.push_back(std::make_unique<ReportSink>(rf::join(folder_, fileName) + rf::kNewSuffix, fileName));
    return *files_.back();
}

void ReportSet::commit()
{
    for (const auto& file : files_)
        file->finish();

    // Every earlier file kept under a second name, then the journal: from
    // here on a killed run can be undone.
    std::vector<JournalEntry> entries;
    try {
        for (const auto& file : files_) {
            checkTarget(file->fileName());
            const QString target = rf::join(folder_, file->fileName());
            const bool hadEarlier = rf::entryAt(target).kind == rf::Kind::RegularFile;
            entries.push_back({file->fileName(), false});
            if (hadEarlier) {
                rf::keep(target, target + rf::kKeptSuffix, file->fileName());
                entries.back().hadEarlier = true;
            }
        }
        writeJournal(folder_, entries);
    } catch (const Exception&) {
        undo(folder_, entries);
        QFile::remove(rf::join(folder_, rf::kJournalName) + rf::kNewSuffix);
        QFile::remove(rf::join(folder_, rf::kJournalName));
        throw;
    }

    const ReportPlacement& placement = placement_ ? *placement_ : systemPlacement_;
    try {
        for (const auto& file : files_) {
            placement.replace(file->path(), rf::join(folder_, file->fileName()), file->fileName());
            file->handOver();
        }
        rf::syncFolder(folder_);
    } catch (const Exception&) {
        // The earlier set back. A kept file that cannot be put back leaves
        // a mixed set, which the journal could no longer tell from a
        // complete one: it is set aside, naming the files. When only the
        // folder could not be made durable, the journal stays for the next
        // try.
        for (const auto& file : files_)
            file->handOver();
        QStringList notRestored;
        if (undo(folder_, entries, &notRestored))
            QFile::remove(rf::join(folder_, rf::kJournalName));
        else if (!notRestored.isEmpty())
            setAside(folder_, EExportJournalError::Problem::NotRestored, notRestored);
        throw;
    }

    // The new set stands once the journal is gone; the kept files are then
    // leftovers, removed now or by the next run.
    placement.dropJournal(rf::join(folder_, rf::kJournalName));
    rf::syncFolder(folder_);
    for (const JournalEntry& e : entries) {
        if (e.hadEarlier)
            QFile::remove(rf::join(folder_, e.fileName) + rf::kKeptSuffix);
    }
    files_.clear();
}

bool recoverInterruptedExport(const QString& folder, std::optional<InterruptedSet>* followed)
{
    if (!QFileInfo(folder).isDir())
        return true;
    // A lock file without a journal or temporary files is a killed run's
    // too (or a run that has just begun, which the lock tells).
    if (!hasLeftovers(folder) && rf::entryAt(rf::join(folder, rf::kLockName)).kind == rf::Kind::Absent)
        return true;
    try {
        ExportLock lock(folder);
        const std::optional<InterruptedSet> found = recoverHeld(folder);
        if (followed)
            *followed = found;
    } catch (const EExportBusyError&) {
        // That export finishes its own set.
        return false;
    }
    return true;
}

void recoverInterruptedExports(const QStringList& alsoFolders, const std::function<void(const Exception&)>& report,
                               const std::function<void(const QString& folder, InterruptedSet)>& recovered)
{
    // True when the folder has nothing left to recover.
    auto recover = [&](const QString& folder) {
        try {
            std::optional<InterruptedSet> followed;
            const bool done = recoverInterruptedExport(folder, &followed);
            if (followed && recovered)
                recovered(folder, *followed);
            return done;
        } catch (const EExportJournalError& e) {
            report(e);
            return true; // set aside: nothing left to follow
        } catch (const Exception& e) {
            report(e);
            return false;
        }
    };
    QStringList visited;
    try {
        ExportsInProgress().visit([&](const QString& folder) {
            visited << folder;
            return !recover(folder);
        });
    } catch (const Exception& e) {
        report(e);
    }
    for (const QString& folder : alsoFolders) {
        if (!visited.contains(listedFolderName(folder)))
            recover(folder);
    }
}
