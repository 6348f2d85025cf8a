// export_bench: how fast the sell-out report file is written.
//
// Creates a table of 100,000 sell-out-like rows in the given database, opens a
// dataset on them, and times writeReportFile for them; then times psql writing
// the same statement's rows to a file (\copy ... TO, separator ";") on the same
// server. Prints both times and their ratio; the table is dropped at the end.
//
// Connection: QUELMAR_BENCH_HOST, _PORT, _USER, _PASSWORD, _DATABASE; each one
// not set is taken from PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE. The
// user needs the right to create a table there. psql must be on the PATH (or
// named by QUELMAR_BENCH_PSQL).
//
//   export_bench [rows]        rows: 100000 unless given

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/ZDataset.h"
#include "export/ReportFiles.h"
#include "export/ReportWriter.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char* const kTable = "_quelmar_bench_sellout";
constexpr int kRepeats = 3;

QString setting(const char* name)
{
    const QString own = qEnvironmentVariable((QByteArray("QUELMAR_BENCH_") + name).constData());
    return own.isEmpty() ? qEnvironmentVariable((QByteArray("PG") + name).constData()) : own;
}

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

double runPsql(const QString& outFile)
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), setting("PASSWORD"));
    psql.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
    const auto add = [&](const char* option, const QString& value) {
        if (!value.isEmpty())
            args << QLatin1String(option) << value;
    };
    add("-h", setting("HOST"));
    add("-p", setting("PORT"));
    add("-U", setting("USER"));
    add("-d", setting("DATABASE"));
    args << QStringLiteral("-c")
         << QStringLiteral("\\copy (%1) TO '%2' WITH (FORMAT text, DELIMITER ';', ENCODING 'WIN1250')")
                .arg(statement(), outFile);
    const QString program = qEnvironmentVariable("QUELMAR_BENCH_PSQL", QStringLiteral("psql"));

    QElapsedTimer t;
    t.start();
    psql.start(program, args);
    if (!psql.waitForFinished(-1) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        std::fprintf(stderr, "psql failed: %s%s\n", qPrintable(psql.errorString()),
                     psql.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;

    ConnectionSettings s;
    s.protocol = QStringLiteral("postgresql-8");
    s.hostName = setting("HOST");
    s.port = setting("PORT").toInt();
    s.user = setting("USER");
    s.password = setting("PASSWORD");
    s.database = setting("DATABASE");

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    platform::ScopedRegionalSettings hungarian(u',', u':');

    TZConnection conn;
    conn.setObjectName(QStringLiteral("ZConnection1"));
    conn.setSettings(s);
    try {
        conn.Connect();
        conn.execute(createTable(rows));

        TZQuery q;
        q.setObjectName(QStringLiteral("ZQuery1"));
        q.setConnection(&conn);
        q.setPingServerBeforeOpen(false);
        q.setSQL(statement());
        QElapsedTimer t;
        t.start();
        q.Open();
        const double openMs = double(t.nsecsElapsed()) / 1e6;

        const QString ours = dir.filePath(QStringLiteral("ours.csv"));
        const QString theirs = dir.filePath(QStringLiteral("psql.csv"));
        double writeMs = 1e300, psqlMs = 1e300;
        for (int i = 0; i < kRepeats; ++i) {
            t.restart();
            writeReportFile(ours, sellOutReport(), q);
            writeMs = std::min(writeMs, double(t.nsecsElapsed()) / 1e6);
            const double p = runPsql(theirs);
            if (p < 0)
                return 1;
            psqlMs = std::min(psqlMs, p);
        }
        conn.execute(QStringLiteral("DROP TABLE %1").arg(QLatin1String(kTable)));

        std::printf("rows                          %d\n", q.RecordCount());
        std::printf("dataset open (query + load)   %9.1f ms\n", openMs);
        std::printf("writeReportFile               %9.1f ms  (%lld bytes; best of %d)\n", writeMs,
                    QFileInfo(ours).size(), kRepeats);
        std::printf("psql \\copy to file            %9.1f ms  (%lld bytes; best of %d, process start included)\n",
                    psqlMs, QFileInfo(theirs).size(), kRepeats);
        std::printf("ratio writeReportFile / psql  %9.2f\n", writeMs / psqlMs);
        std::printf("ratio (open + write) / psql   %9.2f\n", (openMs + writeMs) / psqlMs);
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
