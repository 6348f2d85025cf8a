#pragma once
// The five lists of the main window: their statements, parameters and fields.
//
//   sell-out            every sales invoice line of the month, reported items
//   indirect sales      the same lines for customers on the indirect list
//   stock               each reported item's stock in warehouse 1 at month end
//   inventory           the working table _quelmar_inventory (filter and order
//                       are set before each open by the inventory review)
//   indirect customers  the table _quelmar_customer_indirekt
//
// setUp...() gives a dataset its statement and declared fields; bind...()
// sets the parameters from the period just before an open.

#include "collect/Period.h"

class TDataSet;

namespace reports {

inline constexpr const char* kDistributorId = "7300048126";

void setUpSellOut(TDataSet& q);            // ZQuery1, every field read-only
void setUpIndirectSales(TDataSet& q);      // ZQuery2, every field read-only
void setUpStock(TDataSet& q);              // ZQuery3
void setUpInventory(TDataSet& q);          // ZQuery4, 13 statement lines
void setUpIndirectCustomers(TDataSet& q);  // ZQuery5

// datum1 and datum2 (first and last day) as dates.
void bindSalesPeriod(TDataSet& q, const Period& p);
// datum2 as a date, raktar 1, raktar_angol the report date text.
void bindStockPeriod(TDataSet& q, const Period& p);

} // namespace reports
