// sales_bench: the two sales statements of a collection run (sell-out and
// indirect) as the program opens them, against psql running the same
// statements, on a fresh session and on the second run in the same session.
// The first execution of a statement on a new session costs extra (catalog and
// plan caches are empty); a collection run always pays it, since it reconnects.
//
// Usage: sales_bench [rounds]   (default 5; one warm-up round first, not counted)
// Database: as collection_bench (PGHOST ... or QUELMAR_BENCH_*, see
// bench/BenchDatabase.h); QUELMAR_BENCH_PERIOD=YYYY-MM picks the month, by
// default the month before the current one. Nothing is written.
//
// Each round, in turn which side goes first:
//   program  a new connection and the collection run's setting for these two
//            statements (not timed), then the Open of the sell-out list and of
//            the indirect list as the main window sets them up and binds them
//            (server check, statement, every row fetched), then both closed
//            and opened again;
//   psql     one process running the same four statements with their values
//            as literals, each timed by psql's \timing (every row fetched).
// Printed: the median (min-max) of each statement and of the pair, on the fresh
// session and on the second run, and the ratio program / psql. Both sides must
// list the same number of rows, or the bench fails (exit code 2).

#include "bench/BenchApp.h"
#include "bench/BenchDatabase.h"
#include "collect/CollectionRun.h"
#include "collect/ReportQueries.h"
#include "collect/StatementSettings.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/ZDataset.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <array>
#include <cstdio>
#include <vector>

namespace {

using bench::BenchDatabase;

// Sell-out and indirect on the fresh session, then both again.
enum Timing { SellOutFresh, IndirectFresh, SellOutSecond, IndirectSecond, TimingCount };

struct SideResult {
    std::array<double, TimingCount> ms{};
    qint64 sellOutRows = -1, indirectRows = -1;
};

class ProgramSide {
public:
    ProgramSide(const BenchDatabase& db, const Period& period)
    {
        conn_.setObjectName(QStringLiteral("ZConnection1"));
        conn_.setSettings(db.connectionSettings());
        sellOut_.setObjectName(QStringLiteral("ZQuery1"));
        indirect_.setObjectName(QStringLiteral("ZQuery2"));
        reports::setUpSellOut(sellOut_);
        reports::setUpIndirectSales(indirect_);
        for (TZQuery* q : {&sellOut_, &indirect_}) {
            q->setConnection(&conn_);
            q->BeforeOpen = [period](TDataSet& d) { reports::bindSalesPeriod(d, period); };
        }
    }

    SideResult run()
    {
        conn_.Disconnect(); // a new session for every round
        conn_.Connect();
        // As the collection run sends them (not timed): in a transaction with
        // the server's settings for them.
        const QStringList settings = collection::salesStatementSettings(conn_.serverVersion());
        if (!settings.isEmpty()) {
            conn_.StartTransaction();
            conn_.execute(settings.join(QStringLiteral("; ")));
        }
        SideResult r;
        r.ms[SellOutFresh] = timedOpen(sellOut_);
        r.ms[IndirectFresh] = timedOpen(indirect_);
        r.sellOutRows = sellOut_.RecordCount();
        r.indirectRows = indirect_.RecordCount();
        r.ms[SellOutSecond] = timedOpen(sellOut_);
        r.ms[IndirectSecond] = timedOpen(indirect_);
        if (conn_.InTransaction())
            conn_.Commit();
        return r;
    }

    // The four statements for psql, the values bound for the period.
    QString psqlScript()
    {
        QString bound[2];
        TZQuery* lists[2] = {&sellOut_, &indirect_};
        for (int i = 0; i < 2; ++i) {
            lists[i]->BeforeOpen(*lists[i]);
            bound[i] = bench::withLiterals(lists[i]->Params().positionalText(), lists[i]->Params().values());
        }
        return QStringLiteral("\\pset format unaligned\n\\pset tuples_only on\n\\timing on\n\\o /dev/null\n")
            + bound[0] + QStringLiteral(";\n\\echo @rows sell-out :ROW_COUNT\n") + bound[1]
            + QStringLiteral(";\n\\echo @rows indirect :ROW_COUNT\n") + bound[0] + QStringLiteral(";\n") + bound[1]
            + QStringLiteral(";\n");
    }

private:
    static double timedOpen(TZQuery& q)
    {
        q.Close();
        QElapsedTimer t;
        t.start();
        q.Open();
        return double(t.nsecsElapsed()) / 1e6;
    }

    TZConnection conn_;
    TZQuery sellOut_, indirect_;
};

SideResult runPsqlSide(const BenchDatabase& db, const QString& script)
{
    const bench::PsqlRun p = bench::runPsqlScript(db, script);
    if (!p.ok)
        throw Exception(QStringLiteral("psql failed: ") + QString::fromLocal8Bit(p.err));
    static const QRegularExpression time(QStringLiteral("^Time: ([0-9.]+) ms"));
    SideResult r;
    int timed = 0;
    for (const QString& line : QString::fromUtf8(p.out).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("@rows sell-out ")))
            r.sellOutRows = line.mid(15).toLongLong();
        else if (line.startsWith(QLatin1String("@rows indirect ")))
            r.indirectRows = line.mid(15).toLongLong();
        else if (const QRegularExpressionMatch m = time.match(line); m.hasMatch() && timed < TimingCount)
            r.ms[size_t(timed++)] = m.captured(1).toDouble();
    }
    if (timed != TimingCount)
        throw Exception(QStringLiteral("psql timed %1 statements, not %2").arg(timed).arg(int(TimingCount)));
    return r;
}

int runBench(int rounds)
{
    const BenchDatabase db = BenchDatabase::fromEnvironment();
    const Period period = bench::benchPeriod(QDate::currentDate().addMonths(-1));
    {
        TZConnection facts;
        facts.setSettings(db.connectionSettings());
        facts.Connect();
        bench::printDatabaseFacts(facts);
    }
    ProgramSide program(db, period);
    const QString script = program.psqlScript();
    std::printf("period %s\n", qPrintable(period.fileNamePart()));

    std::vector<SideResult> ours, theirs;
    bool same = true;
    for (int round = 0; round <= rounds; ++round) {
        const bool programFirst = round % 2 == 0;
        SideResult a, b;
        if (programFirst) {
            a = program.run();
            b = runPsqlSide(db, script);
        } else {
            b = runPsqlSide(db, script);
            a = program.run();
        }
        std::printf("%s (%s first): program %.3f + %.3f s, psql %.3f + %.3f s on the fresh session\n",
                    round == 0 ? "warm-up" : qPrintable(QStringLiteral("round %1").arg(round)),
                    programFirst ? "program" : "psql", a.ms[SellOutFresh] / 1000, a.ms[IndirectFresh] / 1000,
                    b.ms[SellOutFresh] / 1000, b.ms[IndirectFresh] / 1000);
        std::fflush(stdout);
        if (a.sellOutRows != b.sellOutRows || a.indirectRows != b.indirectRows) {
            std::printf("  rows differ: program %lld + %lld, psql %lld + %lld\n", a.sellOutRows, a.indirectRows,
                        b.sellOutRows, b.indirectRows);
            same = false;
        }
        if (round == 0)
            continue;
        ours.push_back(a);
        theirs.push_back(b);
    }

    std::printf("\n");
    bench::printComparisonHeader(rounds, "psql");
    const auto column = [](const std::vector<SideResult>& side, const std::vector<Timing>& parts) {
        std::vector<double> v;
        for (const SideResult& r : side) {
            double sum = 0;
            for (Timing t : parts)
                sum += r.ms[size_t(t)];
            v.push_back(sum);
        }
        return v;
    };
    const struct {
        const char* name;
        std::vector<Timing> parts;
    } rows[] = {
        {"sell-out, fresh session", {SellOutFresh}},   {"indirect, fresh session", {IndirectFresh}},
        {"both, fresh session", {SellOutFresh, IndirectFresh}},
        {"sell-out, second run", {SellOutSecond}},     {"indirect, second run", {IndirectSecond}},
        {"both, second run", {SellOutSecond, IndirectSecond}},
    };
    for (const auto& row : rows)
        bench::printComparisonRow(row.name, column(ours, row.parts), column(theirs, row.parts));
    std::printf("rows: sell-out %lld, indirect %lld\n", ours.back().sellOutRows, ours.back().indirectRows);
    if (!same) {
        std::printf("the two sides did not list the same rows\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmark(argc, argv, "sales_bench", [](const QStringList& arguments) {
        return runBench(arguments.isEmpty() ? 5 : std::max(1, arguments.front().toInt()));
    });
}
