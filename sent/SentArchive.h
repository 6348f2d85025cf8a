#pragma once
// The archive of every set of report files put in place: the three files as
// they were sent, byte for byte, and a manifest, in a folder of its own under
// the archive root:
//
//   <root>/YYYY_MM/<yyyy-MM-dd_HHmmss>/   (a second set within the same
//   second gets "_2", "_3", ...)
//     manifest.txt  and the three files under their own names
//
// The root is the user's local application data + "Quelmar2023/sent", or the
// folder QUELMAR_SENT_DIR names (tests, or an administrator who wants it
// elsewhere). Never the export folder: a pickup job may read that one.
//
// manifest.txt (UTF-8, one "key: value" a line):
//   Quelmar2023 sent set
//   time: 2025-04-02T14:30:05+02:00
//   user: kati
//   month: 2025-03
//   export folder: C:\Quelmar2023\Export
//   corrected rows: 1            ("unknown" when it could not be counted)
//   sell-out: 7300048126_SellOut_2025_03.csv; 12 rows; sha256 <64 hex digits>
//   indirect: ...
//   inventory: ...
// It is written last: a folder without it is an archive cut short and is
// passed over when sets are read back.

#include "collect/Period.h"
#include "platform/Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <optional>

// One report file of a set.
struct SentFile {
    QString name;
    int rows = 0;     // data rows, the header not counted
    QByteArray bytes; // as sent
};

// A set as sent: sell-out, indirect, inventory, in this order.
struct SentSet {
    QDateTime time;
    QString user;
    Period month; // the month the sales lists were collected for
    QString exportFolder;
    std::optional<int> correctedRows; // working-table rows whose qty differs from the stock's (_qty)
    std::array<SentFile, 3> files;
};

// The archive could not be written; the text names the place and the cause.
class ESentArchiveError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("ESentArchiveError"); }
};

namespace sent {

inline constexpr const char* kRootVariable = "QUELMAR_SENT_DIR";
inline constexpr const char* kManifestName = "manifest.txt";

// The archive root (see above), with native separators; empty when the local
// application data folder cannot be had.
QString archiveRoot();

// The manifest's text.
QByteArray manifestText(const SentSet& set);
// The manifest read back, with the files' names and rows (no bytes); nullopt
// when the text is not a whole manifest.
std::optional<SentSet> parseManifest(const QByteArray& text);

// Writes set into a new folder under root and returns that folder. Raises
// ESentArchiveError, after taking away what it had begun, when it cannot.
QString archiveSet(const QString& root, const SentSet& set);

// The last set archived for month (the newest whole folder), files read
// back; nullopt when there is none.
std::optional<SentSet> lastSentSet(const QString& root, const Period& month);

// The newest whole archive folder of any month; empty when there is none.
QString lastArchiveFolder(const QString& root);

// The user the program runs as, from the environment (elsewhere than on
// Windows, the home folder's name when the environment has none).
QString currentUserName();

} // namespace sent
