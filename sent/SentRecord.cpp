/*
 * Runs after an export: reads the three files back from the export folder into set, archives them,
 * and adds the comparison with the month before. Failures end up as text in SentRecord, never as
 * exceptions. correctedRowCount counts the working-table rows whose qty differs from _qty.
 */
#include "sent/SentRecord.h"

#include "db/Connection.h"
#include "sent/MonthGlance.h"
#include "sent/SentLog.h"

#include <QDir>
#include <QFile>

namespace sent {

SentRecord recordSentSet(const QString& root, SentSet set)
{
    SentRecord out;
    bool whole = true;
    for (SentFile& f : set.files) {
        QFile file(set.exportFolder + QDir::separator() + f.name);
        // The first unreadable file stops reading; then nothing is archived, and the error names
        // that file's path.
        if (!file.open(QIODevice::ReadOnly)) {
            out.archiveError = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
            whole = false;
            break;
        }
        f.bytes = file.readAll();
    }
    if (whole) {
        try {
            out.archiveFolder = archiveSet(root, set);
        } catch (const ESentArchiveError& e) {
            out.archiveError = e.message();
        }
    }
    // The archive line always comes first: either the failure with its reason, or the folder with
    // the corrected-row count.
    out.lines << (out.archiveFolder.isEmpty() ? sentlog::archiveFailed(out.archiveError)
                                              : sentlog::archived(out.archiveFolder, set.correctedRows));
    // The comparison needs every file's bytes, so it runs only when all were read. It runs even
    // when archiveSet failed.
    if (whole) {
        const Period before = monthBefore(set.month);
        out.lines << monthAtAGlance(set, lastSentSet(root, before), before);
    }
    return out;
}

// Any Exception from the query gives nullopt; otherwise the single count cell is converted with
// toInt.
std::optional<int> correctedRowCount(TZConnection& connection)
{
    try {
        const PgResult r = connection.execute(
            QStringLiteral("SELECT count(*) FROM _quelmar_inventory WHERE qty IS DISTINCT FROM _qty"));
        return r.text(0, 0).toInt();
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace sent
