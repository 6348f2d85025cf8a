#pragma once
// The inventory list's sort state: which field it is ordered by and in which
// direction, told by the grid's own sort marker (smDown: descending, smUp:
// ascending). Title clicks change it; the grid asks it which title carries
// the triangle.

#include "widgets/SortMarker.h"

#include <QString>

struct InventorySort {
    QString FSortField;                 // empty until the window is shown
    TSortMarker FSortMarker = smNone;

    // The state the window sets when it is first shown: "sku", descending.
    void windowShown();
    // A click on the title of fieldName. The same field (exact, case-sensitive)
    // toggles smDown -> smUp and anything else -> smDown; another field takes
    // over the current direction.
    void titleClicked(const QString& fieldName);
    // The marker to draw in the title of fieldName: FSortMarker for the sort
    // field (exact match), smNone for every other title.
    TSortMarker markerFor(const QString& fieldName) const;
};
