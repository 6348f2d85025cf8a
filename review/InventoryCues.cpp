/*
 * Derives a grid row's font and background cues from its three quantities. Field values become
 * doubles, with null read as zero, before the numeric rules run.
 */
#include "review/InventoryCues.h"

#include "db/DataSet.h"

namespace {
double orZero(const QVariant& v) { return v.isValid() && !v.isNull() ? v.toDouble() : 0.0; }
} // namespace

InventoryCue inventoryCue(double qty, double collectedQty, double minStock,
                          bool selectedOrFocused)
{
    InventoryCue s;
    // Exact comparisons: a qty of 0.0001 is neither struck out nor equal to a collected 0.
    s.strikeOut = qty == 0;
    s.bold = collectedQty != qty;
    // The current cell keeps its font cues but never gets a background.
    if (selectedOrFocused)
        return s;
    // Later tests overwrite earlier ones. qty -2 with minimum 0 turns red, then yellow, then ends
    // fuchsia.
    if (minStock > qty)
        s.background = QColor(Qt::red);
    if (minStock == 0)
        s.background = QColor(Qt::yellow);
    if (qty < 0)
        s.background = QColor(255, 0, 255);
    return s;
}

InventoryCue inventoryCue(const QVariant& qty, const QVariant& collectedQty,
                          const QVariant& minStock, bool selectedOrFocused)
{
    return inventoryCue(orZero(qty), orZero(collectedQty), orZero(minStock), selectedOrFocused);
}

InventoryCue inventoryCue(const TDataSet& q, int row, bool selectedOrFocused)
{
    return inventoryCue(q.FieldByName(QStringLiteral("qty")).ValueAt(row),
                        q.FieldByName(QStringLiteral("_qty")).ValueAt(row),
                        q.FieldByName(QStringLiteral("_min_keszlet")).ValueAt(row), selectedOrFocused);
}
