#include "export/ReportFiles.h"

#include "collect/ReportQueries.h"

#include <QDir>

namespace {

ReportFileLayout makeSpec(const char* report, const char* header, const char* fields)
{
    return ReportFileLayout{
        QString::fromLatin1(reports::kDistributorId) + QLatin1Char('_') + QLatin1String(report) + QLatin1Char('_'),
        QString::fromLatin1(header),
        QString::fromLatin1(fields).split(QLatin1Char(' ')),
    };
}

} // namespace

const ReportFileLayout& sellOutReport()
{
    static const ReportFileLayout layout = makeSpec(
        "SellOut", "DO_ID;DOPOS_ID;DO_CO;DOCUST_POST;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM;E-COM",
        "do_id dopos_id do_co docust_post docust_type inv_date inv_no inv_line_pos sku ean qty uom e-com");
    return layout;
}

const ReportFileLayout& indirectReport()
{
    static const ReportFileLayout layout =
        makeSpec("Indirect", "DO_ID;DO_CO;IND_TAX;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM",
                 "do_id do_co ind_tax docust_type inv_date inv_no inv_line_pos sku ean qty uom");
    return layout;
}

const ReportFileLayout& inventoryReport()
{
    static const ReportFileLayout layout = makeSpec("Inventory", "DO_ID;DOPOS_ID;DO_CO;SKU;EAN;QTY;UOM;REP_DATE",
                                                "do_id dopos_id do_co sku ean qty uom rep_date");
    return layout;
}

const std::array<const ReportFileLayout*, 3>& reportFiles()
{
    static const std::array<const ReportFileLayout*, 3> files = {&sellOutReport(), &indirectReport(),
                                                               &inventoryReport()};
    return files;
}

QString reportFileName(const ReportFileLayout& layout, const Period& period)
{
    return layout.namePrefix + period.fileNamePart() + QStringLiteral(".csv");
}

QString reportFilePath(const QString& programDir, const ReportFileLayout& layout, const Period& period)
{
    return programDir + QStringLiteral("Export") + QDir::separator() + reportFileName(layout, period);
}
