// Times the rebuild of the inventory working table as the collection run does
// it (batched inserts in one transaction, a bar step and a message pump per
// row, a real progress window) against the same rows written by the server
// alone (DELETE, then INSERT ... SELECT over the stock statement, in one
// transaction). Both commit. Prints both times and their ratio.
//
// Usage: rebuild_bench [rounds]   (default 3; the median of the rounds counts)
// Environment: PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE (or
// QUELMAR_BENCH_*, see bench/BenchDatabase.h) of a filled demo database, e.g.
// one made by
//   QUELMAR_DEMO_ITEMS=20000 QUELMAR_DEMO_LINES=40000 scripts/demo-db.sh start
// (about 20,000 listed items). QUELMAR_BENCH_PERIOD=YYYY-MM picks the month;
// by default the month of the day 15 days back, as the program starts with.
// It overwrites the database's working table.

#include "app/ProgressForm.h"
#include "bench/BenchApp.h"
#include "bench/BenchDatabase.h"
#include "collect/CollectionRun.h"
#include "collect/ReportQueries.h"
#include "review/InventoryStatement.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int runBench(int rounds)
{
    QTextStream out(stdout);
    // Hungarian regional settings: the demo's minimum stocks use a decimal comma.
    platform::regional::setDecimalSeparator(QChar(u','));
    const Period period = bench::benchPeriod(QDate::currentDate().addDays(-15));

    TZConnection conn;
    conn.setObjectName(QStringLiteral("ZConnection1"));
    conn.setSettings(bench::BenchDatabase::fromEnvironment().connectionSettings());
    conn.Connect();

    TZQuery sellOut, indirect, stock, inventory, customers;
    TZQuery* all[] = {&sellOut, &indirect, &stock, &inventory, &customers};
    for (int i = 0; i < 5; ++i) {
        all[i]->setObjectName(QStringLiteral("ZQuery%1").arg(i + 1));
        all[i]->setConnection(&conn);
    }
    reports::setUpStock(stock);
    inventory::setUpList(inventory);
    stock.BeforeOpen = [period](TDataSet& d) { reports::bindStockPeriod(d, period); };

    TProgress_Form progress;
    CollectionHooks hooks;
    setProgressHooks(hooks, progress);
    CollectionRun run(conn, sellOut, indirect, stock, inventory, customers, hooks);

    // The stock statement with its parameters, for the server-side variant.
    reports::bindStockPeriod(stock, period);
    const QString serverInsert = bench::workingTableInsert(stock.Params().positionalText());
    const QList<QVariant> serverParams = stock.Params().values();

    out << "period " << period.fileNamePart() << ", database " << conn.settings().database << "\n";
    std::vector<double> client, server;
    QString clientPrint, serverPrint;
    for (int round = 1; round <= rounds; ++round) {
        progress.show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        run.rebuildInventory();
        client.push_back(t.nsecsElapsed() / 1e9);
        progress.hide();
        clientPrint = bench::workingTableFingerprint(conn);

        t.start();
        {
            TransactionGuard tx(conn);
            conn.execute(QStringLiteral("DELETE FROM _quelmar_inventory;"));
            conn.execute(serverInsert, serverParams);
            tx.commit();
        }
        server.push_back(t.nsecsElapsed() / 1e9);
        serverPrint = bench::workingTableFingerprint(conn);

        out << QStringLiteral("round %1: run %2 s, server %3 s\n")
                   .arg(round)
                   .arg(client.back(), 0, 'f', 3)
                   .arg(server.back(), 0, 'f', 3);
        out.flush();
    }
    const double c = bench::spread(client).median, s = bench::spread(server).median;
    out << "rows: " << stock.RecordCount() << "\n";
    out << "table after the run:    " << clientPrint << "\n";
    out << "table after the server: " << serverPrint << "\n";
    out << QStringLiteral("median: run %1 s, server %2 s, ratio %3 (target at most 5)\n")
               .arg(c, 0, 'f', 3)
               .arg(s, 0, 'f', 3)
               .arg(s > 0 ? c / s : 0.0, 0, 'f', 2);
    if (clientPrint != serverPrint) {
        out << "the two tables differ: the two variants did not do the same work\n";
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmark(argc, argv, "rebuild_bench", [](const QStringList& arguments) {
        return runBench(arguments.isEmpty() ? 3 : std::max(1, arguments.front().toInt()));
    });
}
