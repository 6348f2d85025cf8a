#pragma once
// The colour and font cues of the inventory grid's data cells. Every cell of a
// row gets the same cues, worked out from the row's qty, _qty and _min_keszlet;
// a NULL counts as 0.
//
//   strike-out  qty == 0                       (no stock)
//   bold        _qty != qty                    (corrected by the clerk)
//   background, except for the grid's current (selected or focused) cell:
//     red       _min_keszlet > qty             (below the minimum)
//     yellow    _min_keszlet == 0, over red    (no minimum recorded)
//     fuchsia   qty < 0, over both             (negative stock)
//   otherwise the grid's normal background.

#include <QColor>
#include <QVariant>
#include <optional>

class TDataSet;

// The font style replaces the cell's whole style (the grid's bold data font
// is drawn plain unless a cue adds bold).
struct InventoryCue {
    bool strikeOut = false;
    bool bold = false;
    std::optional<QColor> background; // empty: the grid's normal colour

    friend bool operator==(const InventoryCue&, const InventoryCue&) = default;
};

InventoryCue inventoryCue(double qty, double collectedQty, double minStock,
                          bool selectedOrFocused);
// The same from field values; a null (or invalid) value counts as 0.
InventoryCue inventoryCue(const QVariant& qty, const QVariant& collectedQty,
                          const QVariant& minStock, bool selectedOrFocused);
// The same from one row of q (0-based; the edit buffer for the row being
// edited, so a typed correction shows at once).
InventoryCue inventoryCue(const TDataSet& q, int row, bool selectedOrFocused);
