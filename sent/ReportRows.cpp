/*
 * Turns a report file's bytes into row counts, per-SKU quantity sums and a total. It decodes
 * Windows-1250, strips a trailing CR from each line and splits values on ';'.
 */
#include "sent/ReportRows.h"

#include "platform/Cp1250.h"
#include "platform/NumberText.h"

#include <QStringList>

namespace sent {

ReportRows readReportRows(const QByteArray& bytes)
{
    ReportRows out;
    QStringList lines = platform::fromCp1250(bytes).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line break leaves an empty last piece; dropping it keeps that piece from counting as
    // an unreadable row.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return out;
    const QStringList header = lines.takeFirst().split(QLatin1Char(';'));
    const qsizetype skuColumn = header.indexOf(QStringLiteral("SKU"));
    const qsizetype qtyColumn = header.indexOf(QStringLiteral("QTY"));
    for (const QString& line : std::as_const(lines)) {
        const QStringList values = line.split(QLatin1Char(';'));
        // A header lacking SKU or QTY makes every row unreadable, so rows stays 0.
        if (values.size() != header.size() || skuColumn < 0 || qtyColumn < 0) {
            ++out.unreadable;
            continue;
        }
        ++out.rows;
        const QString& sku = values[skuColumn];
        const QString& text = values[qtyColumn];
        // Tried with ',' and then '.'; text that reads with neither adds 0 but still counts as a
        // row and as the item's row.
        std::optional<double> qty = platform::parseRegionalNumber(text, u',');
        if (!qty)
            qty = platform::parseRegionalNumber(text, u'.');
        out.quantityBySku[sku] += qty.value_or(0);
        out.hasQuantity[sku] = out.hasQuantity.value(sku) || qty.has_value();
        out.total += qty.value_or(0);
    }
    return out;
}

} // namespace sent
