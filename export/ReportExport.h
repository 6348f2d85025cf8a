#pragma once
// The export of the three report files, in order: sell-out, indirect,
// inventory. Stops at the first error; files finished before it stay.

#include "collect/Period.h"

#include <QString>
#include <array>
#include <functional>

class TDataSet;

struct ExportJob {
    QString programDir; // the program's folder, ending with the platform separator
    Period period;      // the month the lists were collected for; it names the files
    // ZQuery1, ZQuery2, ZQuery4; each is left past its last row.
    std::array<TDataSet*, 3> dataSets{};
    // Called with 0, 1, 2 before each file; the window brings that tab to the front.
    std::function<void(int index)> activateTab;
};

void exportReports(const ExportJob& job);
