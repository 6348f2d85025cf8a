/*
 * Builds the connection and five queries bound to it, gives each query its statement, and installs
 * BeforeOpen handlers that read the window's inputs afresh at every open. The collection run and
 * the export job are built from these same objects.
 */
#include "app/ReportLists.h"

#include "collect/ReportQueries.h"
#include "db/ZDataset.h"
#include "review/InventoryStatement.h"

namespace {

TZConnection* makeConnection(QObject* parent, const ConnectionSettings& settings)
{
    auto* c = new TZConnection(parent);
    c->setObjectName(QStringLiteral("ZConnection1"));
    c->setSettings(settings);
    return c;
}

TZQuery* makeQuery(QObject* parent, TZConnection* connection, const char* name)
{
    auto* q = new TZQuery(parent);
    q->setObjectName(QString::fromLatin1(name));
    q->setConnection(connection);
    return q;
}

} // namespace

// The queries take ZConnection1, so it must be initialised before them; members initialise in the
// order the class declares them, not the order listed.
ReportLists::ReportLists(const ConnectionSettings& settings, ReportListInputs inputs, QObject* parent)
    : QObject(parent),
      ZConnection1(makeConnection(this, settings)),
      ZQuery1(makeQuery(this, ZConnection1, "ZQuery1")),
      ZQuery2(makeQuery(this, ZConnection1, "ZQuery2")),
      ZQuery3(makeQuery(this, ZConnection1, "ZQuery3")),
      ZQuery4(makeQuery(this, ZConnection1, "ZQuery4")),
      ZQuery5(makeQuery(this, ZConnection1, "ZQuery5")),
      inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("ReportLists"));
    reports::setUpSellOut(*ZQuery1);
    reports::setUpIndirectSales(*ZQuery2);
    reports::setUpStock(*ZQuery3);
    inventory::setUpList(*ZQuery4);
    reports::setUpIndirectCustomers(*ZQuery5);

    // Records the period actually bound, so exportJob names the period the sell-out list was
    // collected for even if the boxes change afterwards.
    ZQuery1->BeforeOpen = [this](TDataSet& q) {
        const Period p = inputs_.period();
        reports::bindSalesPeriod(q, p);
        collectedPeriod_ = p;
    };
    ZQuery2->BeforeOpen = [this](TDataSet& q) { reports::bindSalesPeriod(q, inputs_.period()); };
    // The stock handler binds the stock list's parameters, also when the
    // customer list opens: both lists share it.
    auto stockBeforeOpen = [this](TDataSet&) { reports::bindStockPeriod(*ZQuery3, inputs_.period()); };
    ZQuery3->BeforeOpen = stockBeforeOpen;
    ZQuery5->BeforeOpen = stockBeforeOpen;
    // The statement is rewritten at each open from the current filter text and sort, so a new
    // search or sort needs only a reopen.
    ZQuery4->BeforeOpen = [this](TDataSet& q) {
        const InventorySort sort = inputs_.sort();
        rewriteInventoryStatement(q, inputs_.filterText(), sort.FSortField, sort.FSortMarker);
    };
}

std::unique_ptr<CollectionRun> ReportLists::collectionRun(CollectionHooks hooks)
{
    return std::make_unique<CollectionRun>(*ZConnection1, *ZQuery1, *ZQuery2, *ZQuery3, *ZQuery4, *ZQuery5,
                                           std::move(hooks));
}

ExportJob ReportLists::exportJob(const QString& programDir, const Period& fallback) const
{
    ExportJob job;
    job.programDir = programDir;
    // Until the sell-out list has opened, no period is recorded and the caller's fallback is used.
    job.period = collectedPeriod_.value_or(fallback);
    job.sellOut = ZQuery1;
    job.indirect = ZQuery2;
    job.inventory = ZQuery4;
    return job;
}
