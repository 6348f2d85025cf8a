#pragma once
// The statements of the lists the ERP's tables fill, and the indirect
// customers' list: each dataset gets its statement and the fields its
// catalogue entry declares (ReportCatalog.h). The inventory list's statement
// lives with its rewrite (review/InventoryStatement.h).
//
// setUp...() gives a dataset its statement and declared fields; bind...()
// sets the parameters from the period just before an open.

#include "collect/Period.h"
#include "collect/ReportCatalog.h"

#include <QList>
#include <QString>
#include <QVariant>

class TDataSet;

namespace reports {

void setUpSellOut(TDataSet& q);            // ZQuery1, every field read-only
void setUpIndirectSales(TDataSet& q);      // ZQuery2, every field read-only
void setUpStock(TDataSet& q);              // ZQuery3
void setUpIndirectCustomers(TDataSet& q);  // ZQuery5

// The stock statement in two, for a server that can run the movement sums
// in parallel: one call of a function not marked parallel safe (the ERP's
// null_to_zero, as an ERP creates it) anywhere in a statement makes the
// server plan all of it serially. So the sums, which need no such function,
// go into a temporary table of the transaction (kStockSumsTable, dropped at
// its end), and the list's own select, null_to_zero and all, reads them
// from there: the same rows as setUpStock's statement. Both run in one
// transaction of isolation kStockInTwoIsolation, so they see the ERP at one
// moment, as one statement does. The server may refuse the table (no right
// to temporary tables, a read-only standby); setUpStock's statement remains.
struct Bound {
    QString sql; // parameters as $1..$n
    QList<QVariant> values;
};
struct StockInTwo {
    Bound sums;   // CREATE TEMPORARY TABLE ... AS the stock summary
    Bound select; // the stock list's statement over that table
};
inline constexpr const char* kStockSumsTable = "quelmar_stock_sums";
inline constexpr const char* kStockInTwoIsolation = "REPEATABLE READ";
// With the values stock's parameters have now (bind them first).
StockInTwo stockInTwo(TDataSet& stock);

// datum1 and datum2 (first and last day) as dates.
void bindSalesPeriod(TDataSet& q, const Period& p);
// datum2 as a date, raktar 1, raktar_angol the report date text.
void bindStockPeriod(TDataSet& q, const Period& p);

} // namespace reports
