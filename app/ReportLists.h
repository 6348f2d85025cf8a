#pragma once
// The connection and the five lists of the report, ZQuery1 .. ZQuery5, with
// their statements and the parameters each open binds: the one set-up behind
// the window and the run without a window, so both collect and export through
// the same lists.
//
// What an open binds is read from the owner at the moment of the open
// (ReportListInputs): the month, the inventory list's filter text and its sort
// state. The sell-out list notes the month it was opened for; the report
// files are named after it.
//
// The connection and the lists are children of this object.

#include "collect/CollectionRun.h"
#include "collect/Period.h"
#include "db/Connection.h"
#include "export/ReportExport.h"
#include "review/SortState.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class TZQuery;

struct ReportListInputs {
    std::function<Period()> period;        // the month boxes
    std::function<QString()> filterText;   // the inventory filter box
    std::function<InventorySort()> sort;   // the inventory list's order
};

class ReportLists : public QObject {
    Q_OBJECT
public:
    // The connection gets settings but does not connect yet.
    ReportLists(const ConnectionSettings& settings, ReportListInputs inputs, QObject* parent = nullptr);

    TZConnection* const ZConnection1;
    TZQuery* const ZQuery1; // sell-out
    TZQuery* const ZQuery2; // indirect sales
    TZQuery* const ZQuery3; // stock, the source of the working table
    TZQuery* const ZQuery4; // the working table _quelmar_inventory
    TZQuery* const ZQuery5; // indirect customers

    // The month the sell-out list was last opened for.
    const std::optional<Period>& collectedPeriod() const { return collectedPeriod_; }

    // The collection run of "Adatok legyűjtése" on these lists; whoever
    // holds it holds the run in progress.
    std::unique_ptr<CollectionRun> collectionRun(CollectionHooks hooks);
    // The export of "Fájlok létrehozása" from the lists as they stand: named
    // after the collected month, or fallback before any collection.
    ExportJob exportJob(const QString& programDir, const Period& fallback) const;

private:
    ReportListInputs inputs_;
    std::optional<Period> collectedPeriod_;
};
