#pragma once
// What the log box ("Napló") says of each event, in the clerk's words: one
// line per event, each with the time it happened.

#include "sent/SentArchive.h"

#include <QString>
#include <QTime>

namespace sentlog {

// "14:30:05 text", with the regional time separator.
QString stamped(const QTime& time, const QString& text);

// A collection run that ended: the month and the rows of the three lists;
// rebuilt false: the working table was kept (the question's No).
QString collection(const Period& month, int sellOut, int indirect, int inventory, bool rebuilt);
// A rebuild that replaced corrected rows of the working table.
QString rebuildReplaced(int correctedRows, const QString& lastArchiveFolder);
// The set just put in place.
QString exported(const std::array<SentFile, 3>& files, const QString& folder);
QString archived(const QString& folder, std::optional<int> correctedRows);
QString archiveFailed(const QString& reason);
// A set that a killed export had left half in place in folder, found at the
// start: its new files all stood in place (completed), or the earlier ones
// were put back.
QString interruptedSet(const QString& folder, bool completed);

} // namespace sentlog
