#include "export/ReportFiles.h"

#include "collect/ReportQueries.h"

#include <QDir>

namespace {

ReportFileSpec makeSpec(const char* report, const char* header, const char* fields)
{
    return ReportFileSpec{
        QString::fromLatin1(reports::kDistributorId) + QLatin1Char('_') + QLatin1String(report) + QLatin1Char('_'),
        QString::fromLatin1(header),
        QString::fromLatin1(fields).split(QLatin1Char(' ')),
    };
}

} // namespace

const ReportFileSpec& sellOutReport()
{
    static const ReportFileSpec spec = makeSpec(
        "SellOut", "DO_ID;DOPOS_ID;DO_CO;DOCUST_POST;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM;E-COM",
        "do_id dopos_id do_co docust_post docust_type inv_date inv_no inv_line_pos sku ean qty uom e-com");
    return spec;
}

const ReportFileSpec& indirectReport()
{
    static const ReportFileSpec spec =
        makeSpec("Indirect", "DO_ID;DO_CO;IND_TAX;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM",
                 "do_id do_co ind_tax docust_type inv_date inv_no inv_line_pos sku ean qty uom");
    return spec;
}

const ReportFileSpec& inventoryReport()
{
    static const ReportFileSpec spec = makeSpec("Inventory", "DO_ID;DOPOS_ID;DO_CO;SKU;EAN;QTY;UOM;REP_DATE",
                                                "do_id dopos_id do_co sku ean qty uom rep_date");
    return spec;
}

const std::array<const ReportFileSpec*, 3>& reportFiles()
{
    static const std::array<const ReportFileSpec*, 3> files = {&sellOutReport(), &indirectReport(),
                                                               &inventoryReport()};
    return files;
}

QString reportFileName(const ReportFileSpec& spec, const Period& period)
{
    return spec.namePrefix + period.fileNamePart() + QStringLiteral(".csv");
}

QString reportFilePath(const QString& programDir, const ReportFileSpec& spec, const Period& period)
{
    return programDir + QStringLiteral("Export") + QDir::separator() + reportFileName(spec, period);
}
