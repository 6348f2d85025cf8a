#pragma once
// Whether a folder can take a set of report files, asked before any work is
// done for them: the run without a window checks the folder it was given
// before it rebuilds the working table, so a mistyped or read-only folder
// costs nothing.

#include "platform/Exception.h"

#include <QString>

// The folder the files were to go to cannot take them.
class EExportFolderError : public Exception {
public:
    enum class Problem { Missing, NotAFolder, NotWritable };
    // When the check was made: by an export itself, or by a run without a
    // window before anything else (which may also be given another folder).
    enum class When { AtExport, BeforeRun };
    // systemText: for NotWritable, the system's words ("File access denied").
    EExportFolderError(const QString& folder, Problem problem, const QString& systemText = QString(),
                       When when = When::BeforeRun);
    QString className() const override { return QStringLiteral("EExportFolderError"); }
    const QString& folder() const { return folder_; }
    Problem problem() const { return problem_; }
    const QString& systemText() const { return systemText_; }
    When when() const { return when_; }

private:
    QString folder_;
    Problem problem_;
    QString systemText_;
    When when_;
};

// Raises EExportFolderError when folder is missing, is not a folder, or
// cannot be written into. The last is found by taking the folder's export
// lock for a moment, so it holds for root and for a read-only medium alike;
// a folder another export holds right now passes (that export's own error
// follows when the files are written).
void checkExportFolder(const QString& folder,
                       EExportFolderError::When when = EExportFolderError::When::BeforeRun);
