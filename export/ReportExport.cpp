/*
 * Writes the sell-out, indirect and inventory lists into one ReportSet and returns each file's
 * name and row count. Each file layout is paired with its list. For each pair the list's tab is
 * brought forward, the list is rewound, the month is chosen and the list goes to writeReport.
 * commit runs only after the loop, so a throw from any file skips it.
 */
#include "export/ReportExport.h"

#include "db/DataSet.h"
#include "export/ReportFiles.h"
#include "export/ReportWriter.h"

#include <QDate>
#include <QDir>

std::optional<Period> inventoryPeriod(const TDataSet& inventory)
{
    const TField* repDate = inventory.FindField(QStringLiteral("rep_date"));
    if (!repDate || inventory.RecordCount() == 0)
        return std::nullopt;
    // Only the first row's date is read. For example, "15/03/2025" gives year 2025 and month 3,
    // while a malformed date gives nullopt and the caller falls back to the job's month.
    const QDate d = QDate::fromString(repDate->ValueAt(0).toString(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return Period{d.year(), d.month()};
}

QString exportFolder(const ExportJob& job)
{
    return job.exportDir.isEmpty() ? reportFolder(job.programDir) : QDir::toNativeSeparators(job.exportDir);
}

std::vector<ExportedReport> exportReports(const ExportJob& job)
{
    // Each file with its list, and the month its name carries.
    struct Pairing {
        const ReportFileLayout& file;
        TDataSet* list;
        bool namedAfterItsRows;
    };
    const Pairing pairings[] = {
        {sellOutReport(), job.sellOut, false},
        {indirectReport(), job.indirect, false},
        {inventoryReport(), job.inventory, true},
    };

    ReportSet set(exportFolder(job), job.placement);
    std::vector<ExportedReport> written;
    int index = 0;
    for (const Pairing& p : pairings) {
        // activateTab is optional, and index advances only when it is set, which is the only place
        // index is used.
        if (job.activateTab)
            job.activateTab(index++);
        TDataSet& ds = *p.list;
        // The walk starts at the first row, which posts a pending correction
        // before its month is read.
        ds.First();
        const Period period = p.namedAfterItsRows ? inventoryPeriod(ds).value_or(job.period) : job.period;
        const QString fileName = reportFileName(p.file, period);
        writeReport(set, fileName, p.file, ds);
        written.push_back({fileName, ds.RecordCount()});
    }
    set.commit();
    return written;
}
