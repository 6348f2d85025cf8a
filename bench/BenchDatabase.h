#pragma once
// Shared by the benchmark programs: the database they measure on, the psql
// process they compare with, the figures they print, and a quieter offscreen
// platform.
//
// The database: each of QUELMAR_BENCH_HOST, _PORT, _USER, _PASSWORD and
// _DATABASE, or when it is not set PGHOST, PGPORT, PGUSER, PGPASSWORD and
// PGDATABASE. psql: QUELMAR_BENCH_PSQL, or "psql" on the PATH. The psql
// process gets the same five values (options and PGPASSWORD), so both sides of
// a benchmark always talk to the same database.

#include "collect/Period.h"
#include "db/Connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QList>
#include <QVariant>

#include <vector>

namespace bench {

struct BenchDatabase {
    QString host, port, user, password, database;

    // Raises Exception when no database is named.
    static BenchDatabase fromEnvironment();
    // For TZConnection (protocol postgresql-8, the platform's client library).
    ConnectionSettings connectionSettings() const;
};

// What a psql run gave back.
struct PsqlRun {
    bool ok = false;
    QByteArray out, err;
    double wallMs = 0; // process start to end: start-up and connection included
};

QString psqlProgram();

// Runs psql on the database with -X -q -v ON_ERROR_STOP=1, the connection
// options and then extraArguments.
PsqlRun runPsql(const BenchDatabase& db, const QStringList& extraArguments);
// The same with the script text given as a file (-f).
PsqlRun runPsqlScript(const BenchDatabase& db, const QString& script);

// A statement in the data layer's positional form ($1 .. $n) with each $n
// replaced by its value written as an SQL literal of the type the data layer
// sends it as (a date as 'YYYY-MM-DD'::date, a whole number as itself, a text
// quoted, null as NULL): the same statement for psql, which takes no
// parameters of its own in a script.
QString withLiterals(const QString& positionalSql, const QList<QVariant>& values);

// The figures of a series of timings.
struct Spread {
    double median = 0, min = 0, max = 0;
    int count = 0;
};
Spread spread(std::vector<double> values);

// A table of timings, one line per step: the median (min-max) of each side in
// seconds and the ratio of the medians (program / reference; "-" when a side
// has no figure). Values are in milliseconds.
void printComparisonHeader(int rounds, const char* reference);
void printComparisonRow(const char* step, const std::vector<double>& programMs,
                        const std::vector<double>& referenceMs);

// The peak resident memory of this process (VmHWM) in KiB; -1 when unknown.
long peakResidentKiB();
// The resident memory now (VmRSS) in KiB; -1 when unknown.
long residentKiB();
// Starts the peak over from the resident memory now (Linux: clear_refs 5).
// False when the system does not allow it: the peak then stays the process's.
bool resetPeakResident();

// The month a benchmark collects for: QUELMAR_BENCH_PERIOD (YYYY-MM), else
// the month of the given date. Raises Exception for a malformed text.
Period benchPeriod(const QDate& fallback);

// The working table's content without its keys, as "<rows> rows, md5 <hash>":
// two rebuilds that leave the same text left the same table.
QString workingTableFingerprint(TZConnection& c);

// Prints what the figures were taken on: the database's size (items, documents,
// movement lines, months) and size on disk, the types of the movement lines'
// quantity and amount, the server's version and the settings that shape the
// statements' plans (jit, work_mem, ...) as a new session gets them, and
// whether the optional indexes of sql/quelmar_optional_indexes.sql are there.
void printDatabaseFacts(TZConnection& c);

// The working table filled on the server from the rows of a stock statement
// (given as its text, with or without parameters), with the conversions the
// collection run makes on the client: texts cut to the table's widths, the
// minimum stock read with a decimal comma, a null quantity counted as 0. One
// INSERT ... SELECT, as an administrator would write it.
QString workingTableInsert(const QString& stockStatement);

// Drops the offscreen platform's "does not support raise()" line, which it
// prints at every show of a window and which says nothing about a run; every
// other message passes on to stderr.
void quietOffscreenRaise();

} // namespace bench
