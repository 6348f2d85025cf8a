/*
 * Turns an export job and the files exportReports returned into a SentSet. recordExport completes
 * that set with the time, the user and the corrected row count, then archives it through
 * sent::recordSentSet. exportLogLine passes the same set's files and folder to the log line.
 */
#include "app/SentAfterExport.h"

#include "sent/SentLog.h"

namespace {

SentSet sentSetOf(const ExportJob& job, const std::vector<ExportedReport>& files)
{
    SentSet set;
    set.month = job.period;
    set.exportFolder = exportFolder(job);
    // Fills only as many file slots as both the set and the returned files hold, so extra entries
    // on either side are left out.
    for (size_t i = 0; i < set.files.size() && i < files.size(); ++i)
        set.files[i] = SentFile{files[i].fileName, files[i].rows, {}};
    return set;
}

} // namespace

SentRecord recordExport(const ExportJob& job, const std::vector<ExportedReport>& files, TZConnection& connection,
                        const QDateTime& now)
{
    SentSet set = sentSetOf(job, files);
    set.time = now;
    set.user = sent::currentUserName();
    // Counted after the export, which has posted a correction still in edit.
    set.correctedRows = sent::correctedRowCount(connection);
    return sent::recordSentSet(sent::archiveRoot(), std::move(set));
}

QString exportLogLine(const ExportJob& job, const std::vector<ExportedReport>& files)
{
    const SentSet set = sentSetOf(job, files);
    return sentlog::exported(set.files, set.exportFolder);
}
