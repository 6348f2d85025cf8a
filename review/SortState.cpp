/*
 * Keeps the inventory grid's sort field and marker, set on window show and changed by title
 * clicks.
 */
#include "review/SortState.h"

void InventorySort::windowShown()
{
    FSortMarker = smDown;
    FSortField = QStringLiteral("sku");
}

void InventorySort::titleClicked(const QString& fieldName)
{
    // The toggle runs before the assignment, so it compares against the old field.
    if (fieldName == FSortField)
        FSortMarker = FSortMarker == smDown ? smUp : smDown;
    FSortField = fieldName;
}

TSortMarker InventorySort::markerFor(const QString& fieldName) const
{
    return fieldName == FSortField ? FSortMarker : smNone;
}
