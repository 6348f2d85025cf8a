#pragma once
// The file-system steps of the Export folder that Qt does not offer as one
// system call each: what kind of entry stands at a name, keeping a file under
// a second name, replacing one name by another in one step, and making a
// folder's entries durable. Failures raise EInOutError (about the report file
// named by the caller).
//
// The program's own names in the folder, and nothing else, are
// "<file>.quelmar-new" (a file being written), "<file>.quelmar-kept" (an
// earlier file kept while a set is put in place), the journal and the lock
// (below).

#include "export/InOutError.h"

#include <QString>

namespace reportfolder {

inline const QString kNewSuffix = QStringLiteral(".quelmar-new");
inline const QString kKeptSuffix = QStringLiteral(".quelmar-kept");
inline const QString kJournalName = QStringLiteral("Quelmar2023.export-journal");
inline const QString kLockName = QStringLiteral("Quelmar2023.export-lock");

QString join(const QString& folder, const QString& name);

// What stands at a path, without following a link at the path itself.
enum class Kind { Absent, RegularFile, Folder, Pipe, Device, Socket, Other };
struct Entry {
    Kind kind = Kind::Absent;
    bool link = false; // the path is a link; kind is what it leads to (Absent: nothing)
};
Entry entryAt(const QString& path);

// A second name for the file at from (a hard link, or a copy where the file
// system has none); to must not exist.
void keep(const QString& from, const QString& to, const QString& aboutFile);
// Puts from in place of to in one step (to may exist and is replaced).
void replace(const QString& from, const QString& to, const QString& aboutFile);
// Removes a file; a missing one is no error.
void remove(const QString& path, const QString& aboutFile);
// Raises EInOutError when the file at path could not be renamed over or
// removed now: on Windows, while another program holds it open without
// sharing (as a spreadsheet holds the CSV file it shows). A missing file is no
// error; elsewhere an open file never stands in the way.
void checkReplaceable(const QString& path, const QString& aboutFile);
// Makes the folder's entries (new names, renames, removals) durable.
void syncFolder(const QString& folder);

} // namespace reportfolder
