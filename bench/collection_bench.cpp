// collection_bench: the whole collection run as the program does it, against
// psql doing the same work, on a database of ERP size.
//
// Usage: collection_bench [rounds]   (default 5; one warm-up round of each side
//                                     comes first and is not counted)
//        collection_bench --script   prints the script psql runs, runs nothing
// Database: PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE (or QUELMAR_BENCH_*,
// see bench/BenchDatabase.h) of a demo database; psql must be at hand. It
// overwrites the database's working table _quelmar_inventory. The size the
// figures were taken at (README, "Benchmarks"):
//   QUELMAR_DEMO_ITEMS=20000 QUELMAR_DEMO_OTHER_ITEMS=10000 QUELMAR_DEMO_MONTHS=60
//   QUELMAR_DEMO_LINES=19000 scripts/demo-db.sh start
// QUELMAR_BENCH_PERIOD=YYYY-MM picks the month; by default the month before
// the current one, the month a clerk reports in the first half of the next.
//
// The program's side is CollectionRun::run() with the program's own statements
// (collect/ReportQueries), the lists set up and bound as the main window does
// it, a real progress window (offscreen) and a message pump per row, and the
// Yes answer to the rebuild question: reconnect, sell-out and indirect opens,
// the rebuild of the working table, the reopen of the inventory list (empty
// filter, the window's first order) and of the customer list. The grids are
// not part of it.
//
// psql's side is one psql process per round (start-up and connection
// included) running the same work as plain statements, the parameter values
// written into them as literals of the types the program sends:
//   the sell-out and indirect statements (every row fetched);
//   in one transaction: DELETE FROM _quelmar_inventory; the stock statement,
//     its rows kept on the server in a temporary table; INSERT INTO
//     _quelmar_inventory ... SELECT from it with the program's conversions
//     (texts cut to the table's widths, the minimum stock read with a decimal
//     comma); COMMIT;
//   the inventory list's statement and the customer list's statement.
// Its stock statement is the reference text below: the statement as it stood
// before any rewrite (four branches under a UNION). The program uses whatever
// collect/ReportQueries holds; the bench says whether that is still the
// reference text.
//
// The two sides alternate (program, psql, program, psql, ...). Printed: the
// median, minimum and maximum of each side's whole run and their ratio
// (program / psql; the target is at most 0.6), the same per step (reconnect,
// sell-out and indirect, stock statement, rebuild, reopen), the peak resident
// memory of the program's run, whether the optional indexes of
// sql/quelmar_optional_indexes.sql are present, and the database's size. After
// every run the working table's content (without keys) is fingerprinted and
// the row counts of the lists are kept: both sides must give the same table and
// the same counts, or the bench fails (exit code 2).

#include "app/ProgressForm.h"
#include "bench/BenchDatabase.h"
#include "collect/CollectionRun.h"
#include "collect/ReportQueries.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"
#include "review/InventoryStatement.h"
#include "review/SortState.h"

#include <QApplication>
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

// The rebuild's rows from the stock rows kept on the server, with the
// conversions the run makes on the client (as bench/rebuild_bench.cpp).
const char* const kServerInsert =
    "INSERT INTO _quelmar_inventory (do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date,"
    " _min_keszlet, _qty, _nev, _sor2)\n"
    " SELECT left(s.do_id, 20), left(s.dopos_id, 20), left(s.do_co, 20), left(s.sku, 100), left(s.ean, 20),"
    " s.qty, left(s.uom, 20), left(s.rep_date, 20),"
    " CASE WHEN btrim(s._min_keszlet, ' ') ~ '^[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)?$'"
    "      THEN replace(btrim(s._min_keszlet, ' '), ',', '.')::float8 ELSE 0 END,"
    " coalesce(s.qty, 0), left(s._nev, 200), left(s._sor2, 100)\n"
    " FROM quelmar_bench_stock s";


// Valid indexes whose first column is the given one.
const char* const kIndexesOn =
    "SELECT coalesce(string_agg(c.relname::text, ', ' ORDER BY c.relname), '')"
    " FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
    " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]"
    " WHERE i.indrelid = to_regclass($1) AND a.attname = $2 AND i.indisvalid";

const char* const kDatabaseSize =
    "SELECT (SELECT count(*) FROM tetel), (SELECT count(*) FROM tetel WHERE fajta1 = 18),"
    " (SELECT count(*) FROM raktar_mozgas_fej), (SELECT count(*) FROM raktar_mozgas),"
    " (SELECT to_char(min(datum), 'YYYY-MM') FROM raktar_mozgas_fej),"
    " (SELECT to_char(max(datum), 'YYYY-MM') FROM raktar_mozgas_fej),"
    " (SELECT count(DISTINCT date_trunc('month', datum)) FROM raktar_mozgas_fej)";

enum Step { Reconnect, Sales, Stock, Rebuild, Reopen, StepCount };
const char* const kStepNames[StepCount] = {"reconnect", "sell-out + indirect", "stock statement",
                                           "rebuild", "reopen lists"};
const char* const kStepTags[StepCount] = {"reconnect", "sales", "stock", "rebuild", "reopen"};

struct RunResult {
    double totalMs = 0;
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
    ProgramSide(const BenchDatabase& db, const Period& period) : db_(db), period_(period)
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
        hooks_.confirmRebuild = [] { return true; };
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
        inventoryOpens_.clear();
        const bool peakReset = bench::resetPeakResident();

        CollectionRun run(conn_, sellOut_, indirect_, stock_, inventory_, customers_, hooks_);
        clock_.start();
        run.run();
        const qint64 end = now();

        RunResult r;
        r.peakKiB = peakReset ? bench::peakResidentKiB() : -1;
        r.totalMs = ms(end);
        if (salesStart_ && salesEnd_ && !inventoryOpens_.empty() && inventoryOpens_.back() > *salesEnd_) {
            const qint64 reopen = inventoryOpens_.back();
            r.stepMs[Reconnect] = ms(*salesStart_);
            r.stepMs[Sales] = ms(*salesEnd_ - *salesStart_);
            if (stockStart_ && stockEnd_) {
                r.stepMs[Stock] = ms(*stockEnd_ - *stockStart_);
                r.stepMs[Rebuild] = ms((*stockStart_ - *salesEnd_) + (reopen - *stockEnd_));
            } else {
                r.stepMs[Rebuild] = ms(reopen - *salesEnd_); // the stock statement is inside
            }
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
        t += QStringLiteral("\\echo @step stock\nCREATE TEMP TABLE quelmar_bench_stock ON COMMIT DROP AS\n")
            + boundStatement(reference) + QStringLiteral(";\n\\echo @rows stock :ROW_COUNT\n");
        t += QStringLiteral("\\echo @step rebuild\n") + QString::fromLatin1(kServerInsert)
            + QStringLiteral(";\nCOMMIT;\n");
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
    TZConnection conn_;
    TZQuery sellOut_, indirect_, stock_, inventory_, customers_;
    InventorySort sort_;
    TProgress_Form progress_;
    CollectionHooks hooks_;
    QElapsedTimer clock_;
    std::optional<qint64> salesStart_, salesEnd_, stockStart_, stockEnd_;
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
                if (tag == QLatin1String(kStepTags[s]))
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

void printStep(const char* name, const std::vector<std::optional<double>>& program,
               const std::vector<std::optional<double>>& psql)
{
    auto collect = [](const std::vector<std::optional<double>>& v) {
        std::vector<double> out;
        for (const auto& x : v)
            if (x)
                out.push_back(*x);
        return out;
    };
    const std::vector<double> a = collect(program), b = collect(psql);
    auto cell = [](const std::vector<double>& v) {
        if (v.empty())
            return QStringLiteral("%1").arg(QStringLiteral("-"), 26);
        const Spread s = bench::spread(v);
        return QStringLiteral("%1 (%2-%3)").arg(msText(s.median), 8).arg(msText(s.min), 7).arg(msText(s.max), 7);
    };
    QString ratio = QStringLiteral("    -");
    if (!a.empty() && !b.empty() && bench::spread(b).median > 0)
        ratio = QString::number(bench::spread(a).median / bench::spread(b).median, 'f', 2);
    std::printf("  %-22s %s   %s   %s\n", name, qPrintable(cell(a)), qPrintable(cell(b)), qPrintable(ratio));
}

int runBench(int rounds, bool scriptOnly)
{
    // Hungarian regional settings: the demo's minimum stocks use a decimal comma.
    platform::regional::setDecimalSeparator(QChar(u','));
    const BenchDatabase db = BenchDatabase::fromEnvironment();
    const Period period = bench::benchPeriod(QDate::currentDate().addMonths(-1));
    ProgramSide program(db, period);
    TZConnection& conn = program.connection();
    if (scriptOnly) {
        std::printf("%s", program.psqlScript().toUtf8().constData());
        return 0;
    }

    const PgResult size = conn.execute(QString::fromLatin1(kDatabaseSize));
    std::printf("database %s: %s items (%s reported), %s documents, %s movement lines, %s months (%s to %s)\n",
                qPrintable(db.database), qPrintable(size.text(0, 0)), qPrintable(size.text(0, 1)),
                qPrintable(size.text(0, 2)), qPrintable(size.text(0, 3)), qPrintable(size.text(0, 6)),
                qPrintable(size.text(0, 4)), qPrintable(size.text(0, 5)));
    struct Wanted {
        const char *table, *column;
    };
    int present = 0;
    std::printf("indexes leading with the columns of sql/quelmar_optional_indexes.sql:\n");
    for (const Wanted& w : {Wanted{"raktar_mozgas", "fej_kod"}, Wanted{"raktar_mozgas_fej", "kelte"},
                            Wanted{"bizonylatszoveg_fej", "fej_kod"}}) {
        const QString names = conn.execute(QString::fromLatin1(kIndexesOn),
                                           {QString::fromLatin1(w.table), QString::fromLatin1(w.column)})
                                  .text(0, 0);
        present += names.isEmpty() ? 0 : 1;
        std::printf("  %s (%s): %s\n", w.table, w.column, names.isEmpty() ? "none" : qPrintable(names));
    }
    std::printf("optional indexes: %s\n", present == 3 ? "present" : present == 0 ? "absent" : "partly present");
    std::printf("period %s; program's stock statement: %s\n", qPrintable(period.fileNamePart()),
                program.stockIsReference() ? "the reference text (before any rewrite)"
                                           : "rewritten (psql keeps the reference text)");
    const QString script = program.psqlScript();
    std::printf("resident memory before the runs: %ld KiB\n", bench::residentKiB());
    std::fflush(stdout);

    std::vector<RunResult> ours, theirs;
    for (int round = 0; round <= rounds; ++round) {
        const RunResult a = program.run();
        const RunResult b = runPsqlSide(db, script, conn);
        std::printf("%s: program %s s (peak %ld KiB), psql %s s\n",
                    round == 0 ? "warm-up" : qPrintable(QStringLiteral("round %1").arg(round)),
                    qPrintable(msText(a.totalMs)), a.peakKiB, qPrintable(msText(b.totalMs)));
        std::fflush(stdout);
        if (round == 0)
            continue; // caches filled; not counted
        ours.push_back(a);
        theirs.push_back(b);
    }

    std::printf("\nseconds: median (min-max) of %d rounds\n", rounds);
    std::printf("  %-22s %26s   %26s   %s\n", "step", "program", "psql", "ratio");
    for (int s = 0; s < StepCount; ++s) {
        std::vector<std::optional<double>> a, b;
        for (const RunResult& r : ours)
            a.push_back(r.stepMs[size_t(s)]);
        for (const RunResult& r : theirs)
            b.push_back(r.stepMs[size_t(s)]);
        printStep(kStepNames[s], a, b);
    }
    std::vector<std::optional<double>> a, b;
    for (const RunResult& r : ours)
        a.push_back(r.totalMs);
    for (const RunResult& r : theirs)
        b.push_back(r.totalMs);
    printStep("whole run", a, b);
    std::printf("  (psql's reconnect: process start, connection and client work around the statements;\n"
                "   the program's rebuild includes the DELETE, the rows written and the commit)\n");

    std::vector<double> totalA, totalB, peaks;
    for (const RunResult& r : ours) {
        totalA.push_back(r.totalMs);
        if (r.peakKiB >= 0)
            peaks.push_back(double(r.peakKiB));
    }
    for (const RunResult& r : theirs)
        totalB.push_back(r.totalMs);
    const Spread sa = bench::spread(totalA), sb = bench::spread(totalB);
    const double ratio = sa.median / sb.median;
    std::printf("\nwhole run: program %s s, psql %s s (medians), ratio program / psql %.2f (target at most 0.60)%s\n",
                qPrintable(msText(sa.median)), qPrintable(msText(sb.median)), ratio,
                ratio <= 0.6 ? "" : "  OVER TARGET");
    if (peaks.empty()) {
        std::printf("peak resident memory of the bench process (the peak could not be reset per run): %ld KiB\n",
                    bench::peakResidentKiB());
    } else {
        const Spread p = bench::spread(peaks);
        std::printf("peak resident memory during the program's run: median %.0f KiB, max %.0f KiB\n", p.median, p.max);
    }

    // Both sides did the same work: the same table and the same row counts.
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    bench::quietOffscreenRaise();
    QApplication app(argc, argv);
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool scriptOnly = first == QLatin1String("--script");
    const int rounds = argc > 1 && !scriptOnly ? std::max(1, first.toInt()) : 5;
    try {
        return runBench(rounds, scriptOnly);
    } catch (const Exception& e) {
        std::fprintf(stderr, "collection_bench: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
}
