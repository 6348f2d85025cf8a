/*
 * Helpers for benchmarks run against a PostgreSQL database. Connection values come from
 * QUELMAR_BENCH_* or PG* variables. psql runs in a child process and is timed, and withLiterals
 * inlines positional parameters so that a statement can be handed to psql. spread and the print
 * functions report timings as a median and a range. Memory figures come from /proc/self. The
 * connection-based functions print the data's size, the server's settings and the indexes present,
 * fingerprint the working table _quelmar_inventory, or build the statement that fills it.
 */
#include "bench/BenchDatabase.h"

#include "db/Errors.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <charconv>
#include <utility>
#include <cstdio>

namespace bench {

namespace {

// The program's own variable wins; when it is empty, the PG variable with the same suffix is read.
// HOST reads QUELMAR_BENCH_HOST, then PGHOST.
QString setting(const char* name)
{
    const QString own = qEnvironmentVariable((QByteArray("QUELMAR_BENCH_") + name).constData());
    return own.isEmpty() ? qEnvironmentVariable((QByteArray("PG") + name).constData()) : own;
}

// A line "Name:   123 kB" of /proc/self/status.
long statusKiB(const char* name)
{
    // Returns the first number after the name, or -1 when the file cannot be read or has no such
    // line. "VmHWM:   123 kB" gives 123.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
            return parts.isEmpty() ? -1 : parts.front().toLong();
        }
    }
    return -1;
}

QString quoted(const QString& text)
{
    QString t = text;
    // Single quotes are doubled, as SQL writes them inside a literal: it's becomes 'it''s'.
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString literal(const QVariant& v)
{
    // Both invalid and null variants become NULL.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::QDate:
        return quoted(v.toDate().toString(Qt::ISODate)) + QStringLiteral("::date");
    case QMetaType::Int:
    case QMetaType::Short:
        // Each value carries a cast, so the server sees a typed value rather than untyped text.
        return QStringLiteral("(%1)::integer").arg(v.toInt());
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
        return QStringLiteral("(%1)::bigint").arg(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        char buf[64];
        // std::to_chars writes the shortest text that reads back to the same double, so the value
        // is passed exactly. The text is quoted and then cast to float8.
        const auto res = std::to_chars(buf, buf + sizeof buf, v.toDouble());
        return quoted(QString::fromLatin1(buf, int(res.ptr - buf))) + QStringLiteral("::float8");
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return quoted(v.toString()); // untyped, as the data layer sends a text
    }
}

} // namespace

BenchDatabase BenchDatabase::fromEnvironment()
{
    BenchDatabase db{setting("HOST"), setting("PORT"), setting("USER"), setting("PASSWORD"), setting("DATABASE")};
    // Only the database name is required. An empty host, port or user is later left out of psql's
    // arguments.
    if (db.database.isEmpty())
        throw Exception(QStringLiteral(
            "name the database: PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE (or QUELMAR_BENCH_HOST ...)"));
    return db;
}

ConnectionSettings BenchDatabase::connectionSettings() const
{
    ConnectionSettings s;
    s.protocol = QStringLiteral("postgresql-8");
    s.hostName = host;
    // An empty or non-numeric port gives 0.
    s.port = port.toInt();
    s.user = user;
    s.password = password;
    s.database = database;
    return s;
}

QString psqlProgram()
{
    return qEnvironmentVariable("QUELMAR_BENCH_PSQL", QStringLiteral("psql"));
}

PsqlRun runPsql(const BenchDatabase& db, const QStringList& extraArguments)
{
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes to the child alone, through its environment, since it is not given as an
    // argument.
    env.insert(QStringLiteral("PGPASSWORD"), db.password);
    psql.setProcessEnvironment(env);
    // -X skips the user's psqlrc and -q quiets command notices. ON_ERROR_STOP makes the first
    // failing statement end psql with a nonzero exit code.
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
    const auto add = [&](const char* option, const QString& value) {
        if (!value.isEmpty())
            args << QLatin1String(option) << value;
    };
    add("-h", db.host);
    add("-p", db.port);
    add("-U", db.user);
    add("-d", db.database);
    args << extraArguments;

    PsqlRun run;
    QElapsedTimer t;
    t.start();
    psql.start(psqlProgram(), args);
    // Waits with no time limit. wallMs includes psql's own start-up as well as the statements.
    const bool finished = psql.waitForFinished(-1);
    run.wallMs = double(t.nsecsElapsed()) / 1e6;
    run.out = psql.readAllStandardOutput();
    run.err = psql.readAllStandardError();
    // A failed start, a crash or a nonzero exit leaves ok false. When psql wrote nothing to
    // stderr, QProcess's error text is stored in err instead.
    if (!finished || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        if (run.err.isEmpty())
            run.err = psql.errorString().toLocal8Bit();
        return run;
    }
    run.ok = true;
    return run;
}

PsqlRun runPsqlScript(const BenchDatabase& db, const QString& script)
{
    // The temporary file is deleted when this function returns, which is after psql has finished.
    // flush puts the text on disk before psql reads it.
    QTemporaryFile file;
    if (!file.open())
        throw Exception(QStringLiteral("cannot write a temporary psql script"));
    file.write(script.toUtf8());
    file.flush();
    return runPsql(db, {QStringLiteral("-f"), file.fileName()});
}

QString withLiterals(const QString& positionalSql, const QList<QVariant>& values)
{
    static const QRegularExpression placeholder(QStringLiteral("\\$([0-9]+)"));
    QString out;
    qsizetype from = 0;
    auto it = placeholder.globalMatch(positionalSql);
    // Each $n is replaced by the literal of values[n-1]. "WHERE a = $2" with values {1, "x"} gives
    // "WHERE a = 'x'". $0, or a number beyond the values, raises.
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int n = m.captured(1).toInt();
        if (n < 1 || n > values.size())
            throw Exception(QStringLiteral("no value for $%1").arg(n));
        out += positionalSql.mid(from, m.capturedStart() - from);
        out += literal(values.at(n - 1));
        from = m.capturedEnd();
    }
    out += positionalSql.mid(from);
    return out;
}

Spread spread(std::vector<double> values)
{
    Spread s;
    s.count = int(values.size());
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // With an even count the median is the mean of the two middle values: {3,1,4,2} sorts to
    // {1,2,3,4}, giving median 2.5, min 1 and max 4. An empty input keeps the defaults, with count
    // 0.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

void printComparisonHeader(int rounds, const char* reference)
{
    std::printf("seconds: median (min-max) of %d rounds\n", rounds);
    std::printf("  %-26s %26s   %26s   %s\n", "step", "program", reference, "ratio");
}

void printComparisonRow(const char* step, const std::vector<double>& programMs, const std::vector<double>& referenceMs)
{
    const auto seconds = [](double ms) { return QString::number(ms / 1000, 'f', 3); };
    const auto cell = [&](const std::vector<double>& v) {
        // An empty side prints a dash right-aligned in 26 columns, the width of a filled cell: 8 +
        // 2 + 7 + 1 + 7 + 1.
        if (v.empty())
            return QStringLiteral("%1").arg(QStringLiteral("-"), 26);
        const Spread s = spread(v);
        return QStringLiteral("%1 (%2-%3)").arg(seconds(s.median), 8).arg(seconds(s.min), 7).arg(seconds(s.max), 7);
    };
    // The ratio is the program's median over the reference median. It stays a dash when either
    // side has no rounds or the reference median is 0. 1500 ms against 1000 ms prints 1.50.
    QString ratio = QStringLiteral("    -");
    if (!programMs.empty() && !referenceMs.empty() && spread(referenceMs).median > 0)
        ratio = QString::number(spread(programMs).median / spread(referenceMs).median, 'f', 2);
    std::printf("  %-26s %s   %s   %s\n", step, qPrintable(cell(programMs)), qPrintable(cell(referenceMs)),
                qPrintable(ratio));
}

// VmHWM is the process's peak resident size and VmRSS its current one, both read in kB.
long peakResidentKiB() { return statusKiB("VmHWM"); }

long residentKiB() { return statusKiB("VmRSS"); }

bool resetPeakResident()
{
    // Returns false when the file cannot be opened or the single byte is not written, for example
    // on a system without this file.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write("5") == 1;
}

void quietOffscreenRaise()
{
    // Replaces Qt's handler. Only the offscreen plugin's raise() warning is dropped; every other
    // message goes to stderr in Qt's configured format.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message == QLatin1String("This plugin does not support raise()"))
            return;
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
}

Period benchPeriod(const QDate& fallback)
{
    const QString text = qEnvironmentVariable("QUELMAR_BENCH_PERIOD");
    // "-01" is appended to the variable's YYYY-MM before parsing, so a month such as 13, or a bare
    // year, gives an invalid date and raises.
    const QDate d = text.isEmpty() ? fallback
                                   : QDate::fromString(text + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw Exception(QStringLiteral("QUELMAR_BENCH_PERIOD must be YYYY-MM"));
    return Period{d.year(), d.month()};
}

QString workingTableFingerprint(TZConnection& c)
{
    // Each row is joined with '|', the rows are ordered by sku, _sor2 and _nev and joined with
    // newlines, and the result is hashed with md5. Two tables with the same rows therefore give
    // the same text. coalesce keeps an empty table from giving a null hash.
    const PgResult r = c.execute(QStringLiteral(
        "SELECT count(*), md5(coalesce(string_agg(concat_ws('|', do_id, dopos_id, do_co, sku, ean, qty, uom,"
        " rep_date, _min_keszlet, _qty, _nev, _sor2), E'\\n' ORDER BY sku, _sor2, _nev), ''))"
        " FROM _quelmar_inventory"));
    return r.text(0, 0) + QStringLiteral(" rows, md5 ") + r.text(0, 1);
}

void printDatabaseFacts(TZConnection& c)
{
    // Counts the tables the statements read, with the rows where fajta1 = 18 printed as the
    // reported items. It also gives the movement months' count and range, the database size and
    // the types of the two movement columns.
    const PgResult size = c.execute(QStringLiteral(
        "SELECT current_database(), (SELECT count(*) FROM tetel), (SELECT count(*) FROM tetel WHERE fajta1 = 18),"
        " (SELECT count(*) FROM raktar_mozgas_fej), (SELECT count(*) FROM raktar_mozgas),"
        " (SELECT count(DISTINCT date_trunc('month', datum)) FROM raktar_mozgas_fej),"
        " (SELECT to_char(min(datum), 'YYYY-MM') FROM raktar_mozgas_fej),"
        " (SELECT to_char(max(datum), 'YYYY-MM') FROM raktar_mozgas_fej),"
        " pg_size_pretty(pg_database_size(current_database())),"
        " (SELECT string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' ORDER BY attname)"
        "    FROM pg_attribute WHERE attrelid = 'raktar_mozgas'::regclass"
        "    AND attname IN ('mennyiseg', 'netto_osszeg_huf'))"));
    std::printf("database %s: %s items (%s reported), %s documents, %s movement lines, %s months (%s to %s), %s\n",
                qPrintable(size.text(0, 0)), qPrintable(size.text(0, 1)), qPrintable(size.text(0, 2)),
                qPrintable(size.text(0, 3)), qPrintable(size.text(0, 4)), qPrintable(size.text(0, 5)),
                qPrintable(size.text(0, 6)), qPrintable(size.text(0, 7)), qPrintable(size.text(0, 8)));
    std::printf("quantity and amount: %s\n", qPrintable(size.text(0, 9)));
    // The server's own settings that decide the statements' plans.
    const PgResult server = c.execute(QStringLiteral(
        "SELECT current_setting('server_version'), current_setting('jit'), current_setting('work_mem'),"
        " current_setting('shared_buffers'), current_setting('max_parallel_workers_per_gather'),"
        " (SELECT coalesce(string_agg(format_type(proargtypes[0], NULL) || ' ' || CASE proparallel"
        "    WHEN 's' THEN 'safe' WHEN 'r' THEN 'restricted' ELSE 'unsafe' END, ', '), 'none')"
        "    FROM pg_proc WHERE proname = 'null_to_zero')"));
    std::printf("server %s: jit %s, work_mem %s, shared_buffers %s, max_parallel_workers_per_gather %s\n",
                qPrintable(server.text(0, 0)), qPrintable(server.text(0, 1)), qPrintable(server.text(0, 2)),
                qPrintable(server.text(0, 3)), qPrintable(server.text(0, 4)));
    // A parallel unsafe function in a statement keeps all of it off parallel workers.
    std::printf("null_to_zero, parallel: %s\n", qPrintable(server.text(0, 5)));

    // Valid indexes whose first column is the given one.
    const QString indexesOn = QStringLiteral(
        "SELECT coalesce(string_agg(c.relname::text, ', ' ORDER BY c.relname), '')"
        " FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid"
        " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0]"
        " WHERE i.indrelid = to_regclass($1) AND a.attname = $2 AND i.indisvalid");
    int present = 0;
    std::printf("indexes leading with the columns of sql/quelmar_optional_indexes.sql:\n");
    for (const auto& [table, column] : {std::pair{"raktar_mozgas", "fej_kod"}, std::pair{"raktar_mozgas_fej", "kelte"},
                                        std::pair{"bizonylatszoveg_fej", "fej_kod"}}) {
        const QString names =
            c.execute(indexesOn, {QString::fromLatin1(table), QString::fromLatin1(column)}).text(0, 0);
        present += names.isEmpty() ? 0 : 1;
        std::printf("  %s (%s): %s\n", table, column, names.isEmpty() ? "none" : qPrintable(names));
    }
    // Counts the pairs that have at least one index. All three print "present", none prints
    // "absent", and anything in between prints "partly present".
    std::printf("optional indexes: %s\n", present == 3 ? "present" : present == 0 ? "absent" : "partly present");
    // Flushed so that the facts appear before any later, slower step writes its output.
    std::fflush(stdout);
}

QString workingTableInsert(const QString& stockStatement)
{
    // Wraps the stock statement as a subquery and cuts its text columns with left. _min_keszlet
    // becomes float8 only when its space-trimmed text is a signed number with a decimal comma and
    // an optional exponent; the comma turns into a point. " 1,5 " gives 1.5, while "1.5" or "abc"
    // gives 0. _qty takes qty, with null as 0.
    return QStringLiteral(
               "INSERT INTO _quelmar_inventory (do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date,"
               " _min_keszlet, _qty, _nev, _sor2)\n"
               " SELECT left(s.do_id, 20), left(s.dopos_id, 20), left(s.do_co, 20), left(s.sku, 100),"
               " left(s.ean, 20), s.qty, left(s.uom, 20), left(s.rep_date, 20),"
               " CASE WHEN btrim(s._min_keszlet, ' ') ~ '^[+-]?([0-9]+(,[0-9]*)?|,[0-9]+)([eE][+-]?[0-9]+)?$'"
               "      THEN replace(btrim(s._min_keszlet, ' '), ',', '.')::float8 ELSE 0 END,"
               " coalesce(s.qty, 0), left(s._nev, 200), left(s._sor2, 100)\n"
               " FROM (\n%1\n) s")
        .arg(stockStatement);
}

} // namespace bench
