// export_bench: how fast the sell-out report file is written.
//
// Creates a table of 100,000 sell-out-like rows in the given database, then in
// each repetition opens a list on them (the SELECT and loading the rows into
// the dataset), writes the report file with writeReportFile, and lets psql
// write the same statement's rows to a file (\copy ... TO, separator ";") on
// the same server. Prints the open, the write and psql (median, minimum,
// maximum) and two ratios: the write alone against psql, and the open and the
// write together against psql (psql's figure always holds its query, its
// process start and its connection). The table is dropped at the end.
//
// Database: PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE (or
// QUELMAR_BENCH_*, see bench/BenchDatabase.h); the user needs the right to
// create a table there. psql must be on the PATH (or named by
// QUELMAR_BENCH_PSQL).
//
//   export_bench [rows] [repetitions]   rows: 100000, repetitions: 5 unless given

#include "bench/BenchDatabase.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/ZDataset.h"
#include "export/ReportFiles.h"
#include "export/ReportWriter.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const kTable = "_quelmar_bench_sellout";

// The sell-out statement's columns over the bench table, in the report's order.
QString statement()
{
    return QStringLiteral("SELECT do_id, dopos_id, do_co, docust_post, docust_type, inv_date, inv_no,"
                          " inv_line_pos, sku, ean, qty, uom, \"e-com\" FROM %1 ORDER BY inv_no, sku")
        .arg(QLatin1String(kTable));
}

QString createTable(int rows)
{
    return QStringLiteral(
               "DROP TABLE IF EXISTS %1;"
               "CREATE UNLOGGED TABLE %1 AS SELECT"
               " '7300048126'::varchar(255) AS do_id, '1'::varchar(255) AS dopos_id,"
               " 'Hungary'::varchar(255) AS do_co, (1 + g % 9)::text::varchar(1) AS docust_post,"
               " (ARRAY['A1','B2','C3'])[1 + g % 3]::varchar(2) AS docust_type,"
               " to_char(date '2025-03-01' + g % 31, 'DD/MM/YYYY')::varchar(10) AS inv_date,"
               " ('SZ-' || lpad((g / 4)::text, 7, '0'))::varchar(30) AS inv_no,"
               " ''::varchar(255) AS inv_line_pos,"
               " (CASE WHEN g % 5 = 0 THEN 'Cikk-ő-' ELSE 'ABC-' END || (g % 5000))::varchar(100) AS sku,"
               " ''::varchar(255) AS ean, ((g % 97) / 4.0)::float8 AS qty,"
               " 'pcs'::varchar(255) AS uom, 'N'::varchar(255) AS \"e-com\""
               " FROM generate_series(1, %2) AS g;"
               "ANALYZE %1;")
        .arg(QLatin1String(kTable))
        .arg(rows);
}

double runPsql(const bench::BenchDatabase& db, const QString& outFile)
{
    const bench::PsqlRun p = bench::runPsql(
        db, {QStringLiteral("-c"),
             QStringLiteral("\\copy (%1) TO '%2' WITH (FORMAT text, DELIMITER ';', ENCODING 'WIN1250')")
                 .arg(statement(), outFile)});
    if (!p.ok) {
        std::fprintf(stderr, "psql failed: %s\n", p.err.constData());
        return -1;
    }
    return p.wallMs;
}

void printSpread(const char* what, const bench::Spread& s, const char* note)
{
    std::printf("%-30s median %9.1f ms   min %9.1f ms   max %9.1f ms%s\n", what, s.median, s.min, s.max, note);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const int repeats = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    platform::ScopedRegionalSettings hungarian(u',', u':');

    TZConnection conn;
    conn.setObjectName(QStringLiteral("ZConnection1"));
    try {
        const bench::BenchDatabase db = bench::BenchDatabase::fromEnvironment();
        conn.setSettings(db.connectionSettings());
        conn.Connect();
        conn.execute(createTable(rows));

        TZQuery q;
        q.setObjectName(QStringLiteral("ZQuery1"));
        q.setConnection(&conn);
        q.setPingServerBeforeOpen(false);
        q.setSQL(statement());

        const QString ours = dir.filePath(QStringLiteral("ours.csv"));
        const QString theirs = dir.filePath(QStringLiteral("psql.csv"));
        std::vector<double> openMs, writeMs, bothMs, psqlMs;
        QElapsedTimer t;
        for (int i = 0; i < repeats; ++i) {
            q.Close();
            t.start();
            q.Open();
            openMs.push_back(double(t.nsecsElapsed()) / 1e6);
            t.start();
            writeReportFile(ours, sellOutReport(), q);
            writeMs.push_back(double(t.nsecsElapsed()) / 1e6);
            bothMs.push_back(openMs.back() + writeMs.back());
            const double p = runPsql(db, theirs);
            if (p < 0)
                return 1;
            psqlMs.push_back(p);
        }
        conn.execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(kTable)));

        const bench::Spread open = bench::spread(openMs), write = bench::spread(writeMs),
                            both = bench::spread(bothMs), viaPsql = bench::spread(psqlMs);
        std::printf("rows %d, repetitions %d; files %lld bytes (writeReportFile), %lld bytes (psql)\n", q.RecordCount(),
                    repeats, QFileInfo(ours).size(), QFileInfo(theirs).size());
        printSpread("open (query + load)", open, "");
        printSpread("writeReportFile", write, "");
        printSpread("open + writeReportFile", both, "");
        printSpread("psql \\copy to file", viaPsql, "  (process start and connection included)");
        std::printf("ratio writeReportFile / psql            %6.2f   (the list's open left out)\n",
                    write.median / viaPsql.median);
        std::printf("ratio (open + writeReportFile) / psql   %6.2f   (the list's open included)\n",
                    both.median / viaPsql.median);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(e.className()), qPrintable(e.message()));
        try {
            conn.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(kTable)));
        } catch (const Exception&) {
        }
        return 1;
    }
    return 0;
}
