#include "export/ReportExport.h"

#include "export/ReportFiles.h"
#include "export/ReportWriter.h"

void exportReports(const ExportJob& job)
{
    const auto& files = reportFiles();
    for (int i = 0; i < int(files.size()); ++i) {
        if (job.activateTab)
            job.activateTab(i);
        writeReportFile(reportFilePath(job.programDir, *files[size_t(i)], job.period), *files[size_t(i)],
                        *job.dataSets[size_t(i)]);
    }
}
