/*
 * Checks that a folder exists, is a directory and can be written into, raising EExportFolderError
 * with a message built for the problem found. Writability is proved by briefly taking the folder's
 * export lock.
 */
#include "export/ExportFolderCheck.h"

#include "export/ExportLock.h"
#include "export/InOutError.h"

#include <QDir>
#include <QFileInfo>

namespace {

// NotWritable leaves the switch and takes the last message, the only one that carries the system's
// text.
QString messageFor(const QString& folder, EExportFolderError::Problem problem, const QString& systemText)
{
    switch (problem) {
    case EExportFolderError::Problem::Missing:
        return QStringLiteral("The export folder %1 does not exist").arg(folder);
    case EExportFolderError::Problem::NotAFolder:
        return QStringLiteral("The export folder %1 is not a folder").arg(folder);
    case EExportFolderError::Problem::NotWritable:
        break;
    }
    return QStringLiteral("The export folder %1 cannot be written into: %2").arg(folder, systemText);
}

} // namespace

EExportFolderError::EExportFolderError(const QString& folder, Problem problem, const QString& systemText, When when)
    : Exception(messageFor(folder, problem, systemText))
    , folder_(folder)
    , problem_(problem)
    , systemText_(systemText)
    , when_(when)
{
}

void checkExportFolder(const QString& folder, EExportFolderError::When when)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    // Existence is checked before isDir, so a missing path reports Missing and never NotAFolder.
    if (!info.exists())
        throw EExportFolderError(shown, EExportFolderError::Problem::Missing, QString(), when);
    if (!info.isDir())
        throw EExportFolderError(shown, EExportFolderError::Problem::NotAFolder, QString(), when);
    try {
        // The probe lock is released again as soon as this block ends; only whether it could be
        // taken matters.
        const ExportLock probe(folder);
    } catch (const EExportBusyError&) {
        // Another export writes there now: the folder itself is fine.
    } catch (const EInOutError& e) {
        // Any other input/output failure of the lock file means the folder is not writable,
        // reported with the system's own words.
        throw EExportFolderError(shown, EExportFolderError::Problem::NotWritable, e.message(), when);
    }
}
