#pragma once
// The export of the three report files as one set: sell-out, indirect,
// inventory, each written in full first (in this order, each list walked
// from its first row), and only when all three are complete are they put in
// place together (ReportSet). An error leaves the earlier set as it was, and
// nothing of the program's own behind.
//
// Names: the sales files carry the month the sales lists were collected for;
// the inventory file the month its rows were collected for, read from their
// report date (the sales lists' month when the list has no rows). After a
// collection that kept the working table, the two may differ.

#include "collect/Period.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class ReportPlacement;
class TDataSet;

struct ExportJob {
    QString programDir; // the program's folder, ending with the platform separator
    Period period;      // the month the sales lists were collected for
    // The list behind each file; each is left past its last row.
    TDataSet* sellOut = nullptr;   // ZQuery1
    TDataSet* indirect = nullptr;  // ZQuery2
    TDataSet* inventory = nullptr; // ZQuery4
    // Called with 0, 1, 2 (sell-out, indirect, inventory) before each file;
    // the window brings that list's tab to the front.
    std::function<void(int index)> activateTab;
    // How the files are put in place; null: the system's rename.
    const ReportPlacement* placement = nullptr;
    // The folder the files go to; empty: "Export" in programDir. It must exist.
    QString exportDir = {};
};

// What the export put in place: each file's name and its data rows.
struct ExportedReport {
    QString fileName;
    int rows = 0;
};

std::vector<ExportedReport> exportReports(const ExportJob& job);

// The folder job's files go to, with native separators.
QString exportFolder(const ExportJob& job);

// The month an inventory list's rows were collected for: the report date
// (DD/MM/YYYY) of its first row; nullopt when it has no rows or the date is
// not one.
std::optional<Period> inventoryPeriod(const TDataSet& inventory);
