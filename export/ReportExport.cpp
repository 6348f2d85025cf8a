#include "export/ReportExport.h"

#include "db/DataSet.h"
#include "export/ReportFiles.h"
#include "export/ReportWriter.h"

#include <QDate>
#include <QDir>
#include <memory>
#include <vector>

std::optional<Period> inventoryPeriod(const TDataSet& inventory)
{
    const TField* repDate = inventory.FindField(QStringLiteral("rep_date"));
    if (!repDate || inventory.RecordCount() == 0)
        return std::nullopt;
    const QDate d = QDate::fromString(repDate->ValueAt(0).toString(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        return std::nullopt;
    return Period{d.year(), d.month()};
}

void exportReports(const ExportJob& job)
{
    const auto& files = reportFiles();
    std::vector<std::unique_ptr<ReportSink>> written;
    for (size_t i = 0; i < files.size(); ++i) {
        if (job.activateTab)
            job.activateTab(int(i));
        TDataSet& ds = *job.dataSets[i];
        // The walk starts at the first row, which posts a pending correction
        // before its month is read.
        ds.First();
        const Period period = files[i] == &inventoryReport() ? inventoryPeriod(ds).value_or(job.period) : job.period;
        const QString path = job.exportDir.isEmpty()
            ? reportFilePath(job.programDir, *files[i], period)
            : QDir::toNativeSeparators(QDir(job.exportDir).filePath(reportFileName(*files[i], period)));
        written.push_back(prepareReportFile(path, *files[i], ds));
    }
    for (auto& file : written)
        file->commit();
}
