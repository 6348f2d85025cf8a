#pragma once
// Frissit: re-reads the inventory list and returns to the row that was current
// (TDataSet::ReopenKeepingRow on the list's key, kod).
//
//   1. A change pending in the current row is posted first, so a refresh never
//      loses a correction. If the database refuses it, the error goes to the
//      caller and nothing else happens: the list stays open, the row in edit.
//   2. The current row's kod is remembered (none when the list is closed or
//      empty, or the row has no kod).
//   3. Close, then Open (BeforeOpen rewrites the statement, the query checks the
//      server). A failed open passes its error on and leaves the list closed.
//   4. The row with that kod becomes current again; when it is no longer listed
//      the first row stays current.

class TDataSet;

void refreshKeepingRow(TDataSet& q);
