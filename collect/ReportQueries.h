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

class TDataSet;

namespace reports {

void setUpSellOut(TDataSet& q);            // ZQuery1, every field read-only
void setUpIndirectSales(TDataSet& q);      // ZQuery2, every field read-only
void setUpStock(TDataSet& q);              // ZQuery3
void setUpIndirectCustomers(TDataSet& q);  // ZQuery5

// datum1 and datum2 (first and last day) as dates.
void bindSalesPeriod(TDataSet& q, const Period& p);
// datum2 as a date, raktar 1, raktar_angol the report date text.
void bindStockPeriod(TDataSet& q, const Period& p);

} // namespace reports
