#pragma once
// The five lists of the main window, each column described once: the field
// its statement delivers (name, type, width, flags), where it comes from in
// the ERP's tables, the width the window's grid stores for it, and the column
// it makes in the report file. The statements (ReportQueries), the window's
// grids and the report files' headers (export/ReportFiles) all read it here.
//
//   sell-out            ZQuery1  every sales invoice line of the month
//   indirect sales      ZQuery2  the same lines for customers on the indirect list
//   stock               ZQuery3  each reported item's stock at month end
//   inventory           ZQuery4  the working table _quelmar_inventory
//   indirect customers  ZQuery5  the table _quelmar_customer_indirekt

#include "db/Field.h"

#include <QStringList>
#include <vector>

class TDataSet;

namespace reports {

inline constexpr const char* kDistributorId = "7300048126";

// A grid column width: the grid's default for the field, or not stored with
// the grid at all.
inline constexpr int kDefaultGridWidth = 0;
inline constexpr int kNotInGrid = -1;

struct ReportColumn {
    const char* name;                      // the field, lower case, as the server names it
    TFieldType type = TFieldType::String;
    int size = 0;                          // characters, for texts
    const char* source = nullptr;          // the statement's expression; null for "SELECT *" lists
    int gridWidth = kDefaultGridWidth;     // stored with the window's grid
    const char* fileColumn = nullptr;      // its header in the report file; null: not written
    bool visible = true;
    bool required = false;
    bool readOnly = false;
};

struct ReportList {
    std::vector<ReportColumn> columns = {}; // in field order; the file takes them in this order too
    // The grid's stored columns when their order differs from the fields'.
    std::vector<const char*> gridOrder = {};
};

const ReportList& sellOutList();
const ReportList& indirectSalesList();
const ReportList& stockList();
const ReportList& inventoryList();
const ReportList& indirectCustomersList();

FieldDef fieldDef(const ReportColumn& c);
// Declares the list's fields on q (which must be closed).
void addFields(TDataSet& q, const ReportList& list);
// "  <source> AS <name>," for each column, the last without the comma; a
// name that is no plain identifier is quoted.
QStringList selectLines(const ReportList& list);

} // namespace reports
