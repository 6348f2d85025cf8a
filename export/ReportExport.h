#pragma once
// The export of the three report files as one set: sell-out, indirect,
// inventory, each written in full to a temporary file first (in this order,
// each list walked from its first row), and only when all three are complete
// are they put in place. An error before that leaves the earlier set as it
// was, and no temporary file behind.
//
// Names: the sales files carry the month the sales lists were collected for;
// the inventory file the month its rows were collected for, read from their
// report date (the sales lists' month when the list has no rows). After a
// collection that kept the working table, the two may differ.

#include "collect/Period.h"

#include <QString>
#include <array>
#include <functional>
#include <optional>

class TDataSet;

struct ExportJob {
    QString programDir; // the program's folder, ending with the platform separator
    Period period;      // the month the sales lists were collected for
    // ZQuery1, ZQuery2, ZQuery4; each is left past its last row.
    std::array<TDataSet*, 3> dataSets{};
    // Called with 0, 1, 2 before each file; the window brings that tab to the front.
    std::function<void(int index)> activateTab;
    // The folder the files go to; empty: "Export" in programDir. It must exist.
    // Last and initialised here, so a job written in braces may leave it out.
    QString exportDir = {};
};

void exportReports(const ExportJob& job);

// The month an inventory list's rows were collected for: the report date
// (DD/MM/YYYY) of its first row; nullopt when it has no rows or the date is
// not one.
std::optional<Period> inventoryPeriod(const TDataSet& inventory);
