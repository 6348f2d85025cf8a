// The stock statement (reports::setUpStock, whose summary reads the movement
// lines in one pass) against the four-branch union it replaced, kept as the
// reference in stock_four_branch.sql. Both run with the program's parameters
// on the same data and must give the same rows, every column compared as the
// server prints it: a NULL, a 0 against a -0, or a sum that differs in its last
// bit would all show.
//
// Sums: the two statements add an item's quantities in different orders. The
// data here keeps every quantity NULL, 0 or a whole number or a multiple of
// 0.25, small enough that every partial sum is exact in double precision; then
// the order cannot change a sum (nor the sign of a zero sum), and the rows are
// compared without a tolerance.
//
// One case is left out of the generated data and shown apart: a line that is
// counted both into and out of the warehouse (a move from the warehouse to
// itself) with a quantity of exactly 0. The union merged its 0 and -0 rows and
// kept whichever its plan met first (a hashed union the 0, a sorted one either);
// the single pass gives 0. It only shows on an item whose other counted
// quantities are all -0, and the program prints 0 and -0 alike.

#include "collect/ReportQueries.h"
#include "db/PgResult.h"
#include "db/Connection.h"
#include "db/ZDataset.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace {

QString sourceFile(const char* relativePath)
{
    QFile f(QStringLiteral(QUELMAR_SOURCE_DIR "/") + QLatin1String(relativePath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

using Value = std::optional<QString>; // nullopt: NULL
using Row = std::vector<Value>;

struct Rows {
    QStringList columns;
    std::vector<Row> rows;
};

QString shown(const Value& v) { return v ? QStringLiteral("'%1'").arg(*v) : QStringLiteral("NULL"); }

// Every difference between two results, at most 20 of them, as text.
QStringList differences(const Rows& reference, const Rows& current)
{
    QStringList out;
    if (reference.columns != current.columns)
        out << QStringLiteral("columns: reference %1, current %2")
                   .arg(reference.columns.join(QLatin1Char(',')), current.columns.join(QLatin1Char(',')));
    if (reference.rows.size() != current.rows.size())
        out << QStringLiteral("rows: reference %1, current %2").arg(reference.rows.size()).arg(current.rows.size());
    const size_t n = std::min(reference.rows.size(), current.rows.size());
    for (size_t r = 0; r < n && out.size() < 20; ++r) {
        const Row& a = reference.rows[r];
        const Row& b = current.rows[r];
        for (size_t c = 0; c < std::min(a.size(), b.size()) && out.size() < 20; ++c)
            if (a[c] != b[c])
                out << QStringLiteral("row %1 column %2: reference %3, current %4")
                           .arg(r)
                           .arg(reference.columns.value(qsizetype(c)), shown(a[c]), shown(b[c]));
    }
    return out;
}

class StockSummaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        reference = sourceFile("tests/collect/stock_four_branch.sql");
        ASSERT_FALSE(reference.isEmpty()) << "reference statement missing";
        conn = TestDatabase::shared().connect();
        conn->Connect();
    }

    static void load(const char* relativePath)
    {
        const QString sql = sourceFile(relativePath);
        ASSERT_FALSE(sql.isEmpty()) << relativePath << " missing";
        TestDatabase::shared().exec(sql);
    }

    // Runs the statement of q with the program's stock parameters for the
    // period, the warehouse then set to the one given.
    Rows run(TDataSet& q, const Period& p, int warehouse)
    {
        reports::bindStockPeriod(q, p);
        q.ParamByName(QStringLiteral("raktar")).setAsInteger(warehouse);
        return rowsOf(conn->execute(q.Params().positionalText(), q.Params().values()));
    }

    static Rows rowsOf(const PgResult& r)
    {
        Rows out;
        for (int c = 0; c < r.columns(); ++c)
            out.columns << r.columnName(c);
        for (int i = 0; i < r.rows(); ++i) {
            Row row;
            for (int c = 0; c < r.columns(); ++c)
                row.push_back(r.isNull(i, c) ? Value{} : Value{r.text(i, c)});
            out.rows.push_back(std::move(row));
        }
        return out;
    }

    Rows runCurrent(const Period& p, int warehouse)
    {
        TZQuery q; // holds the statement and its parameters; never opened
        reports::setUpStock(q);
        return run(q, p, warehouse);
    }

    // The same rows by the program's statement in two (reports::stockInTwo),
    // run as the program runs it; plan: the sums' plan as EXPLAIN ANALYZE
    // gives it (the statement runs under it).
    Rows runInTwo(const Period& p, int warehouse, QString* plan = nullptr)
    {
        TZQuery q;
        reports::setUpStock(q);
        reports::bindStockPeriod(q, p);
        q.ParamByName(QStringLiteral("raktar")).setAsInteger(warehouse);
        const reports::StockInTwo steps = reports::stockInTwo(q);
        conn->execute(QStringLiteral("BEGIN ISOLATION LEVEL ") + QLatin1String(reports::kStockInTwoIsolation));
        const PgResult sums = conn->execute(QStringLiteral("EXPLAIN (ANALYZE, COSTS OFF) ") + steps.sums.sql,
                                            steps.sums.values);
        if (plan) {
            plan->clear();
            for (int i = 0; i < sums.rows(); ++i)
                *plan += sums.text(i, 0) + QLatin1Char('\n');
        }
        const PgResult r = conn->execute(steps.select.sql, steps.select.values);
        conn->execute(QStringLiteral("COMMIT"));
        return rowsOf(r);
    }

    QString planOf(const Period& p, int warehouse)
    {
        TZQuery q;
        reports::setUpStock(q);
        reports::bindStockPeriod(q, p);
        q.ParamByName(QStringLiteral("raktar")).setAsInteger(warehouse);
        const PgResult r = conn->execute(QStringLiteral("EXPLAIN (COSTS OFF) ") + q.Params().positionalText(),
                                         q.Params().values());
        QString plan;
        for (int i = 0; i < r.rows(); ++i)
            plan += r.text(i, 0) + QLatin1Char('\n');
        return plan;
    }

    Rows runReference(const Period& p, int warehouse)
    {
        TZQuery q;
        q.setSQL(reference);
        return run(q, p, warehouse);
    }

    // Compares the two statements; returns the reference rows.
    Rows expectSameRows(const Period& p, int warehouse)
    {
        const Rows ref = runReference(p, warehouse);
        const Rows cur = runCurrent(p, warehouse);
        const QStringList diff = differences(ref, cur);
        EXPECT_TRUE(diff.isEmpty()) << p.year << "-" << p.month << " warehouse " << warehouse << ":\n"
                                    << diff.join(QLatin1Char('\n')).toStdString();
        return ref;
    }

    qint64 count(const QString& sql, const QList<QVariant>& params = {})
    {
        return conn->execute(sql, params).text(0, 0).toLongLong();
    }

    QString reference;
    std::unique_ptr<TZConnection> conn;
};

int column(const Rows& r, const char* name) { return int(r.columns.indexOf(QLatin1String(name))); }

TEST_F(StockSummaryTest, MatchesTheFourBranchUnionOnTheReportFixture)
{
    ASSERT_NO_FATAL_FAILURE(load("tests/collect/report_fixture.sql"));
    for (const Period& p : {Period{2023, 2}, Period{2024, 2}, Period{2025, 3}, Period{2025, 4}})
        for (int warehouse : {1, 2})
            expectSameRows(p, warehouse);
    EXPECT_EQ(runReference({2025, 3}, 1).rows.size(), 11u) << "the fixture's stock rows";
}

// The generated data (stock_edge_data.sql) is compared for warehouse 1, the
// one the program asks for, and for warehouses 0 and 2, which its lines also
// name: for warehouse 0 a receipt from outside is also a move out. The first
// period lies before every document.
TEST_F(StockSummaryTest, MatchesTheFourBranchUnionOnGeneratedEdgeCases)
{
    ASSERT_NO_FATAL_FAILURE(load("tests/collect/stock_edge_data.sql"));
    std::set<QString> allQuantitiesNull;
    const PgResult nullItems = conn->execute(QStringLiteral(
        "SELECT sor3 FROM tetel WHERE kod IN "
        "(SELECT tetel_kod FROM raktar_mozgas GROUP BY tetel_kod HAVING count(mennyiseg) = 0)"));
    for (int i = 0; i < nullItems.rows(); ++i)
        allQuantitiesNull.insert(nullItems.text(i, 0));

    int rows = 0, minusZero = 0, negative = 0, nullSum = 0;
    for (const Period& p : {Period{2023, 12}, Period{2024, 3}, Period{2024, 12}, Period{2025, 6}}) {
        for (int warehouse : {0, 1, 2}) {
            const Rows ref = expectSameRows(p, warehouse);
            const int qty = column(ref, "qty"), sku = column(ref, "sku");
            ASSERT_GE(qty, 0);
            ASSERT_GE(sku, 0);
            rows += int(ref.rows.size());
            for (const Row& r : ref.rows) {
                minusZero += *r[size_t(qty)] == QLatin1String("-0");
                negative += r[size_t(qty)]->startsWith(QLatin1Char('-')) && *r[size_t(qty)] != QLatin1String("-0");
                nullSum += allQuantitiesNull.count(*r[size_t(sku)]) > 0;
            }
        }
    }
    // The comparison covered rows of every kind.
    EXPECT_GE(rows, 1000);
    EXPECT_GE(minusZero, 10) << "items whose counted quantities are all -0";
    EXPECT_GE(negative, 100) << "negative stock";
    EXPECT_GE(nullSum, 10) << "items listed with a NULL sum";
}

// The generated data holds each case of the branch conditions many times, so
// the comparison above cannot pass for want of them.
TEST_F(StockSummaryTest, GeneratedDataHoldsEveryEdgeCaseManyTimes)
{
    ASSERT_NO_FATAL_FAILURE(load("tests/collect/stock_edge_data.sql"));
    struct Case {
        const char* what;
        QString condition; // on line l and its header h (all NULL when missing)
        QList<QVariant> params;
    };
    // A receipt into warehouse 1 from outside, by its net amount and header.
    const auto receipt = [](const char* rest) {
        return QStringLiteral("l.csak_fobizonylat_tetel = 0 AND l.cel_raktar_kod = 1 AND l.forras_raktar_kod = 0 "
                              "AND ") + QLatin1String(rest);
    };
    const auto selfMove = [](const char* rest) {
        return QStringLiteral("l.csak_fobizonylat_tetel = 0 AND l.cel_raktar_kod = 1 AND l.forras_raktar_kod = 1 "
                              "AND ") + QLatin1String(rest);
    };
    const std::vector<Case> cases{
        {"NULL target warehouse", "l.cel_raktar_kod IS NULL", {}},
        {"NULL source warehouse", "l.forras_raktar_kod IS NULL", {}},
        {"NULL main-document flag", "l.csak_fobizonylat_tetel IS NULL", {}},
        {"main-document-only line", "l.csak_fobizonylat_tetel <> 0", {}},
        {"NULL net amount", "l.netto_osszeg_huf IS NULL", {}},
        {"negative net amount", "l.netto_osszeg_huf < 0", {}},
        {"NULL reversal key", "h.kod IS NOT NULL AND h.sztornozott_bizonylat_kod IS NULL", {}},
        {"line of a reversing document", "h.sztornozott_bizonylat_kod <> 0", {}},
        {"NULL quantity", "l.mennyiseg IS NULL", {}},
        {"quantity 0", "l.mennyiseg = 0", {}},
        {"negative quantity", "l.mennyiseg < 0", {}},
        {"quantity that is not whole", "l.mennyiseg <> round(l.mennyiseg)", {}},
        {"quantity 0 moved out of warehouse 1",
         "l.csak_fobizonylat_tetel = 0 AND l.forras_raktar_kod = 1 AND l.mennyiseg = 0", {}},
        {"receipt, NULL net amount, plain document (counts nowhere)",
         receipt("l.netto_osszeg_huf IS NULL AND h.sztornozott_bizonylat_kod = 0"), {}},
        {"receipt, NULL net amount, reversing document",
         receipt("l.netto_osszeg_huf IS NULL AND h.sztornozott_bizonylat_kod <> 0"), {}},
        {"receipt, negative net amount, plain document",
         receipt("l.netto_osszeg_huf < 0 AND h.sztornozott_bizonylat_kod = 0"), {}},
        {"receipt, negative net amount, reversing document",
         receipt("l.netto_osszeg_huf < 0 AND h.sztornozott_bizonylat_kod <> 0"), {}},
        {"receipt, negative net amount, NULL reversal key (counts nowhere)",
         receipt("l.netto_osszeg_huf < 0 AND h.kod IS NOT NULL AND h.sztornozott_bizonylat_kod IS NULL"), {}},
        {"move from warehouse 1 to itself", selfMove("l.mennyiseg <> 0"), {}},
        {"move from warehouse 1 to itself, NULL quantity", selfMove("l.mennyiseg IS NULL"), {}},
        {"receipt from outside into warehouse 0 (also a move out of it)",
         "l.csak_fobizonylat_tetel = 0 AND l.cel_raktar_kod = 0 AND l.forras_raktar_kod = 0", {}},
        {"line without a header", "h.kod IS NULL", {}},
        {"header without a date", "h.kod IS NOT NULL AND h.datum IS NULL", {}},
        {"dated on or before the last day of 2024-03", "h.datum <= $1", {QDate(2024, 3, 31)}},
        {"dated after the last day of 2024-03", "h.datum > $1", {QDate(2024, 3, 31)}},
        {"dated after the last day of 2025-06", "h.datum > $1", {QDate(2025, 6, 30)}},
    };
    for (const Case& c : cases) {
        const qint64 n = count(QStringLiteral("SELECT count(*) FROM raktar_mozgas l "
                                              "LEFT JOIN raktar_mozgas_fej h ON h.kod = l.fej_kod WHERE ")
                                   + c.condition,
                               c.params);
        EXPECT_GE(n, 10) << c.what;
    }
}

// An item's stock of 0 with its sign, for items whose lines (all into or out
// of warehouse 1 on a document of 2025-03) only add up to zero. Where the union
// fixed the sign the single pass gives the same; for a move to itself of 0 it
// gives 0 where the union gave 0 or -0 depending on its plan.
TEST_F(StockSummaryTest, ZeroStockKeepsTheSignTheUnionGaveWhereItWasFixed)
{
    struct Line {
        std::optional<double> quantity;
        int target, source;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
        QString expected;
        bool referenceFixed;
    };
    const std::vector<Case> cases{
        {"a move out of 0", {{0.0, 0, 1}}, "-0", true},
        {"a move out of 0, a move to itself of NULL", {{0.0, 0, 1}, {std::nullopt, 1, 1}}, "-0", true},
        {"a move out of 0, a move to itself of 5", {{0.0, 0, 1}, {5.0, 1, 1}}, "0", true},
        {"a move out of 0, a receipt of 0", {{0.0, 0, 1}, {0.0, 1, 0}}, "0", true},
        {"a move to itself of NULL (a NULL sum)", {{std::nullopt, 1, 1}}, "0", true},
        {"a move to itself of 0", {{0.0, 1, 1}}, "0", false},
        {"a move out of 0, a move to itself of 0", {{0.0, 0, 1}, {0.0, 1, 1}}, "0", false},
    };
    for (const Case& c : cases) {
        TestDatabase::shared().exec(QStringLiteral(
            "TRUNCATE mennyisegi_egyseg, tetel_fajtak, afa_kulcs, tetel, tetel_raktar, raktar_mozgas_fej, "
            "raktar_mozgas RESTART IDENTITY;"
            "INSERT INTO mennyisegi_egyseg (kod, megnevezes, lang_00000409) VALUES (1, 'darab', 'pcs');"
            "INSERT INTO tetel_fajtak (kod, megnevezes) VALUES (18, 'Quelmar'), (1, 'egyéb');"
            "INSERT INTO afa_kulcs (kod, megnevezes, szazalek) VALUES (1, '27%', 27);"
            "INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg, fajta1, fajta2, "
            "fajta3, fajta4, fajta5, fajta6, afa_kulcs, tetel_tipus) "
            "VALUES (1, 'Z-1', 'Z1', '2', 'Nulla', 1, 18, 1, 1, 1, 1, 1, 1, 1);"
            "INSERT INTO tetel_raktar (tetel_kod, raktar_kod) VALUES (1, 1);"
            "INSERT INTO raktar_mozgas_fej (kod, kelte, datum, bizonylatszam, bizonylat_fajta, "
            "sztornozott_bizonylat_kod) VALUES (1, '2025-03-10', '2025-03-10', 'Z-1', 1, 0);"));
        for (const Line& l : c.lines)
            conn->execute(QStringLiteral("INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, "
                                         "forras_raktar_kod, netto_osszeg_huf, csak_fobizonylat_tetel) "
                                         "VALUES (1, 1, $1, $2, $3, 10, 0)"),
                          {l.quantity ? QVariant(*l.quantity) : QVariant(), l.target, l.source});

        const Rows cur = runCurrent({2025, 3}, 1);
        const Rows ref = runReference({2025, 3}, 1);
        ASSERT_EQ(cur.rows.size(), 1u) << c.what;
        ASSERT_EQ(ref.rows.size(), 1u) << c.what;
        const size_t qty = size_t(column(cur, "qty"));
        EXPECT_EQ(cur.rows[0][qty], Value{c.expected}) << c.what;
        if (c.referenceFixed)
            EXPECT_EQ(ref.rows[0][qty], Value{c.expected}) << c.what;
        else
            EXPECT_TRUE(ref.rows[0][qty] == Value{"0"} || ref.rows[0][qty] == Value{"-0"}) << c.what;
    }
}

} // namespace

namespace {

// Whether a plan runs parts of it on parallel workers.
bool parallel(const QString& plan) { return plan.contains(QLatin1String("Workers Planned:")); }

} // namespace

// The statement in two against the four-branch union, with the ERP's
// null_to_zero as an ERP creates it (parallel unsafe) and marked parallel
// safe, on the fixture and the generated edge cases. The session's costs make
// the server plan workers at this size, as it does at ERP size: the statement
// in one piece then runs serially with the unsafe function, and with the safe
// one in parallel; the sums alone run in parallel either way, and on workers
// (EXPLAIN ANALYZE runs them), with the rows of the reference.
TEST_F(StockSummaryTest, TheStatementInTwoRunsInParallelWithTheSameRows)
{
    conn->execute(QStringLiteral("SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;"
                                 " SET min_parallel_table_scan_size = 0; SET min_parallel_index_scan_size = 0;"
                                 " SET max_parallel_workers_per_gather = 2"));
    struct Label {
        const char* label;
        bool oneStatementInParallel;
    };
    const Label labels[] = {{"PARALLEL UNSAFE", false}, {"PARALLEL SAFE", true}};
    struct Data {
        const char* file;
        std::vector<Period> periods;
        std::vector<int> warehouses;
    };
    const Data data[] = {
        {"tests/collect/report_fixture.sql", {{2023, 2}, {2025, 3}, {2025, 4}}, {1, 2}},
        {"tests/collect/stock_edge_data.sql", {{2023, 12}, {2024, 3}, {2025, 6}}, {0, 1, 2}},
    };
    for (const Data& d : data) {
        ASSERT_NO_FATAL_FAILURE(load(d.file));
        for (const Label& l : labels) {
            SCOPED_TRACE(std::string(d.file) + ", null_to_zero " + l.label);
            conn->execute(QStringLiteral("ALTER FUNCTION null_to_zero(double precision) %1;"
                                         " ALTER FUNCTION null_to_zero(numeric) %1")
                              .arg(QLatin1String(l.label)));
            size_t rows = 0;
            for (const Period& p : d.periods) {
                for (const int warehouse : d.warehouses) {
                    SCOPED_TRACE(QStringLiteral("%1-%2 warehouse %3").arg(p.year).arg(p.month).arg(warehouse)
                                     .toStdString());
                    QString sumsPlan;
                    const Rows ref = runReference(p, warehouse);
                    const Rows two = runInTwo(p, warehouse, &sumsPlan);
                    const QStringList diff = differences(ref, two);
                    EXPECT_TRUE(diff.isEmpty()) << diff.join(QLatin1Char('\n')).toStdString();
                    EXPECT_TRUE(parallel(sumsPlan)) << sumsPlan.toStdString();
                    EXPECT_FALSE(sumsPlan.contains(QLatin1String("Workers Launched: 0"))) << sumsPlan.toStdString();
                    EXPECT_EQ(parallel(planOf(p, warehouse)), l.oneStatementInParallel);
                    rows += ref.rows.size();
                }
            }
            EXPECT_GE(rows, 20u) << "the comparison covered rows";
        }
    }
}
