// refresh_bench: how long the inventory refresh takes compared with the bare
// statement it sends.
//
// Usage:  refresh_bench [repetitions]          (default 15)
// The database comes from PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE.
// Point it at a scratch database: it creates _quelmar_inventory there when
// missing (from sql/quelmar_extension_tables.sql) and tops the table up to
// 20,000 rows; existing rows are kept.
//
// Three timings of the same statement text with the same filter value:
//   refresh  refreshKeepingRow on ZQuery4 (filter "QM-1", qty descending):
//            server check, statement, rows turned into field values, locate;
//   execute  TZConnection::execute of the statement: the data layer's round
//            trip without the dataset (no server check, no field values);
//   libpq    PQexecParams on a connection of its own, the whole result
//            fetched, nothing converted;
//   psql     psql's own \timing of the same statement, prepared once and
//            executed with the same value.
// The target: refresh at most 1.5 times libpq.

#include "collect/ReportQueries.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/PqLibrary.h"
#include "db/ZDataset.h"
#include "review/InventoryRefresh.h"
#include "review/InventoryStatement.h"
#include "review/SortState.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 20000;
const QString kFilter = QStringLiteral("QM-1");

struct Stats {
    double median = 0, min = 0;
};

Stats stats(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return {};
    return {ms[ms.size() / 2], ms.front()};
}

ConnectionSettings settingsFromEnvironment()
{
    ConnectionSettings s;
    s.protocol = QStringLiteral("postgresql-8");
    s.hostName = qEnvironmentVariable("PGHOST");
    s.port = qEnvironmentVariableIntValue("PGPORT");
    s.user = qEnvironmentVariable("PGUSER");
    s.password = qEnvironmentVariable("PGPASSWORD");
    s.database = qEnvironmentVariable("PGDATABASE");
    return s;
}

void prepareTable(TZConnection& c)
{
    if (c.execute(QStringLiteral("SELECT to_regclass('_quelmar_inventory') IS NULL")).text(0, 0) == QLatin1String("t")) {
        QFile script(QStringLiteral(QUELMAR_SOURCE_DIR "/sql/quelmar_extension_tables.sql"));
        if (!script.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("cannot read ") + script.fileName());
        c.execute(QString::fromUtf8(script.readAll()));
    }
    const int have = c.execute(QStringLiteral("SELECT count(*) FROM _quelmar_inventory")).text(0, 0).toInt();
    if (have >= kRows)
        return;
    // Codes QM-00001.. with spread quantities; "QM-1" keeps about half of them.
    c.execute(QStringLiteral(
                  "INSERT INTO _quelmar_inventory (do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date,"
                  " _min_keszlet, _qty, _nev, _sor2)"
                  " SELECT '7300048126', '1', 'Hungary', 'QM-' || lpad(g::text, 5, '0'), '',"
                  " (g * 37) % 1000 - 50, 'pcs', '31/12/2023', g % 7, (g * 37) % 1000 - 50,"
                  " 'Bench item ' || g, 'S' || g"
                  " FROM generate_series($1::int, $2::int) g"),
              {have + 1, kRows});
}

// The same statement through libpq alone.
class RawConnection {
public:
    RawConnection(const PqApi& api, const ConnectionSettings& s) : api_(api)
    {
        const QByteArray host = s.hostName.toUtf8(), port = QByteArray::number(s.port),
                         db = s.database.toUtf8(), user = s.user.toUtf8(), pw = s.password.toUtf8();
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                                pw.constData(), nullptr};
        conn_ = api_.connectdbParams(keys, values, 0);
        if (!conn_ || api_.status(conn_) != CONNECTION_OK)
            throw Exception(QStringLiteral("libpq: ") + QString::fromUtf8(api_.errorMessage(conn_)));
    }
    ~RawConnection()
    {
        if (conn_)
            api_.finish(conn_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    int run(const QByteArray& sql, const QByteArray& value) const
    {
        const char* values[] = {value.constData()};
        PgResult r(&api_, api_.execParams(conn_, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0));
        if (!r || api_.resultStatus(r.get()) != PGRES_TUPLES_OK)
            throw Exception(QStringLiteral("libpq: ") + QString::fromUtf8(api_.errorMessage(conn_)));
        return r.rows();
    }

private:
    const PqApi& api_;
    PGconn* conn_ = nullptr;
};

// psql's \timing for the prepared statement; empty when psql is not at hand.
std::vector<double> psqlTimings(const QString& positionalSql, int repetitions)
{
    const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty())
        return {};
    QTemporaryFile script;
    if (!script.open())
        return {};
    QString text = QStringLiteral("\\timing on\n\\o /dev/null\nPREPARE inventory_bench(text) AS\n")
        + positionalSql + QStringLiteral(";\n");
    QString literal = kFilter;
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    for (int i = 0; i < repetitions + 1; ++i)
        text += QStringLiteral("EXECUTE inventory_bench('%1');\n").arg(literal);
    script.write(text.toUtf8());
    script.flush();

    QProcess p;
    p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                   QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), script.fileName()});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "psql failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    std::vector<double> ms;
    static const QRegularExpression time(QStringLiteral("^Time: ([0-9.]+) ms"), QRegularExpression::MultilineOption);
    auto it = time.globalMatch(QString::fromUtf8(p.readAllStandardOutput()));
    while (it.hasNext())
        ms.push_back(it.next().captured(1).toDouble());
    // The first figure is the PREPARE, the second the warm-up run.
    if (ms.size() >= 2)
        ms.erase(ms.begin(), ms.begin() + 2);
    return ms;
}

int run(int repetitions)
{
    const ConnectionSettings settings = settingsFromEnvironment();
    TZConnection conn;
    conn.setObjectName(QStringLiteral("ZConnection1"));
    conn.setSettings(settings);
    conn.Connect();
    prepareTable(conn);

    InventorySort sort;
    sort.FSortField = QStringLiteral("qty");
    sort.FSortMarker = smDown;
    TZQuery q;
    q.setObjectName(QStringLiteral("ZQuery4"));
    q.setConnection(&conn);
    inventory::setUpList(q);
    q.BeforeOpen = [&](TDataSet& d) { rewriteInventoryStatement(d, kFilter, sort.FSortField, sort.FSortMarker); };

    refreshKeepingRow(q); // warm-up; also leaves a row to come back to
    q.setRecNo(q.RecordCount() / 2);
    const qint64 kod = q.FieldByName(QStringLiteral("kod")).AsInteger();
    const QString positionalSql = q.Params().positionalText();

    RawConnection raw(loadPqLibrary(settings.libraryLocation), settings);
    const QByteArray sql = positionalSql.toUtf8(), value = kFilter.toUtf8();
    int rawRows = raw.run(sql, value); // warm-up

    // The three run in turn within each repetition, so that whatever else the
    // machine does weighs on all of them alike.
    std::vector<double> ours, executeOnly, bare;
    auto timed = [](std::vector<double>& into, auto&& step) {
        QElapsedTimer t;
        t.start();
        step();
        into.push_back(double(t.nsecsElapsed()) / 1e6);
    };
    for (int i = 0; i < repetitions; ++i) {
        timed(ours, [&] { refreshKeepingRow(q); });
        timed(executeOnly, [&] { conn.execute(positionalSql, {kFilter}); });
        timed(bare, [&] { rawRows = raw.run(sql, value); });
    }
    if (q.FieldByName(QStringLiteral("kod")).AsInteger() != kod)
        throw Exception(QStringLiteral("the refresh lost the current row"));
    const std::vector<double> viaPsql = psqlTimings(positionalSql, repetitions);

    const Stats o = stats(ours), e = stats(executeOnly), b = stats(bare), s = stats(viaPsql);
    std::printf("table rows %s, listed %d (libpq %d), repetitions %d\n",
                conn.execute(QStringLiteral("SELECT count(*) FROM _quelmar_inventory")).text(0, 0).toUtf8().constData(),
                q.RecordCount(), rawRows, repetitions);
    std::printf("%-8s median %8.2f ms   min %8.2f ms\n", "refresh", o.median, o.min);
    std::printf("%-8s median %8.2f ms   min %8.2f ms\n", "execute", e.median, e.min);
    std::printf("%-8s median %8.2f ms   min %8.2f ms\n", "libpq", b.median, b.min);
    if (viaPsql.empty())
        std::printf("%-8s not run\n", "psql");
    else
        std::printf("%-8s median %8.2f ms   min %8.2f ms\n", "psql", s.median, s.min);
    const double ratio = o.median / b.median;
    std::printf("refresh / libpq: %.2f (target at most 1.50)%s\n", ratio, ratio <= 1.5 ? "" : "  OVER TARGET");
    if (!viaPsql.empty())
        std::printf("refresh / psql:  %.2f\n", o.median / s.median);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen: the query's reconnect cycle may set a wait cursor.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    try {
        return run(repetitions);
    } catch (const Exception& e) {
        std::fprintf(stderr, "refresh_bench: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
