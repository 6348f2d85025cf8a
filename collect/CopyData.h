#pragma once
// Field-by-field copy of the current row of one dataset into the row that
// another dataset is inserting or editing.

class TDataSet;

// For each source field, in the source's order, names compared without regard
// to case:
//  - a source field "kod" makes the target's "kod" (if any) no longer required;
//  - "_min_keszlet" is skipped (the caller converts it itself);
//  - "kod" is skipped unless copyKey is 1;
//  - a field the target lacks is skipped;
//  - otherwise the target takes the source's value when the two differ (two
//    nulls are equal, a null differs from any value); texts are cut to the
//    target field's width.
void CopyData(TDataSet& source, TDataSet& target, int copyKey);
