#pragma once
// What follows an export, for the window and the run without a window alike:
// the set's files read back from the export folder, archived (SentArchive),
// and set against the last set sent for the month before (MonthGlance).
// Nothing here fails the export: an archive that cannot be written is told,
// and the files stay sent.

#include "sent/SentArchive.h"

#include <QStringList>
#include <optional>

class TZConnection;

struct SentRecord {
    QString archiveFolder; // empty when no archive was written
    QString archiveError;  // why not
    QStringList lines;     // for the log box: the archive line, then the comparison
};

namespace sent {

// set: the files' names and rows (their bytes are read from set.exportFolder),
// the month, the time, the user, the corrected rows.
SentRecord recordSentSet(const QString& root, SentSet set);

// Rows of the working table whose quantity differs from the stock's (qty
// against _qty, a quantity emptied counting as a change); nullopt when the
// server cannot tell now.
std::optional<int> correctedRowCount(TZConnection& connection);

} // namespace sent
