#pragma once
// The inventory list's statement (ZQuery4), and its rewrite before every
// open (ZQuery4BeforeOpen).
//
// The stored statement has 13 lines, "SELECT *", "   FROM _quelmar_inventory",
// ten empty lines and "   ORDER BY kod"; only two of them change:
//   line 5   the filter: a row stays when _sor2, _nev or sku, upper-cased, is
//            LIKE the upper-cased filter text followed by "%". The text goes to
//            the server as the one parameter ":filter", so a quote is just a
//            character, while "%" and "_" keep their LIKE meaning (and "\" its
//            default escape meaning). A row whose three columns are all NULL is
//            never listed.
//   line 12  the order: " order by sku" when no sort field is set, otherwise
//            "  order by <field> DESC" (smDown) or " ASC" (anything else).
//
// The sort column must be one of the dataset's own fields; its name is written
// as the field list spells it. Any other name raises EDatabaseError before the
// statement is touched, so the open stops with the list closed: a title click
// can only name a real column, so anything else is a fault to show, not to
// paper over with another order.

#include "review/SortState.h"

#include <QString>

class TDataSet;

namespace inventory {

// Gives q the stored statement and the working table's fields.
void setUpList(TDataSet& q);

inline constexpr int kFilterLine = 5;
inline constexpr int kOrderLine = 12;
inline constexpr const char* kFilterParam = "filter";

// The text of line 5 (the same for every filter; the value is bound).
QString filterLine();
// The text of line 12 for this sort state; raises EDatabaseError when
// sortField is not empty and not a field of q.
QString orderLine(const TDataSet& q, const QString& sortField, TSortMarker marker);

} // namespace inventory

// Replaces lines 5 and 12 of q's statement and binds the filter text, untrimmed.
// Raises EDatabaseError (statement left as it was) for a rejected sort field or
// a statement of fewer than 13 lines.
void rewriteInventoryStatement(TDataSet& q, const QString& filterText, const QString& sortField,
                               TSortMarker marker);
