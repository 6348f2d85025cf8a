#pragma once
// After "Fájlok létrehozása", in the window and in the run without a window:
// the set just put in place is archived and set against the month before
// (sent/SentRecord.h). Never raises: what went wrong is in the record.

#include "export/ReportExport.h"
#include "sent/SentRecord.h"

#include <QDateTime>
#include <vector>

class TZConnection;

// The set job put in place (files as exportReports returned them), counted,
// archived under sent::archiveRoot() and compared.
SentRecord recordExport(const ExportJob& job, const std::vector<ExportedReport>& files, TZConnection& connection,
                        const QDateTime& now);

// The log line of the export itself: the three files, their rows, the folder.
QString exportLogLine(const ExportJob& job, const std::vector<ExportedReport>& files);
