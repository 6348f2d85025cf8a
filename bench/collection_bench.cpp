// collection_bench: the whole collection run as the program does it, against
// psql doing the same work as an administrator would, on a database of ERP size.
//
// Usage: collection_bench [--answer-ms=N] [rounds]
//          rounds        counted rounds, default 5; one warm-up round of each
//                        side comes first and is not counted
//          --answer-ms=N the clerk answers the question N ms after it appears
//                        (default 0: at once); the event loop runs meanwhile
//        collection_bench --script   prints the script psql runs, runs nothing
// Database: PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE (or QUELMAR_BENCH_*,
// see bench/BenchDatabase.h) of a demo database; psql must be at hand. It
// overwrites the database's working table _quelmar_inventory. The sizes the
// figures are taken at (README, "Benchmarks"): 2M movement lines with
//   QUELMAR_DEMO_ITEMS=20000 QUELMAR_DEMO_OTHER_ITEMS=10000 QUELMAR_DEMO_MONTHS=60
//   QUELMAR_DEMO_LINES=19000 scripts/demo-db.sh start
// and 8M (four times the history) with QUELMAR_DEMO_MONTHS=240, each with the
// quantities and amounts as numeric (the default) and as double precision
// (QUELMAR_DEMO_NUMBER_TYPE). QUELMAR_BENCH_PERIOD=YYYY-MM picks the month; by
// default the month before the current one, the month a clerk reports in the
// first half of the next.
//
// The program's side is CollectionRun::run() with the program's own statements
// (collect/ReportQueries), the lists set up and bound as the main window does
// it, a real progress window (offscreen) and a message pump per row, and the
// Yes answer to the rebuild question: reconnect, sell-out and indirect opens,
// the rebuild of the working table, the reopen of the inventory list (empty
// filter, the window's first order) and of the customer list. The grids are
// not part of it. With --answer-ms the program's figure is its own time: from
// the start to the question and from the answer to the end; the time the
// question is on the screen is printed apart and not counted.
//
// psql's side is one psql process per round (start-up and connection
// included) running the same work as plain statements, the parameter values
// written into them as literals of the types the program sends:
//   the sell-out and indirect statements (every row fetched);
//   the rebuild in one transaction: DELETE FROM _quelmar_inventory, then one
//     INSERT INTO _quelmar_inventory ... SELECT over the stock statement with
//     the program's conversions (bench::workingTableInsert); COMMIT;
//   the inventory list's statement and the customer list's statement.
// Its stock statement is the reference text below: the statement as it stood
// before any rewrite (four branches under a UNION). The program uses whatever
// collect/ReportQueries holds; the bench says whether that is still the
// reference text.
//
// The side that goes first alternates from round to round (the warm-up round
// starts with the program). Printed: the median, minimum and maximum of each
// side's whole run and their ratio (program / psql), the same per step
// (reconnect, sell-out and indirect, rebuild, reopen; for the program also its
// stock statement alone), the peak resident memory of the program's run,
// whether the optional indexes of sql/quelmar_optional_indexes.sql are
// present, the parallel label of the ERP's null_to_zero and the parallel
// workers the stock statement's plans get (printWorkers), the types of the quantity and amount columns, and the database's
// size. After every run the working table's content (without keys) is
// fingerprinted and the row counts of the lists are kept: both sides must give
// the same table and the same counts, or the bench fails (exit code 2).

#include "app/ProgressForm.h"
#include "bench/BenchApp.h"
#include "bench/BenchDatabase.h"
#include "collect/CollectionRun.h"
#include "collect/ReportQueries.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"
#include "review/InventoryStatement.h"
#include "review/SortState.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace {

using bench::BenchDatabase;
using bench::Spread;

// The stock statement as collect/ReportQueries.cpp (setUpStock) held it before
// any rewrite, line by line.
const char* const kReferenceStock[] = {
    "SELECT",
    "  '7300048126' AS do_id,",
    "  '1' AS dopos_id,",
    "  'Hungary' AS do_co,",
    "  tetel.sor3 AS sku,",
    "  '' AS ean,",
    "  null_to_zero(raktar_mozgas.mennyiseg) AS qty,",
    "  mennyisegi_egyseg.lang_00000409 AS uom,",
    "  CAST(:raktar_angol AS character varying(255)) AS rep_date,",
    "  tetel.szoveges_kod AS _min_keszlet,",
    "  tetel.sor2 AS _sor2,",
    "  tetel.lang_0000040e AS _nev",
    "  FROM tetel",
    "  INNER JOIN tetel_fajtak f1 ON tetel.fajta1 = f1.kod",
    "  INNER JOIN tetel_fajtak f2 ON tetel.fajta2 = f2.kod",
    "  INNER JOIN tetel_fajtak f3 ON tetel.fajta3 = f3.kod",
    "  INNER JOIN tetel_fajtak f4 ON tetel.fajta4 = f4.kod",
    "  INNER JOIN tetel_fajtak f5 ON tetel.fajta5 = f5.kod",
    "  INNER JOIN tetel_fajtak f6 ON tetel.fajta6 = f6.kod",
    "  INNER JOIN mennyisegi_egyseg ON tetel.mennyisegi_egyseg = mennyisegi_egyseg.kod",
    "  INNER JOIN afa_kulcs ON tetel.afa_kulcs = afa_kulcs.kod",
    "  INNER JOIN (SELECT tetel_kod",
    "                FROM tetel_raktar",
    "               WHERE (raktar_kod = :raktar)",
    "               GROUP BY tetel_kod) tetel_raktar ON tetel.kod = tetel_raktar.tetel_kod",
    "  INNER JOIN (SELECT cel.tetel_kod, SUM(cel.mennyiseg) AS mennyiseg",
    "                FROM (SELECT kod, tetel_kod, mennyiseg, fej_kod",
    "                        FROM raktar_mozgas",
    "                       WHERE (csak_fobizonylat_tetel = 0)",
    "                         AND (cel_raktar_kod = :raktar)",
    "                         AND (forras_raktar_kod = 0)",
    "                         AND ( (netto_osszeg_huf >= 0)",
    "                            OR ((SELECT raktar_mozgas_fej.sztornozott_bizonylat_kod",
    "                                   FROM raktar_mozgas_fej",
    "                                  WHERE raktar_mozgas_fej.kod = raktar_mozgas.fej_kod) <> 0) )",
    "                      UNION",
    "                      SELECT kod, tetel_kod, mennyiseg, fej_kod",
    "                        FROM raktar_mozgas",
    "                       WHERE (csak_fobizonylat_tetel = 0)",
    "                         AND (cel_raktar_kod = :raktar)",
    "                         AND (forras_raktar_kod = 0)",
    "                         AND (netto_osszeg_huf < 0)",
    "                         AND ((SELECT raktar_mozgas_fej.sztornozott_bizonylat_kod",
    "                                 FROM raktar_mozgas_fej",
    "                                WHERE raktar_mozgas_fej.kod = raktar_mozgas.fej_kod) = 0)",
    "                      UNION",
    "                      SELECT kod, tetel_kod, mennyiseg, fej_kod",
    "                        FROM raktar_mozgas",
    "                       WHERE (csak_fobizonylat_tetel = 0)",
    "                         AND (cel_raktar_kod = :raktar)",
    "                         AND (forras_raktar_kod <> 0)",
    "                      UNION",
    "                      SELECT kod, tetel_kod, mennyiseg*-1, fej_kod",
    "                        FROM raktar_mozgas",
    "                       WHERE (csak_fobizonylat_tetel = 0)",
    "                         AND (forras_raktar_kod = :raktar)) cel",
    "               INNER JOIN raktar_mozgas_fej ON cel.fej_kod = raktar_mozgas_fej.kod",
    "               WHERE (raktar_mozgas_fej.datum <= :datum2)",
    "               GROUP BY cel.tetel_kod) raktar_mozgas ON (raktar_mozgas.tetel_kod = tetel.kod)",
    "  WHERE (tetel_tipus <> 0)",
    "    AND (fajta1 = 18)",
    "    AND ( (tetel.szoveges_kod <> '') OR (null_to_zero(raktar_mozgas.mennyiseg) <> 0) )",
    "  ORDER BY sor3",
};

enum Step { Reconnect, Sales, Rebuild, Stock, Reopen, Question, StepCount };
const char* const kStepNames[StepCount] = {"reconnect",         "sell-out + indirect", "rebuild",
                                           "  its stock statement", "reopen lists",     "question on screen"};
// psql's step markers (Reconnect is what is left of its wall time).
const char* const kStepTags[StepCount] = {"", "sales", "rebuild", "", "reopen", ""};

struct RunResult {
    double totalMs = 0; // the side's own time (without the question on screen)
    std::array<std::optional<double>, StepCount> stepMs;
    std::map<QString, qint64> rows; // list name -> rows
    QString table;                  // fingerprint of the working table
    long peakKiB = -1;
};

QStringList referenceStockLines()
{
    QStringList lines;
    for (const char* line : kReferenceStock)
        lines << QString::fromUtf8(line);
    return lines;
}

// A list's statement after its parameters are bound, for psql.
QString boundStatement(TDataSet& q)
{
    return bench::withLiterals(q.Params().positionalText(), q.Params().values());
}

// The program's side: the main window's five lists and the run.
class ProgramSide {
public:
    ProgramSide(const BenchDatabase& db, const Period& period, int answerMs)
        : db_(db), period_(period), answerMs_(answerMs)
    {
        conn_.setObjectName(QStringLiteral("ZConnection1"));
        conn_.setSettings(db.connectionSettings());
        TZQuery* all[] = {&sellOut_, &indirect_, &stock_, &inventory_, &customers_};
        for (int i = 0; i < 5; ++i) {
            all[i]->setObjectName(QStringLiteral("ZQuery%1").arg(i + 1));
            all[i]->setConnection(&conn_);
        }
        reports::setUpSellOut(sellOut_);
        reports::setUpIndirectSales(indirect_);
        reports::setUpStock(stock_);
        inventory::setUpList(inventory_);
        reports::setUpIndirectCustomers(customers_);
        sort_.windowShown();

        // Bound as the main window binds them, with the time marks of the steps.
        sellOut_.BeforeOpen = [this](TDataSet& q) {
            if (!salesStart_)
                salesStart_ = now();
            reports::bindSalesPeriod(q, period_);
        };
        indirect_.BeforeOpen = [this](TDataSet& q) { reports::bindSalesPeriod(q, period_); };
        QObject::connect(&indirect_, &TDataSet::opened, [this] { salesEnd_ = now(); });
        stock_.BeforeOpen = [this](TDataSet&) {
            if (!stockStart_)
                stockStart_ = now();
            reports::bindStockPeriod(stock_, period_);
        };
        QObject::connect(&stock_, &TDataSet::opened, [this] { stockEnd_ = now(); });
        customers_.BeforeOpen = [this](TDataSet&) { reports::bindStockPeriod(stock_, period_); };
        inventory_.BeforeOpen = [this](TDataSet& q) {
            inventoryOpens_.push_back(now());
            rewriteInventoryStatement(q, QString(), sort_.FSortField, sort_.FSortMarker);
        };

        setProgressHooks(hooks_, progress_);
        hooks_.connectionValues = [this] {
            TavolixDbSettings v;
            v.FDbHost = db_.host;
            v.FDbDatabase = db_.database;
            v.FDbProtocol = QStringLiteral("postgresql-8");
            v.FDbUser = db_.user;
            v.FDbPassword = db_.password;
            v.FDbPort = db_.port;
            return v;
        };
        hooks_.confirmRebuild = [this] {
            questionShown_ = now();
            if (answerMs_ > 0)
                bench::keepEventLoopRunningFor(answerMs_);
            questionAnswered_ = now();
            return true;
        };
        conn_.Connect();
    }

    TZConnection& connection() { return conn_; }
    bool stockIsReference() const { return stock_.SQL() == referenceStockLines(); }

    RunResult run()
    {
        salesStart_.reset();
        salesEnd_.reset();
        stockStart_.reset();
        stockEnd_.reset();
        questionShown_.reset();
        questionAnswered_.reset();
        inventoryOpens_.clear();
        const bool peakReset = bench::resetPeakResident();

        CollectionRun run(conn_, sellOut_, indirect_, stock_, inventory_, customers_, hooks_);
        clock_.start();
        run.run();
        const qint64 end = now();

        RunResult r;
        r.peakKiB = peakReset ? bench::peakResidentKiB() : -1;
        const qint64 question = questionShown_ && questionAnswered_ ? *questionAnswered_ - *questionShown_ : 0;
        if (questionShown_)
            r.stepMs[Question] = ms(question);
        r.totalMs = ms(end - question);
        if (salesStart_ && salesEnd_ && !inventoryOpens_.empty() && inventoryOpens_.back() > *salesEnd_) {
            const qint64 reopen = inventoryOpens_.back();
            r.stepMs[Reconnect] = ms(*salesStart_);
            r.stepMs[Sales] = ms(*salesEnd_ - *salesStart_);
            r.stepMs[Rebuild] = ms(reopen - *salesEnd_ - question);
            if (stockStart_ && stockEnd_)
                r.stepMs[Stock] = ms(*stockEnd_ - *stockStart_);
            r.stepMs[Reopen] = ms(end - reopen);
        }
        r.rows[QStringLiteral("sell-out")] = sellOut_.RecordCount();
        r.rows[QStringLiteral("indirect")] = indirect_.RecordCount();
        if (stockEnd_)
            r.rows[QStringLiteral("stock")] = stock_.RecordCount();
        r.rows[QStringLiteral("inventory")] = inventory_.RecordCount();
        r.rows[QStringLiteral("customers")] = customers_.RecordCount();
        r.table = bench::workingTableFingerprint(conn_);
        return r;
    }

    // How many parallel workers the stock statement's plans get: psql's
    // rebuild (the INSERT over the reference statement), the program's
    // statement in one piece and its sums alone (reports::stockInTwo), the
    // last run once under EXPLAIN ANALYZE in a transaction rolled back, with
    // the settings the program gives it, so that its workers also show as
    // launched. The sums are what may run in parallel.
    void printWorkers()
    {
        reports::bindStockPeriod(stock_, period_);
        TZQuery reference;
        reference.setSQL(referenceStockLines());
        reports::bindStockPeriod(reference, period_);
        const auto plan = [this](const QString& sql, const QList<QVariant>& values) {
            const PgResult r = conn_.execute(sql, values);
            QStringList lines;
            for (int i = 0; i < r.rows(); ++i)
                lines << r.text(i, 0);
            return lines;
        };
        const auto workers = [](const QStringList& lines, const char* what) {
            static const QRegularExpression n(QStringLiteral("Workers (Planned|Launched): ([0-9]+)"));
            int total = 0;
            bool any = false;
            for (const QString& line : lines)
                if (const QRegularExpressionMatch m = n.match(line); m.hasMatch() && m.captured(1) == QLatin1String(what)) {
                    total += m.captured(2).toInt();
                    any = true;
                }
            return any ? QString::number(total) : QStringLiteral("0 (serial plan)");
        };
        const QStringList psqlPlan = plan(QStringLiteral("EXPLAIN ") + bench::workingTableInsert(boundStatement(reference)), {});
        const QStringList onePiece =
            plan(QStringLiteral("EXPLAIN ") + stock_.Params().positionalText(), stock_.Params().values());
        const reports::StockInTwo steps = reports::stockInTwo(stock_);
        conn_.execute(QStringLiteral("BEGIN ISOLATION LEVEL ") + QLatin1String(reports::kStockInTwoIsolation));
        QStringList sums;
        try {
            conn_.execute(QStringLiteral("SET LOCAL work_mem = '%1'").arg(QLatin1String(collection::kStockWorkMem)));
            sums = plan(QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF) ") + steps.sums.sql, steps.sums.values);
        } catch (const Exception& e) {
            sums << QStringLiteral("failed: ") + e.message();
        }
        conn_.execute(QStringLiteral("ROLLBACK"));
        std::printf("parallel workers planned: psql's rebuild (INSERT ... SELECT, the reference statement) %s;\n"
                    "  the program's stock statement in one piece %s; its sums alone %s, launched %s\n",
                    qPrintable(workers(psqlPlan, "Planned")), qPrintable(workers(onePiece, "Planned")),
                    qPrintable(workers(sums, "Planned")), qPrintable(workers(sums, "Launched")));
    }

    // The statements psql runs: the program's sales and list statements and
    // the reference stock statement, bound for the period.
    QString psqlScript()
    {
        reports::bindSalesPeriod(sellOut_, period_);
        reports::bindSalesPeriod(indirect_, period_);
        rewriteInventoryStatement(inventory_, QString(), sort_.FSortField, sort_.FSortMarker);
        TZQuery reference;
        reference.setSQL(referenceStockLines());
        reports::bindStockPeriod(reference, period_);

        QString t = QStringLiteral("\\pset format unaligned\n\\pset tuples_only on\n\\timing on\n\\o /dev/null\n");
        t += QStringLiteral("\\echo @step sales\n") + boundStatement(sellOut_)
            + QStringLiteral(";\n\\echo @rows sell-out :ROW_COUNT\n");
        t += boundStatement(indirect_) + QStringLiteral(";\n\\echo @rows indirect :ROW_COUNT\n");
        t += QStringLiteral("\\echo @step rebuild\nBEGIN;\nDELETE FROM _quelmar_inventory;\n");
        t += bench::workingTableInsert(boundStatement(reference)) + QStringLiteral(";\n\\echo @rows stock :ROW_COUNT\n");
        t += QStringLiteral("COMMIT;\n");
        t += QStringLiteral("\\echo @step reopen\n") + boundStatement(inventory_)
            + QStringLiteral(";\n\\echo @rows inventory :ROW_COUNT\n");
        t += boundStatement(customers_) + QStringLiteral(";\n\\echo @rows customers :ROW_COUNT\n");
        return t;
    }

private:
    qint64 now() const { return clock_.nsecsElapsed(); }
    static double ms(qint64 ns) { return double(ns) / 1e6; }

    BenchDatabase db_;
    Period period_;
    int answerMs_;
    TZConnection conn_;
    TZQuery sellOut_, indirect_, stock_, inventory_, customers_;
    InventorySort sort_;
    TProgress_Form progress_;
    CollectionHooks hooks_;
    QElapsedTimer clock_;
    std::optional<qint64> salesStart_, salesEnd_, stockStart_, stockEnd_, questionShown_, questionAnswered_;
    std::vector<qint64> inventoryOpens_;
};

// psql's side: one process per round.
RunResult runPsqlSide(const BenchDatabase& db, const QString& script, TZConnection& check)
{
    const bench::PsqlRun p = bench::runPsqlScript(db, script);
    if (!p.ok)
        throw Exception(QStringLiteral("psql failed: ") + QString::fromLocal8Bit(p.err));
    RunResult r;
    r.totalMs = p.wallMs;
    static const QRegularExpression time(QStringLiteral("^Time: ([0-9.]+) ms"));
    int step = -1;
    double timed = 0;
    for (const QString& line : QString::fromUtf8(p.out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("@step "))) {
            const QString tag = line.mid(6).trimmed();
            step = -1;
            for (int s = 0; s < StepCount; ++s)
                if (*kStepTags[s] && tag == QLatin1String(kStepTags[s]))
                    step = s;
        } else if (line.startsWith(QLatin1String("@rows "))) {
            const QStringList parts = line.mid(6).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() == 2)
                r.rows[parts[0]] = parts[1].toLongLong();
        } else if (const QRegularExpressionMatch m = time.match(line); m.hasMatch()) {
            const double t = m.captured(1).toDouble();
            timed += t;
            if (step >= 0)
                r.stepMs[size_t(step)] = r.stepMs[size_t(step)].value_or(0) + t;
        }
    }
    // Start-up, connection and whatever psql does around the statements.
    r.stepMs[Reconnect] = p.wallMs - timed;
    r.table = bench::workingTableFingerprint(check);
    return r;
}

QString msText(double ms) { return QString::number(ms / 1000, 'f', 3); }

// Both sides did the same work: the same table and the same row counts.
bool sameWork(const std::vector<RunResult>& ours, const std::vector<RunResult>& theirs)
{
    bool same = true;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].table != theirs[i].table) {
            std::printf("round %zu: the working tables differ: program %s, psql %s\n", i + 1,
                        qPrintable(ours[i].table), qPrintable(theirs[i].table));
            same = false;
        }
        for (const auto& [list, count] : ours[i].rows) {
            const auto other = theirs[i].rows.find(list);
            if (other == theirs[i].rows.end())
                continue; // the stock rows when the program no longer reads them back
            if (other->second != count) {
                std::printf("round %zu: %s rows differ: program %lld, psql %lld\n", i + 1, qPrintable(list),
                            count, other->second);
                same = false;
            }
        }
        for (const char* list : {"sell-out", "indirect", "inventory", "customers"})
            if (!ours[i].rows.count(QString::fromLatin1(list)) || !theirs[i].rows.count(QString::fromLatin1(list))) {
                std::printf("round %zu: no row count of %s on one side\n", i + 1, list);
                same = false;
            }
    }
    return same;
}

int runBench(int rounds, int answerMs, bool scriptOnly)
{
    // Hungarian regional settings: the demo's minimum stocks use a decimal comma.
    platform::regional::setDecimalSeparator(QChar(u','));
    const BenchDatabase db = BenchDatabase::fromEnvironment();
    const Period period = bench::benchPeriod(QDate::currentDate().addMonths(-1));
    ProgramSide program(db, period, answerMs);
    TZConnection& conn = program.connection();
    if (scriptOnly) {
        std::printf("%s", program.psqlScript().toUtf8().constData());
        return 0;
    }

    bench::printDatabaseFacts(conn);
    std::printf("period %s; program's stock statement: %s\n", qPrintable(period.fileNamePart()),
                program.stockIsReference() ? "the reference text (before any rewrite)"
                                           : "rewritten (psql keeps the reference text)");
    if (answerMs > 0)
        std::printf("the clerk answers the question after %d ms; the program's figures leave that time out\n",
                    answerMs);
    else
        std::printf("the clerk answers the question at once\n");
    program.printWorkers();
    const QString script = program.psqlScript();
    std::printf("resident memory before the runs: %ld KiB\n", bench::residentKiB());
    std::fflush(stdout);

    std::vector<RunResult> ours, theirs;
    for (int round = 0; round <= rounds; ++round) {
        // Which side goes first alternates: neither gets the caches warmed by
        // the other every time.
        const bool programFirst = round % 2 == 0;
        RunResult a, b;
        if (programFirst) {
            a = program.run();
            b = runPsqlSide(db, script, conn);
        } else {
            b = runPsqlSide(db, script, conn);
            a = program.run();
        }
        std::printf("%s (%s first): program %s s (peak %ld KiB), psql %s s\n",
                    round == 0 ? "warm-up" : qPrintable(QStringLiteral("round %1").arg(round)),
                    programFirst ? "program" : "psql", qPrintable(msText(a.totalMs)), a.peakKiB,
                    qPrintable(msText(b.totalMs)));
        std::fflush(stdout);
        if (round == 0)
            continue; // caches filled; not counted
        ours.push_back(a);
        theirs.push_back(b);
    }

    std::printf("\n");
    bench::printComparisonHeader(rounds, "psql");
    auto column = [](const std::vector<RunResult>& side, auto value) {
        std::vector<double> v;
        for (const RunResult& r : side)
            if (const std::optional<double> x = value(r))
                v.push_back(*x);
        return v;
    };
    for (int s = 0; s < StepCount; ++s) {
        if (s == Question && answerMs == 0)
            continue;
        const auto step = [s](const RunResult& r) { return r.stepMs[size_t(s)]; };
        bench::printComparisonRow(kStepNames[s], column(ours, step), column(theirs, step));
    }
    const auto total = [](const RunResult& r) { return std::optional<double>(r.totalMs); };
    bench::printComparisonRow("whole run", column(ours, total), column(theirs, total));
    std::printf("  (psql's reconnect: process start, connection and client work around the statements;\n"
                "   the rebuild: the DELETE, the stock statement, the rows written and the commit%s)\n",
                answerMs > 0 ? ";\n   the program's whole run and rebuild leave out the question on screen" : "");

    std::vector<double> totalA, totalB, peaks;
    for (const RunResult& r : ours) {
        totalA.push_back(r.totalMs);
        if (r.peakKiB >= 0)
            peaks.push_back(double(r.peakKiB));
    }
    for (const RunResult& r : theirs)
        totalB.push_back(r.totalMs);
    const Spread sa = bench::spread(totalA), sb = bench::spread(totalB);
    std::printf("\nwhole run: program %s s, psql %s s (medians), ratio program / psql %.2f\n",
                qPrintable(msText(sa.median)), qPrintable(msText(sb.median)), sa.median / sb.median);
    std::printf("  targets, numeric quantities at 2M and 8M movement lines: at most 0.30 with the answer at\n"
                "  once; at most 0.20 with the answer after 2 s (the program's own time)\n");
    if (peaks.empty()) {
        std::printf("peak resident memory of the bench process (the peak could not be reset per run): %ld KiB\n",
                    bench::peakResidentKiB());
    } else {
        const Spread p = bench::spread(peaks);
        std::printf("peak resident memory during the program's run: median %.0f KiB, max %.0f KiB\n", p.median, p.max);
    }

    const bool same = sameWork(ours, theirs);
    if (!ours.empty()) {
        std::printf("rows:");
        for (const auto& [list, count] : ours.back().rows)
            std::printf(" %s %lld", qPrintable(list), count);
        std::printf("\nworking table: %s\n", qPrintable(ours.back().table));
    }
    if (!same) {
        std::printf("the two sides did not do the same work\n");
        return 2;
    }
    std::printf("both sides: the same working table and the same row counts in every round\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmark(argc, argv, "collection_bench", [](QStringList arguments) {
        const int answerMs = bench::takeOption(arguments, QStringLiteral("answer-ms"), 0);
        const bool scriptOnly = arguments.value(0) == QLatin1String("--script");
        const int rounds = !arguments.isEmpty() && !scriptOnly ? std::max(1, arguments.front().toInt()) : 5;
        return runBench(rounds, answerMs, scriptOnly);
    });
}
