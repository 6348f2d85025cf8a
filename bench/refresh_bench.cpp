// refresh_bench: how long the inventory list's refresh takes at 30,000 rows,
// compared with the bare statement it sends.
//
// Usage:  refresh_bench [repetitions] [rows]   (default 15 and 30000)
// Database: PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE (or
// QUELMAR_BENCH_*, see bench/BenchDatabase.h). Point it at a scratch or demo
// database: it creates _quelmar_inventory there when missing (from
// sql/quelmar_extension_tables.sql), and when the table holds fewer rows than
// asked it adds rows of its own up to that number for the time of the run
// (do_co 'refresh_bench'; removed again at the end, and at the start when a
// broken run left any). Rows already there are kept and measured with.
//
// Two filters, each one measured:
//   all   the empty filter text: every row with a code or name is listed;
//   half  a prefix taken from the data: candidate prefixes (the first 1 to 8
//         characters of sku, _nev and _sor2) are counted on the server with
//         the list's own statement, and the one that lists the share nearest
//         to a half is used.
// For both, the server's count of the statement's rows and the share of the
// table are printed. The bench fails (exit code 2) when the half filter lists
// less than 45 % or more than 55 % of the rows, or when any of the timed ways
// lists another number of rows than the server counted.
//
// Timings of the same statement text with the same filter value, taken in
// turn within each repetition:
//   refresh  ReopenKeepingRow of ZQuery4 (ordered by qty, descending): server
//            check, statement, rows turned into field values, locate;
//   grid     the same on a second list shown in a grid with the window's
//            columns and colour cues (offscreen), until the grid has painted;
//   execute  TZConnection::execute of the statement: the data layer's round
//            trip without the dataset (no server check, no field values);
//   libpq    PQexecParams on a connection of its own, the whole result
//            fetched, nothing converted;
//   psql     psql's own \timing of the same statement, prepared once and
//            executed with the same value.
// The target: a refresh at most 1.2 times libpq; printed with and without the
// grid.

#include "bench/BenchApp.h"
#include "bench/BenchDatabase.h"
#include "collect/ReportQueries.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "db/Errors.h"
#include "db/PqLibrary.h"
#include "db/ZDataset.h"
#include "review/InventoryCues.h"
#include "review/InventoryStatement.h"
#include "review/SortState.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::BenchDatabase;
using bench::Spread;

constexpr int kDefaultRows = 30000;
constexpr double kHalfLow = 0.45, kHalfHigh = 0.55;
const char* const kBenchMark = "refresh_bench"; // do_co of the rows the bench adds

// Adds rows up to `rows`; returns how many it added.
int prepareTable(TZConnection& c, int rows)
{
    if (c.execute(QStringLiteral("SELECT to_regclass('_quelmar_inventory') IS NULL")).text(0, 0) == QLatin1String("t")) {
        QFile script(QStringLiteral(QUELMAR_SOURCE_DIR "/sql/quelmar_extension_tables.sql"));
        if (!script.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("cannot read ") + script.fileName());
        c.execute(QString::fromUtf8(script.readAll()));
    }
    c.execute(QStringLiteral("DELETE FROM _quelmar_inventory WHERE do_co = $1"), {QString::fromLatin1(kBenchMark)});
    const int have = c.execute(QStringLiteral("SELECT count(*) FROM _quelmar_inventory")).text(0, 0).toInt();
    if (have >= rows)
        return 0;
    // Codes alternate between two series (QM-1B..., QM-2B...), so that on an
    // empty table a half filter exists; spread quantities and minimum stocks.
    c.execute(QStringLiteral(
                  "INSERT INTO _quelmar_inventory (do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date,"
                  " _min_keszlet, _qty, _nev, _sor2)"
                  " SELECT '7300048126', '1', $3, 'QM-' || (1 + g % 2) || 'B' || lpad(g::text, 6, '0'), '',"
                  " (g * 37) % 1000 - 50, 'pcs', '31/12/2023', g % 7, (g * 37) % 1000 - 50,"
                  " 'Bench item ' || g, 'S' || g"
                  " FROM generate_series($1::int, $2::int) g"),
              {have + 1, rows, QString::fromLatin1(kBenchMark)});
    c.execute(QStringLiteral("VACUUM ANALYZE _quelmar_inventory"));
    return rows - have;
}

void removeBenchRows(TZConnection& c)
{
    c.execute(QStringLiteral("DELETE FROM _quelmar_inventory WHERE do_co = $1"), {QString::fromLatin1(kBenchMark)});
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

// psql's \timing for the prepared statement; empty when psql fails.
std::vector<double> psqlTimings(const BenchDatabase& db, const QString& positionalSql, const QString& filter,
                                int repetitions)
{
    QString text = QStringLiteral("\\timing on\n\\o /dev/null\nPREPARE inventory_bench(text) AS\n")
        + positionalSql + QStringLiteral(";\n");
    const QString value = bench::withLiterals(QStringLiteral("$1"), {filter});
    for (int i = 0; i < repetitions + 1; ++i)
        text += QStringLiteral("EXECUTE inventory_bench(%1);\n").arg(value);
    const bench::PsqlRun p = bench::runPsqlScript(db, text);
    if (!p.ok) {
        std::fprintf(stderr, "psql failed: %s\n", p.err.constData());
        return {};
    }
    std::vector<double> ms;
    static const QRegularExpression time(QStringLiteral("^Time: ([0-9.]+) ms"), QRegularExpression::MultilineOption);
    auto it = time.globalMatch(QString::fromUtf8(p.out));
    while (it.hasNext())
        ms.push_back(it.next().captured(1).toDouble());
    // The first figure is the PREPARE, the second the warm-up run.
    if (ms.size() >= 2)
        ms.erase(ms.begin(), ms.begin() + 2);
    return ms;
}

// The list's statement counted on the server for a filter text.
qint64 serverCount(TZConnection& c, const QString& positionalSql, const QString& filter)
{
    return c.execute(QStringLiteral("SELECT count(*) FROM (") + positionalSql + QStringLiteral(") AS listed"), {filter})
        .text(0, 0)
        .toLongLong();
}

// The prefix whose list is nearest to half the table.
QString halfFilter(TZConnection& c, const QString& positionalSql, qint64 tableRows, qint64& listed)
{
    // Candidates: prefixes that begin one of the three columns of a fair share
    // of the rows (a first count; the statement's own count decides), without
    // LIKE's special characters.
    const PgResult candidates = c.execute(
        QStringLiteral("SELECT p FROM ("
                       "  SELECT left(upper(v), k) AS p, count(DISTINCT kod) AS n"
                       "  FROM _quelmar_inventory, unnest(ARRAY[sku, _nev, _sor2]) AS v, generate_series(1, 8) AS k"
                       "  WHERE v IS NOT NULL AND length(v) >= k GROUP BY 1) c"
                       " WHERE n BETWEEN $1::float8 * 0.2 AND $1::float8 * 0.8 AND p !~ '[%_\\\\]'"
                       " ORDER BY abs(n - $1::float8 * 0.5), p LIMIT 40"),
        {double(tableRows)});
    QString best;
    listed = -1;
    for (int i = 0; i < candidates.rows(); ++i) {
        const QString p = candidates.text(i, 0);
        const qint64 n = serverCount(c, positionalSql, p);
        if (listed < 0 || std::abs(double(n) - tableRows / 2.0) < std::abs(double(listed) - tableRows / 2.0)) {
            best = p;
            listed = n;
        }
    }
    return best;
}

// Counts the paints of the grid's rows, to show that the grid timing holds one.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct Outcome {
    double refreshOverLibpq = 0;
    bool rowsMatch = true;
};

// The three lists and connections are shared; one filter is measured.
struct Bench {
    BenchDatabase db;
    TZConnection& conn;
    TZQuery& list;     // the refresh alone
    TZQuery& gridList; // the refresh shown in a grid
    PaintCounter& gridPaints;
    RawConnection& raw;
    QString& filter;   // read by the lists' BeforeOpen
    int repetitions;

    Outcome measure(const char* name, const QString& value, qint64 tableRows)
    {
        filter = value;
        list.ReopenKeepingRow(); // warm-up; also leaves a row to come back to
        gridList.ReopenKeepingRow();
        QCoreApplication::processEvents();
        list.setRecNo(std::max(1, list.RecordCount() / 2));
        const qint64 kod = list.RecordCount() ? list.FieldByName(QStringLiteral("kod")).AsInteger() : -1;
        const QString positionalSql = list.Params().positionalText();
        const qint64 counted = serverCount(conn, positionalSql, value);
        const QByteArray sql = positionalSql.toUtf8(), bytes = value.toUtf8();
        int rawRows = raw.run(sql, bytes); // warm-up
        int executeRows = 0;

        std::vector<double> ours, inGrid, executeOnly, bare;
        const int paintsBefore = gridPaints.paints;
        auto timed = [](std::vector<double>& into, auto&& step) {
            QElapsedTimer t;
            t.start();
            step();
            into.push_back(double(t.nsecsElapsed()) / 1e6);
        };
        for (int i = 0; i < repetitions; ++i) {
            timed(ours, [&] { list.ReopenKeepingRow(); });
            timed(inGrid, [&] {
                gridList.ReopenKeepingRow();
                QCoreApplication::processEvents(); // the grid paints
            });
            timed(executeOnly, [&] { executeRows = conn.execute(positionalSql, {value}).rows(); });
            timed(bare, [&] { rawRows = raw.run(sql, bytes); });
        }
        if (kod >= 0 && list.FieldByName(QStringLiteral("kod")).AsInteger() != kod)
            throw Exception(QStringLiteral("the refresh lost the current row"));
        const std::vector<double> viaPsql = psqlTimings(db, positionalSql, value, repetitions);

        std::printf("\nfilter %s: \"%s\", the server counts %lld of %lld rows (%.1f %%)\n", name,
                    value.toUtf8().constData(), counted, tableRows, tableRows ? 100.0 * counted / tableRows : 0.0);
        std::printf("  listed: refresh %d, grid %d, execute %d, libpq %d; the grid painted %d times in %d refreshes\n",
                    list.RecordCount(), gridList.RecordCount(), executeRows, rawRows, gridPaints.paints - paintsBefore,
                    repetitions);
        auto line = [](const char* what, const std::vector<double>& v) {
            if (v.empty()) {
                std::printf("  %-8s not run\n", what);
                return;
            }
            const Spread s = bench::spread(v);
            std::printf("  %-8s median %8.2f ms   min %8.2f ms   max %8.2f ms\n", what, s.median, s.min, s.max);
        };
        line("refresh", ours);
        line("grid", inGrid);
        line("execute", executeOnly);
        line("libpq", bare);
        line("psql", viaPsql);
        const double b = bench::spread(bare).median;
        const double ratio = bench::spread(ours).median / b, gridRatio = bench::spread(inGrid).median / b;
        std::printf("  refresh / libpq:          %.2f (target at most 1.20)%s\n", ratio, ratio <= 1.2 ? "" : "  OVER TARGET");
        std::printf("  refresh in grid / libpq:  %.2f\n", gridRatio);
        std::printf("  refresh / execute:        %.2f (the data layer's round trip on the same session)\n",
                    bench::spread(ours).median / bench::spread(executeOnly).median);
        if (!viaPsql.empty())
            std::printf("  refresh / psql:           %.2f\n", bench::spread(ours).median / bench::spread(viaPsql).median);

        Outcome o;
        o.refreshOverLibpq = ratio;
        for (qint64 n : {qint64(list.RecordCount()), qint64(gridList.RecordCount()), qint64(executeRows), qint64(rawRows)})
            if (n != counted)
                o.rowsMatch = false;
        if (!o.rowsMatch)
            std::printf("  THE TIMED WAYS LISTED ANOTHER NUMBER OF ROWS THAN THE SERVER COUNTED\n");
        return o;
    }
};

int run(int repetitions, int rows)
{
    const BenchDatabase db = BenchDatabase::fromEnvironment();
    const ConnectionSettings settings = db.connectionSettings();
    TZConnection conn;
    conn.setObjectName(QStringLiteral("ZConnection1"));
    conn.setSettings(settings);
    conn.Connect();
    const int added = prepareTable(conn, rows);
    struct Cleanup {
        TZConnection& c;
        int added;
        ~Cleanup()
        {
            if (added == 0)
                return;
            try {
                removeBenchRows(c);
            } catch (const Exception& e) {
                std::fprintf(stderr, "refresh_bench: the added rows stay: %s\n", e.message().toUtf8().constData());
            }
        }
    } cleanup{conn, added};
    const qint64 tableRows = conn.execute(QStringLiteral("SELECT count(*) FROM _quelmar_inventory")).text(0, 0).toLongLong();

    InventorySort sort;
    sort.FSortField = QStringLiteral("qty");
    sort.FSortMarker = smDown;
    QString filter;
    TZQuery list, gridList;
    for (TZQuery* q : {&list, &gridList}) {
        q->setObjectName(QStringLiteral("ZQuery4"));
        q->setConnection(&conn);
        inventory::setUpList(*q);
        q->BeforeOpen = [&](TDataSet& d) { rewriteInventoryStatement(d, filter, sort.FSortField, sort.FSortMarker); };
    }

    TDataSource source;
    source.setDataSet(&gridList);
    TDBGrid grid;
    grid.setDataSource(&source);
    grid.setColumnsFollowDataSet(true);
    grid.setClearDataFontStyle(true);
    grid.drawDataCell = [&](TDBGrid&, QPainter&, const QRect&, TField*, CellState s, CellStyle& st) {
        const InventoryCue cue = inventoryCue(gridList, s.row, s.selected || s.focused);
        st.clearFontStyle();
        st.strikeOut = cue.strikeOut;
        st.bold = cue.bold;
        st.background = cue.background;
    };
    PaintCounter paints;
    grid.viewport()->installEventFilter(&paints);
    grid.resize(1100, 520);
    grid.show();
    QCoreApplication::processEvents();

    RawConnection raw(loadPqLibrary(settings.libraryLocation), settings);
    Bench b{db, conn, list, gridList, paints, raw, filter, repetitions};

    std::printf("table rows %lld (%d added by the bench for the run), repetitions %d, order qty descending\n",
                tableRows, added, repetitions);
    if (tableRows != rows)
        std::printf("the table holds %lld rows, not the %d asked: the figures are for %lld rows\n", tableRows, rows,
                    tableRows);

    rewriteInventoryStatement(list, QString(), sort.FSortField, sort.FSortMarker);
    const QString positionalSql = list.Params().positionalText();
    qint64 halfListed = 0;
    const QString half = halfFilter(conn, positionalSql, tableRows, halfListed);

    const Outcome all = b.measure("all", QString(), tableRows);
    bool ok = all.rowsMatch;
    const double share = tableRows ? double(halfListed) / double(tableRows) : 0;
    if (half.isEmpty()) {
        std::printf("\nNO HALF FILTER: no prefix begins the codes or names of 20-80 %% of the rows\n");
        return 2;
    }
    if (share < kHalfLow || share > kHalfHigh) {
        std::printf("\nNO HALF FILTER: the nearest prefix \"%s\" lists %lld of %lld rows (%.1f %%), not 45-55 %%\n",
                    half.toUtf8().constData(), halfListed, tableRows, 100.0 * share);
        return 2;
    }
    const Outcome h = b.measure("half", half, tableRows);
    ok = ok && h.rowsMatch;
    return ok ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmark(argc, argv, "refresh_bench", [](const QStringList& arguments) {
        const int repetitions = arguments.size() > 0 ? std::max(1, arguments[0].toInt()) : 15;
        const int rows = arguments.size() > 1 ? std::max(1, arguments[1].toInt()) : kDefaultRows;
        return run(repetitions, rows);
    });
}
