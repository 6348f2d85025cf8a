/*
 * Keeps a shared text list of folders with exports in progress. Every change goes through edit,
 * which takes a file lock beside the list, reads it, lets a callback change the folders and writes
 * the result back only when the callback reports a change. An empty list is stored as no file at
 * all, and folders are compared without case on Windows and with case elsewhere.
 */
#include "export/ExportsInProgress.h"

#include "export/InOutError.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace {

// Long enough for a start that recovers a few folders; the list is held for
// no longer than that.
constexpr int kLockWaitMs = 30000;

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFolderCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFolderCase = Qt::CaseSensitive;
#endif

// A missing list counts as empty; any other open failure raises. Lines are trimmed, and blank or
// repeated lines are dropped.
QStringList readList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists())
            return {};
        throw inOutErrorFor(lastSystemError(), path).about(QDir::toNativeSeparators(path));
    }
    QStringList folders;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString folder = QString::fromUtf8(line.trimmed());
        if (!folder.isEmpty() && !folders.contains(folder, kFolderCase))
            folders << folder;
    }
    return folders;
}

// An empty list deletes the file; a failed remove raises only when the file is still there
// afterwards.
void writeList(const QString& path, const QStringList& folders)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (folders.isEmpty()) {
        if (!QFile::remove(path) && QFile::exists(path))
            throw inOutErrorFor(lastSystemError(), path).about(shown);
        return;
    }
    QSaveFile file(path);
    // Cleared first, so the error reported belongs to this open, write or commit; QSaveFile
    // replaces the list only on commit, so a failure leaves the old list whole.
    clearSystemError();
    if (!file.open(QIODevice::WriteOnly) || file.write((folders.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0
        || !file.commit())
        throw inOutErrorFor(lastSystemError(), path).about(shown);
}

} // namespace

// For example, on Windows "C:/data/./Export" becomes "C:\data\Export".
QString listedFolderName(const QString& folder)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
}

QString ExportsInProgress::userListPath()
{
    const std::optional<QString> appData = platform::localAppDataFolder();
    if (!appData)
        return {};
    return *appData + QDir::separator() + QStringLiteral("Quelmar2023") + QDir::separator()
        + QStringLiteral("exports-in-progress.txt");
}

ExportsInProgress::ExportsInProgress(QString listPath) : path_(std::move(listPath)) {}

template <typename F>
void ExportsInProgress::edit(F&& change)
{
    // Without a list path nothing can be recorded, so the edit raises rather than silently doing
    // nothing.
    if (path_.isEmpty())
        throw EInOutError(3).about(QStringLiteral("exports-in-progress.txt"));
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        throw inOutErrorFor(lastSystemError(), path_).about(QDir::toNativeSeparators(path_));
    // The lock is held for the whole read, change and write, so two copies cannot overwrite each
    // other's edits; a holder slower than kLockWaitMs makes this raise.
    QLockFile lock(path_ + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        throw EInOutError(32).about(QDir::toNativeSeparators(path_));
    QStringList folders = readList(path_);
    if (change(folders))
        writeList(path_, folders);
}

void ExportsInProgress::add(const QString& folder)
{
    const QString name = listedFolderName(folder);
    edit([&](QStringList& folders) {
        if (folders.contains(name, kFolderCase))
            return false;
        folders << name;
        return true;
    });
}

void ExportsInProgress::remove(const QString& folder)
{
    const QString name = listedFolderName(folder);
    // When there is no list there is nothing to remove, and this also avoids creating the folder
    // or the lock file.
    if (!QFileInfo::exists(path_))
        return;
    edit([&](QStringList& folders) {
        return folders.removeIf([&](const QString& f) { return f.compare(name, kFolderCase) == 0; }) > 0;
    });
}

QStringList ExportsInProgress::folders() const { return path_.isEmpty() ? QStringList() : readList(path_); }

void ExportsInProgress::visit(const std::function<bool(const QString&)>& stillInProgress)
{
    if (path_.isEmpty() || !QFileInfo::exists(path_))
        return;
    edit([&](QStringList& folders) {
        const qsizetype before = folders.size();
        // Folders answered false are dropped; the list is written only if the count changed.
        folders.removeIf([&](const QString& folder) { return !stillInProgress(folder); });
        return folders.size() != before;
    });
}
