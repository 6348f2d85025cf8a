#pragma once
// The server check's debug log: one file per connection in a folder named
// after the executable (Program.TMP) under the user's temporary folder.
//
// The temporary folder may be shared with other users (/tmp), so the log
// folder must be a real folder of this user's, closed to others: it is
// created with mode 700; a link there (even to a folder of the same user), a
// file, or a folder of another user is left alone and nothing is logged. No
// path is followed through a link, the folder itself included. A line that
// cannot be written is dropped; logging never fails the caller.

#include <QByteArray>
#include <QString>

namespace debugLog {

// The log folder with a trailing separator, created when missing; empty when
// it cannot be used (see above).
QString programTempDir();

// Appends bytes to the file of that name in the log folder; false when the
// line was dropped.
bool append(const QString& fileName, const QByteArray& bytes);

} // namespace debugLog
