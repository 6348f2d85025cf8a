/*
 * Builds the three report file layouts from the catalog's column lists and derives file names and
 * paths from a layout and a month. Each layout is built once, on first use, and held in a
 * function-local static. The prefix joins kDistributorId and the report word with underscores. The
 * header and the field list come from the same pass over the columns, so they line up index by
 * index.
 */
#include "export/ReportFiles.h"

#include "collect/ReportCatalog.h"

#include <QDir>

namespace {

// The file's columns are the list's columns that name one, in field order.
ReportFileLayout layoutOf(const char* report, const reports::ReportList& list)
{
    ReportFileLayout layout;
    layout.namePrefix = QString::fromLatin1(reports::kDistributorId) + QLatin1Char('_') + QLatin1String(report)
        + QLatin1Char('_');
    QStringList header;
    for (const reports::ReportColumn& c : list.columns) {
        // Columns with no file column are left out of both lists, which keeps the header and the
        // fields the same length.
        if (!c.fileColumn)
            continue;
        header << QString::fromLatin1(c.fileColumn);
        layout.fields << QString::fromLatin1(c.name);
    }
    layout.header = header.join(QLatin1Char(';'));
    return layout;
}

} // namespace

const ReportFileLayout& sellOutReport()
{
    static const ReportFileLayout layout = layoutOf("SellOut", reports::sellOutList());
    return layout;
}

const ReportFileLayout& indirectReport()
{
    static const ReportFileLayout layout = layoutOf("Indirect", reports::indirectSalesList());
    return layout;
}

const ReportFileLayout& inventoryReport()
{
    static const ReportFileLayout layout = layoutOf("Inventory", reports::inventoryList());
    return layout;
}

const std::array<const ReportFileLayout*, 3>& reportFiles()
{
    // The pointers point at the function-local statics above, so they stay valid for the rest of
    // the program.
    static const std::array<const ReportFileLayout*, 3> files = {&sellOutReport(), &indirectReport(),
                                                               &inventoryReport()};
    return files;
}

QString reportFileName(const ReportFileLayout& layout, const Period& period)
{
    return layout.namePrefix + period.fileNamePart() + QStringLiteral(".csv");
}

QString reportFolder(const QString& programDir) { return programDir + QStringLiteral("Export"); }

QString reportFilePath(const QString& programDir, const ReportFileLayout& layout, const Period& period)
{
    return reportFolder(programDir) + QDir::separator() + reportFileName(layout, period);
}
