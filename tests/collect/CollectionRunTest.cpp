// The collection run end to end on a real server: reconnect, the two sales
// reports, the Yes/No question, the rebuild of the working table, the order of
// everything it shows, and what a failure leaves behind.

#include "collect/CollectionRun.h"
#include "collect/ReportQueries.h"
#include "review/InventoryStatement.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <ostream>
#include <thread>
#include <utility>

// Readable failure output for the logs and table rows compared below.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The period every list is bound to. The seed's movements fall in March 2025, and each expected
// row carries 31/03/2025 as its report date.
const Period kPeriod{2025, 3};

// Five reported items in warehouse 1 at the end of March 2025, in item-code
// order; A-001 also sold once in March to a customer on the indirect list.
// The working table holds one row of an earlier collection.
const char* const kSeed = R"SQL(
TRUNCATE mennyisegi_egyseg, tetel_fajtak, afa_kulcs, tetel, tetel_raktar, partner,
         raktar_mozgas_fej, raktar_mozgas, bizonylatszoveg_fej,
         _quelmar_inventory, _quelmar_customer_indirekt RESTART IDENTITY;
INSERT INTO mennyisegi_egyseg (kod, megnevezes, lang_00000409) VALUES (1, 'db', 'pcs');
INSERT INTO tetel_fajtak (kod, megnevezes) VALUES (0, 'nincs'), (18, 'Quelmar');
INSERT INTO afa_kulcs (kod, megnevezes, szazalek) VALUES (1, '27%', 27);
INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg,
                   fajta1, fajta2, fajta3, fajta4, fajta5, fajta6, afa_kulcs, tetel_tipus) VALUES
    (1, 'S2-A', 'A-001', '12,5', repeat('Á', 230) || repeat('x', 20), 1, 18, 0, 0, 0, 0, 0, 1, 1),
    (2, 'S2-B', 'B-002', 'abc', 'Bravo', 1, 18, 0, 0, 0, 0, 0, 1, 1),
    (3, 'S2-C', 'C-003', '', 'Charlie', 1, 18, 0, 0, 0, 0, 0, 1, 1),
    (4, 'S2-D', 'D-004', '5', 'Delta', 1, 18, 0, 0, 0, 0, 0, 1, 1),
    (5, 'S2-E', 'E-005', '', 'Echo', 1, 18, 0, 0, 0, 0, 0, 1, 1);
INSERT INTO tetel_raktar (tetel_kod, raktar_kod) SELECT kod, 1 FROM tetel;
INSERT INTO partner (kod, nev, adoszam, quelmar_customer_type, partner_iszam) VALUES
    (1, 'Vevő Kft.', '11111111-2-42', 'R', '1051');
INSERT INTO _quelmar_customer_indirekt (adoszam, nev) VALUES ('11111111-2-42', 'Vevő Kft.');
INSERT INTO raktar_mozgas_fej (kod, kelte, datum, bizonylatszam, bizonylat_fajta, forras_raktar_kod,
                               partner_kod, sztornozott_bizonylat_kod) VALUES
    (1, '2025-03-01', '2025-03-01', 'BE-1', 1, 0, NULL, 0),
    (2, '2025-03-15', '2025-03-15', 'SZ-1', 5, 1, 1, 0);
INSERT INTO bizonylatszoveg_fej (fej_kod, partner_adoszam) VALUES (2, '11111111-2-42');
INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel) VALUES
    (1, 1, 10, 1, 0, 1000, 0), (1, 2, 3.5, 1, 0, 350, 0), (1, 3, 7, 1, 0, 700, 0),
    (1, 4, 0, 1, 0, 0, 0), (1, 5, -2, 1, 0, 0, 0),
    (2, 1, 1, 0, 1, 100, 0);
INSERT INTO _quelmar_inventory (do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date,
                                _min_keszlet, _qty, _nev, _sor2) VALUES
    ('7300048126', '1', 'Hungary', 'OLD-1', '', 3, 'pcs', '28/02/2025', 1, 4, 'Régi', 'S2-O');
)SQL";

// The seed's A-001 name is 230 of these followed by 20 x's. The expected row keeps only the first
// 200 characters, so the rebuild cuts the name there.
const QString kName200 = QString(200, QChar(0xC1)); // "Á" x 200

// sku|qty|_qty|_min_keszlet|rep_date|_nev|_sor2|do_id|dopos_id|do_co|ean|uom
QStringList expectedRows()
{
    // The shared end of every expected row: the same do_id, dopos_id and do_co, an empty ean, and
    // 'pcs'. That is the unit's lang_00000409 text, not its megnevezes 'db'.
    const QString tail = QStringLiteral("|7300048126|1|Hungary||pcs");
    // Traced from the seed: A-001 has 10 received and 1 sold from warehouse 1, giving 9. Its
    // _min_keszlet 12.5 comes from the text '12,5', while 'abc' and '' give 0. D-004's zero stock
    // and E-005's negative stock still get rows.
    return {
        QStringLiteral("A-001|9|9|12.5|31/03/2025|") + kName200 + QStringLiteral("|S2-A") + tail,
        QStringLiteral("B-002|3.5|3.5|0|31/03/2025|Bravo|S2-B") + tail,
        QStringLiteral("C-003|7|7|0|31/03/2025|Charlie|S2-C") + tail,
        QStringLiteral("D-004|0|0|5|31/03/2025|Delta|S2-D") + tail,
        QStringLiteral("E-005|-2|-2|0|31/03/2025|Echo|S2-E") + tail,
    };
}

// What the run reports, in order, when it gets through.
QStringList expectedLog(bool yes, int stockRows)
{
    // Every run that gets past the connect starts the same way whatever the answer: both sales
    // reports open, then the filter is cleared, then the question comes.
    QStringList log{
        QStringLiteral("busy:on"),
        QStringLiteral("ini"),
        QStringLiteral("text:\"Sell Out\" előkészítés"),
        QStringLiteral("init:2"),
        QStringLiteral("show"),
        QStringLiteral("open:ZQuery1"),
        QStringLiteral("repaint:2"),
        QStringLiteral("text:\"Indirect report\" előkészítés"),
        QStringLiteral("init:2"),
        QStringLiteral("open:ZQuery2"),
        QStringLiteral("repaint:2"),
        QStringLiteral("clearFilter"),
        QStringLiteral("confirm"),
    };
    // Only a Yes reads the stock list (ZQuery3) and rebuilds the table. init takes the stock row
    // count, and each written row adds one repaint and one pump, so five rows give repaint:1 to
    // repaint:5.
    if (yes) {
        log << QStringLiteral("text:\"Inventory\" előkészítés") << QStringLiteral("init:2")
            << QStringLiteral("open:ZQuery3") << QStringLiteral("repaint:2") << QStringLiteral("pump")
            << QStringLiteral("text:\"Inventory\" tábla létrehozása")
            << QStringLiteral("init:%1").arg(stockRows) << QStringLiteral("pump")
            << QStringLiteral("open:ZQuery4");
        // Numbered from 1, so a stock list with zero rows adds no repaint at all.
        for (int k = 1; k <= stockRows; ++k)
            log << QStringLiteral("repaint:%1").arg(k) << QStringLiteral("pump");
    }
    // The working-table list opens again in both branches, so a Yes run logs open:ZQuery4 twice.
    // The progress window is hidden before ZQuery5 opens.
    log << QStringLiteral("open:ZQuery4") << QStringLiteral("editRule") << QStringLiteral("hide")
        << QStringLiteral("open:ZQuery5") << QStringLiteral("busy:off");
    return log;
}

// Runs SQL when it goes out of scope, so a broken table is mended even when an
// assertion fails first.
class Mend {
public:
    // Holds the SQL that mends the break. An empty string means there is nothing to run.
    explicit Mend(QString sql) : sql_(std::move(sql)) {}
    ~Mend() { now(); }
    void now()
    {
        // std::exchange empties sql_ before the SQL runs, so calling now() and then the destructor
        // runs it only once.
        if (!sql_.isEmpty())
            TestDatabase::shared().exec(std::exchange(sql_, QString()));
    }
    // Not copyable, so no second object can run the same mend again.
    Mend(const Mend&) = delete;
    Mend& operator=(const Mend&) = delete;

private:
    QString sql_;
};

class CollectionRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        // Each test starts from the seed, which truncates and refills the tables, so no rows or
        // keys carry over from an earlier test.
        TestDatabase::shared().exec(QString::fromUtf8(kSeed));
        conn = TestDatabase::shared().windowConnection(false); // the run connects
        queries = makeLists(*conn);
        // Each list's opened signal is logged as open:ZQueryN. List opens and hook entries then
        // share one ordered log.
        for (auto& q : queries)
            QObject::connect(q.get(), &TDataSet::opened, [this, name = q->objectName()] {
                log << QStringLiteral("open:") + name;
            });

        const ConnectionSettings s = TestDatabase::shared().settings();
        // The values the run's connectionValues hook returns: the test server's own, with protocol
        // postgresql-8 and the port as text. A plain run reaches the test database; tests change
        // single fields to make the connect fail.
        values = {s.hostName, s.database, QStringLiteral("postgresql-8"), s.user, s.password,
                  QString::number(s.port)};
    }

    using Lists = std::array<std::unique_ptr<TZQuery>, 5>;

    // The five lists of a window on the connection, bound to kPeriod.
    static Lists makeLists(TZConnection& c)
    {
        Lists lists;
        // The set-up functions are in list order: ZQuery1 sell-out, ZQuery2 indirect sales,
        // ZQuery3 stock, ZQuery4 the inventory list, ZQuery5 indirect customers.
        void (*setUps[])(TDataSet&) = {reports::setUpSellOut, reports::setUpIndirectSales, reports::setUpStock,
                                       inventory::setUpList, reports::setUpIndirectCustomers};
        for (int i = 0; i < 5; ++i) {
            auto& q = lists[size_t(i)];
            q = std::make_unique<TZQuery>();
            q->setObjectName(QStringLiteral("ZQuery%1").arg(i + 1));
            q->setConnection(&c);
            setUps[i](*q);
        }
        // Only the first three lists take the period: the two sales lists as a sales period, the
        // stock list as a stock period. ZQuery4 and ZQuery5 get no BeforeOpen here.
        lists[0]->BeforeOpen = [](TDataSet& d) { reports::bindSalesPeriod(d, kPeriod); };
        lists[1]->BeforeOpen = [](TDataSet& d) { reports::bindSalesPeriod(d, kPeriod); };
        lists[2]->BeforeOpen = [](TDataSet& d) { reports::bindStockPeriod(d, kPeriod); };
        return lists;
    }

    // n is 1-based, matching the ZQueryN names.
    TZQuery& q(int n) { return *queries[size_t(n - 1)]; }

    // Every hook appends a tag to log, so a test can compare the whole sequence of what the run
    // shows against expectedLog.
    CollectionHooks hooks()
    {
        CollectionHooks h;
        h.readIniFile = [this] { log << QStringLiteral("ini"); };
        h.connectionValues = [this] { return values; };
        h.setProgressText = [this](const QString& t) { log << QStringLiteral("text:") + t; };
        h.duckInit = [this](int n) { log << QStringLiteral("init:%1").arg(n); };
        h.duckRepaint = [this](int n) { log << QStringLiteral("repaint:%1").arg(n); };
        h.showProgress = [this] { log << QStringLiteral("show"); };
        h.hideProgress = [this] { log << QStringLiteral("hide"); };
        h.clearFilter = [this] { log << QStringLiteral("clearFilter"); };
        // The Yes/No answer is the answer field, true unless a test sets it.
        h.confirmRebuild = [this] {
            log << QStringLiteral("confirm");
            return answer;
        };
        // onPump lets a test act at the points where the run hands control to the message loop,
        // for example to end the session or to start the run again.
        h.pumpMessages = [this] {
            log << QStringLiteral("pump");
            if (onPump)
                onPump();
        };
        h.applyEditRule = [this] { log << QStringLiteral("editRule"); };
        h.setBusy = [this](bool busy) { log << (busy ? QStringLiteral("busy:on") : QStringLiteral("busy:off")); };
        return h;
    }

    std::unique_ptr<CollectionRun> makeRun()
    {
        // owner is the parent of the objects the run creates. Tests check afterwards that it has
        // no children left.
        return std::make_unique<CollectionRun>(*conn, q(1), q(2), q(3), q(4), q(5), hooks(), &owner);
    }

    // The working table in key order, through a connection of its own.
    static QStringList table(const QString& columns = QStringLiteral(
                                 "sku, qty, _qty, _min_keszlet, rep_date, _nev, _sor2, do_id, dopos_id, do_co, ean, uom"))
    {
        // A separate connection sees only committed rows, so the run's open transaction never
        // shows here.
        auto c = TestDatabase::shared().connect();
        const PgResult r = c->execute(QStringLiteral("SELECT %1 FROM _quelmar_inventory ORDER BY kod").arg(columns));
        QStringList rows;
        for (int i = 0; i < r.rows(); ++i) {
            QStringList cells;
            for (int j = 0; j < r.columns(); ++j)
                cells << (r.isNull(i, j) ? QStringLiteral("<null>") : r.text(i, j));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    static int maxKey()
    {
        auto c = TestDatabase::shared().connect();
        // coalesce gives 0 for an empty table instead of a null.
        return c->execute(QStringLiteral("SELECT coalesce(max(kod), 0) FROM _quelmar_inventory")).text(0, 0).toInt();
    }

    // The progress window is off screen at the end: its last show was
    // followed by a hide.
    void expectProgressHidden() const
    {
        // lastIndexOf returns -1 when the run never showed the window, and the assert stops the
        // check there.
        const qsizetype shown = log.lastIndexOf(QStringLiteral("show"));
        ASSERT_GE(shown, 0);
        EXPECT_GT(log.lastIndexOf(QStringLiteral("hide")), shown);
    }

    // A comma as the decimal separator for the whole test.
    platform::ScopedRegionalSettings regional{QChar(u','), QChar(u':')};
    std::unique_ptr<TZConnection> conn;
    Lists queries;
    QObject owner;
    TavolixDbSettings values;
    QStringList log;
    bool answer = true;
    std::function<void()> onPump;
};

TEST_F(CollectionRunTest, YesRebuildsTheWorkingTableFromTheStockList)
{
    auto run = makeRun();
    run->run();

    EXPECT_EQ(log, expectedLog(true, 5));
    EXPECT_EQ(table(), expectedRows()) << "the earlier row is gone, the stock rows are in stock order";
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(q(n).Active()) << n;
    // The counts follow the seed. The one March sale to the single indirect customer gives one row
    // in each sales list, and ZQuery5 shows that one customer. The five stocked items fill both
    // the stock list and the rebuilt table.
    EXPECT_EQ(q(1).RecordCount(), 1);
    EXPECT_EQ(q(2).RecordCount(), 1);
    EXPECT_EQ(q(3).RecordCount(), 5);
    EXPECT_EQ(q(4).RecordCount(), 5) << "reopened on the new rows";
    EXPECT_EQ(q(5).RecordCount(), 1);
    // After a rebuild the list has left cached-update mode and the connection has no open
    // transaction.
    EXPECT_FALSE(q(4).CachedUpdates());
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_FALSE(run->running());
    EXPECT_TRUE(owner.children().isEmpty()) << "the DELETE's query is gone";
    // The run connected on the port from the values hook, which is the test server's port.
    EXPECT_EQ(conn->settings().port, TestDatabase::shared().settings().port);
}

TEST_F(CollectionRunTest, NoLeavesTheWorkingTableAsItWas)
{
    // Taken with * so the key column kod is compared too.
    const QStringList before = table(QStringLiteral("*"));
    answer = false;
    makeRun()->run();

    EXPECT_EQ(log, expectedLog(false, 0));
    EXPECT_EQ(table(QStringLiteral("*")), before);
    EXPECT_TRUE(q(4).Active());
    EXPECT_EQ(q(4).RecordCount(), 1);
    EXPECT_FALSE(q(3).Active()) << "the stock list is only read for a rebuild";
    EXPECT_TRUE(q(5).Active());
}

TEST_F(CollectionRunTest, SecondRunFillsTheTableAgain)
{
    auto run = makeRun();
    run->run();
    ASSERT_EQ(table(), expectedRows());
    // The highest key after the first run. Every row of the second run must have a key above it.
    const int firstKeys = maxKey();

    // Between the runs: a correction by the clerk and a new receipt of B-002.
    TestDatabase::shared().exec(QStringLiteral(
        "UPDATE _quelmar_inventory SET qty = 99 WHERE sku = 'A-001';"
        "INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,"
        " netto_osszeg_huf, csak_fobizonylat_tetel) VALUES (1, 2, 1.5, 1, 0, 150, 0)"));
    log.clear();
    run->run();

    QStringList expected = expectedRows();
    // Only B-002 changes: 3.5 plus the new receipt of 1.5 gives 5. A-001 expects 9 again, so the
    // fresh stock replaces the clerk's 99.
    expected[1].replace(QStringLiteral("B-002|3.5|3.5|"), QStringLiteral("B-002|5|5|"));
    EXPECT_EQ(log, expectedLog(true, 5));
    EXPECT_EQ(table(), expected);
    auto c = TestDatabase::shared().connect();
    // The smallest key is one past the first run's largest, so no row of the first run was kept or
    // updated in place.
    EXPECT_EQ(c->execute(QStringLiteral("SELECT min(kod) FROM _quelmar_inventory")).text(0, 0).toInt(), firstKeys + 1)
        << "every row is new";
}

TEST_F(CollectionRunTest, EmptyStockListLeavesTheTableEmpty)
{
    // With no items the stock list is empty. The log shows init:0 and no repaint, and the old
    // OLD-1 row is gone too.
    TestDatabase::shared().exec(QStringLiteral("DELETE FROM tetel"));
    makeRun()->run();
    EXPECT_EQ(log, expectedLog(true, 0));
    EXPECT_TRUE(table().isEmpty());
}

// Each case pairs SQL that breaks the rebuild with SQL that undoes the break.
struct RebuildFailure {
    const char* name;
    const char* breakSql;
    const char* mendSql;
};

void PrintTo(const RebuildFailure& f, std::ostream* os) { *os << f.name; }

class CollectionRunFailureTest : public CollectionRunTest,
                                 public ::testing::WithParamInterface<RebuildFailure> {
};

// ThirdRowRefused: C-003, with qty 7, is the third row in item-code order, so two rows are queued
// before the check refuses one. In the second case the 600 new items get quantities 1 to 600 (kod
// - 100), so the refused 550 belongs to X-0550. The mend for the missing column re-adds _sor2
// empty, which is why the test's column list leaves it out.
const RebuildFailure kFailures[] = {
    {"ThirdRowRefused", "ALTER TABLE _quelmar_inventory ADD CONSTRAINT run_test_no7 CHECK (qty IS DISTINCT FROM 7)",
     "ALTER TABLE _quelmar_inventory DROP CONSTRAINT run_test_no7"},
    // 600 more items: the refused row comes after the first batch has gone out.
    {"RowRefusedAfterTheFirstBatch",
     "INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg, fajta1, fajta2, fajta3,"
     " fajta4, fajta5, fajta6, afa_kulcs, tetel_tipus)"
     " SELECT 100 + i, 'S2-X', 'X-' || lpad(i::text, 4, '0'), '', 'Tétel ' || i, 1, 18, 0, 0, 0, 0, 0, 1, 1"
     " FROM generate_series(1, 600) i;"
     "INSERT INTO tetel_raktar (tetel_kod, raktar_kod) SELECT kod, 1 FROM tetel WHERE kod > 100;"
     "INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,"
     " netto_osszeg_huf, csak_fobizonylat_tetel) SELECT 1, kod, kod - 100, 1, 0, 1, 0 FROM tetel WHERE kod > 100;"
     "ALTER TABLE _quelmar_inventory ADD CONSTRAINT run_test_no550 CHECK (qty IS DISTINCT FROM 550);"
     "ANALYZE tetel, tetel_raktar, raktar_mozgas, raktar_mozgas_fej", // a sane plan for the stock list
     "ALTER TABLE _quelmar_inventory DROP CONSTRAINT run_test_no550"},
    {"StockListFails", "ALTER TABLE tetel RENAME COLUMN szoveges_kod TO szoveges_kod_gone",
     "ALTER TABLE tetel RENAME COLUMN szoveges_kod_gone TO szoveges_kod"},
    {"WorkingTableLacksAColumn", "ALTER TABLE _quelmar_inventory DROP COLUMN _sor2",
     "ALTER TABLE _quelmar_inventory ADD COLUMN _sor2 varchar(100)"},
};

TEST_P(CollectionRunFailureTest, LeavesThePreviousTableAsItWas)
{
    const RebuildFailure& f = GetParam();
    // The break runs before the Mend exists. From then on the Mend undoes it, even if an assertion
    // below ends the test.
    TestDatabase::shared().exec(QString::fromUtf8(f.breakSql));
    Mend mend(QString::fromUtf8(f.mendSql));
    // Every column but _sor2, which one case takes away.
    const QString columns = QStringLiteral("kod, do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date, "
                                           "_min_keszlet, _qty, _nev");
    const QStringList before = table(columns);
    // The seed's single OLD-1 row.
    ASSERT_EQ(before.size(), 1);

    auto run = makeRun();
    EXPECT_THROW(run->run(), EDatabaseError);

    EXPECT_EQ(table(columns), before);
    expectProgressHidden();
    EXPECT_EQ(log.last(), QStringLiteral("busy:off"));
    EXPECT_FALSE(run->running());
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_FALSE(q(4).Active()) << "no list shows rows that were never written";
    EXPECT_FALSE(q(4).CachedUpdates());
    EXPECT_TRUE(owner.children().isEmpty());

    // Nothing of the failed rebuild is still waiting to be sent: a later run
    // that keeps the table finds it unchanged.
    mend.now();
    // With the break mended, a No run must now succeed, keep the table and show its one earlier
    // row.
    answer = false;
    run->run();
    EXPECT_EQ(table(columns), before);
    EXPECT_EQ(q(4).RecordCount(), 1);
}

// Each instantiated test is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Rebuild, CollectionRunFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Ends the connection's session on the server, as a network failure would.
void endSessionOnServer(TZConnection& c)
{
    // The pid of the connection's own server session. It is ended from the shared connection.
    const QString pid = c.execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
    // The second argument makes pg_terminate_backend wait up to 10000 ms for the session to end,
    // so the test goes on only once it is gone.
    TestDatabase::shared().exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
}

TEST_F(CollectionRunTest, SessionLostInsideTheRebuildFailsInsteadOfCommittingPiecemeal)
{
    const QStringList before = table(QStringLiteral("*"));
    // Two places where the session is lost inside the rebuild's transaction. Both must throw and
    // leave the table as it was.
    enum class Where { InventoryServerCheck, PumpAfterThirdRow };
    for (const Where where : {Where::InventoryServerCheck, Where::PumpAfterThirdRow}) {
        SCOPED_TRACE(int(where));
        log.clear();
        // ended limits each case to one termination, so the restored session is not ended again.
        bool ended = false;
        if (where == Where::InventoryServerCheck) {
            // Just before the working table's list opens; its server check
            // then restores a session, without the transaction.
            q(4).BeforeOpen = [&](TDataSet&) {
                // The InTransaction() check picks the open made while the rebuild's transaction
                // runs, not the final reopen.
                if (conn->InTransaction() && !ended) {
                    ended = true;
                    endSessionOnServer(*conn);
                }
            };
        } else {
            // Three rows queued; input handled in the pump runs another list's
            // server check, which restores the session.
            q(4).BeforeOpen = nullptr;
            onPump = [&] {
                // Three pending inserts: A-001, B-002 and C-003 are queued on the list.
                if (q(4).PendingInsertCount() == 3 && !ended) {
                    ended = true;
                    endSessionOnServer(*conn);
                    // PingServer restores a session at once, as another list's check would. The
                    // run's next step then meets a live connection without its transaction.
                    conn->PingServer();
                }
            };
        }

        auto run = makeRun();
        EXPECT_THROW(run->run(), EDatabaseError);

        EXPECT_TRUE(ended);
        EXPECT_TRUE(conn->Connected()) << "the server check did reconnect";
        EXPECT_EQ(table(QStringLiteral("*")), before);
        expectProgressHidden();
        EXPECT_EQ(log.last(), QStringLiteral("busy:off"));
    }
}

// A second window collecting at the same time, on a session and a thread of
// its own: whichever run takes the working table first, the other waits for
// it, then replaces its rows. Each item once, never twice.
TEST_F(CollectionRunTest, TwoRunsAtOnceLeaveEachItemOnce)
{
    // Set by the other run's first pump, that is, once it is writing rows.
    std::atomic<bool> otherFilling{false};
    std::exception_ptr otherError;
    // The other window has its own connection, lists and owner. It is driven by rebuildInventory
    // alone and has only a pump hook.
    std::thread other([&] {
        try {
            auto c = TestDatabase::shared().connect();
            c->Connect();
            Lists lists = makeLists(*c);
            CollectionHooks h;
            // Slow enough that this window's run comes while it holds the table.
            h.pumpMessages = [&] {
                otherFilling = true;
                // 150 ms per pump keeps the other run holding the table long enough for this run
                // to start while it does.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            };
            QObject owner2;
            CollectionRun run(*c, *lists[0], *lists[1], *lists[2], *lists[3], *lists[4], h, &owner2);
            run.rebuildInventory();
        } catch (...) {
            // Exceptions cannot cross the thread, so they are carried out and checked after join.
            otherError = std::current_exception();
        }
    });
    // This run starts only once the other one is filling the table.
    while (!otherFilling)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto run = makeRun();
    EXPECT_NO_THROW(run->run());
    other.join();
    EXPECT_FALSE(otherError);

    // Whichever run wins, the table ends with the five expected rows and none is doubled.
    EXPECT_EQ(table(), expectedRows()) << "five items, each once";
    EXPECT_EQ(q(4).RecordCount(), 5);
}

// Another session (a script, a program of the administrator's) holds rows of
// its own in the table, not yet committed, when the rebuild starts.
TEST_F(CollectionRunTest, ARebuildWaitsForAnotherWriterOrSaysItHoldsTheTable)
{
    struct Case {
        const char* name;
        int holdMs;      // how long the other session keeps its transaction
        int waitSeconds; // how long the run waits for the table
        bool commit;
        bool runSucceeds;
    };
    // In the first two cases the 1200 ms hold ends inside the 30 s wait, so the run succeeds after
    // a commit or a rollback. In the third, the 3000 ms hold outlasts the 1 s wait, so the run
    // fails.
    const Case cases[] = {
        {"committed while the run waits", 1200, 30, true, true},
        {"rolled back while the run waits", 1200, 30, false, true},
        {"held longer than the run waits", 3000, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reseeded per case, because the previous case leaves either a committed FOREIGN row or a
        // rebuilt table.
        TestDatabase::shared().exec(QString::fromUtf8(kSeed));
        const QStringList before = table();
        std::atomic<bool> holding{false};
        std::thread writer([&] {
            auto w = TestDatabase::shared().connect();
            w->Connect();
            // Only sku and qty are given, so the other columns stay null, as the failing case's
            // expected row shows.
            w->execute(QStringLiteral("BEGIN; INSERT INTO _quelmar_inventory (sku, qty) VALUES ('FOREIGN', 1)"));
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
            w->execute(c.commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
        });
        // The run starts only after the uncommitted row exists.
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto run = makeRun();
        // The number of seconds the run waits for the table.
        run->setLockWaitSeconds(c.waitSeconds);
        bool succeeded = true;
        try {
            run->run();
        } catch (const ERebuildFailed& e) {
            succeeded = false;
            EXPECT_TRUE(e.workingTableLocked()) << e.what();
            EXPECT_EQ(e.sqlState(), QStringLiteral("55P03"));
        }
        writer.join();
        EXPECT_EQ(succeeded, c.runSucceeds);
        if (c.runSucceeds) {
            EXPECT_EQ(table(), expectedRows()) << "no foreign row left behind";
        } else {
            // The writer commits after the run gives up, so the FOREIGN row ends up next to the
            // untouched seed row.
            QStringList expected = before;
            expected << QStringLiteral("FOREIGN|1|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>");
            EXPECT_EQ(table(), expected) << "the run changed nothing";
        }
        EXPECT_FALSE(conn->InTransaction());
    }
}

TEST_F(CollectionRunTest, SecondStartDuringARunDoesNothing)
{
    auto run = makeRun();
    bool sawRunning = false;
    // run() is called again from inside the pump, as a click delivered there would call it.
    onPump = [&] {
        sawRunning = sawRunning || run->running();
        run->run(); // a click delivered by the pump
    };
    run->run();

    EXPECT_TRUE(sawRunning);
    // The log matches exactly one run, so the nested start added nothing, not even busy:on.
    EXPECT_EQ(log, expectedLog(true, 5));
    EXPECT_EQ(table(), expectedRows());
    EXPECT_FALSE(run->running());
}

struct ConnectFailure {
    const char* name;
    // Changes fields of the connection values so that the connect fails.
    void (*change)(TavolixDbSettings&);
    const char* message; // nullptr: whatever the server says
};

void PrintTo(const ConnectFailure& f, std::ostream* os) { *os << f.name; }

class CollectionRunConnectTest : public CollectionRunTest, public ::testing::WithParamInterface<ConnectFailure> {
};

// ProtocolNotServed expects a fixed driver message. LoginRefused takes whatever the server
// reports, as long as it is not empty.
const ConnectFailure kConnectFailures[] = {
    {"ProtocolNotServed", [](TavolixDbSettings& v) { v.FDbProtocol = QStringLiteral("postgresql-7.3"); },
     "Requested database driver was not found"},
    {"LoginRefused",
     [](TavolixDbSettings& v) {
         v.FDbUser = QStringLiteral("no_such_clerk");
         v.FDbPassword = QStringLiteral("wrong");
     },
     nullptr},
};

TEST_P(CollectionRunConnectTest, LeavesEveryListClosedAndNoProgressShown)
{
    const ConnectFailure& f = GetParam();
    // Lists open from an earlier connect; a client library that cannot load,
    // which the run must clear before it connects.
    conn->setSettings(TestDatabase::shared().settings());
    // A connected state with two lists open before the run, so the test sees the run close them.
    conn->Connect();
    q(5).Open();
    q(1).Open();
    // The settings check at the end expects libraryLocation to be empty again.
    conn->setLibraryLocation(QStringLiteral("/nonexistent/libpq.so.5"));
    f.change(values);
    // From here on the log holds only the run's entries.
    log.clear();

    try {
        makeRun()->run();
        FAIL() << "connected";
    } catch (const EZSQLException& e) {
        if (f.message)
            EXPECT_EQ(e.message(), QString::fromUtf8(f.message));
        else
            EXPECT_FALSE(e.message().isEmpty());
    }

    // The connect fails right after the ini read: no progress text, no progress window, and busy
    // is switched off again.
    EXPECT_EQ(log, (QStringList{QStringLiteral("busy:on"), QStringLiteral("ini"), QStringLiteral("busy:off")}));
    for (int n = 1; n <= 5; ++n)
        EXPECT_FALSE(q(n).Active()) << n;
    EXPECT_FALSE(conn->Connected());
    // The failed connect still leaves the hook's values in the connection's settings.
    const ConnectionSettings s = conn->settings();
    EXPECT_EQ(s.database, values.FDbDatabase);
    EXPECT_EQ(s.hostName, values.FDbHost);
    EXPECT_EQ(s.protocol, values.FDbProtocol);
    EXPECT_EQ(s.user, values.FDbUser);
    EXPECT_EQ(s.password, values.FDbPassword);
    EXPECT_TRUE(s.libraryLocation.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Connect, CollectionRunConnectTest, ::testing::ValuesIn(kConnectFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollectionRunTest, PortTextReadAsDecimalWithDefault5432)
{
    // Only a whole decimal number is taken. "12abc" and "0x10" fall back to 5432, like "" and
    // "abc". "0" and "-1" are kept as written, with no range check.
    const struct {
        const char* text;
        int port;
    } cases[] = {
        {"5433", 5433}, {"65432", 65432}, {"", 5432},   {"abc", 5432},
        {"0", 0},       {"12abc", 5432},  {"-1", -1},   {"0x10", 5432},
    };
    // An unknown protocol stops the connect after the settings are made.
    values.FDbProtocol = QStringLiteral("postgresql-7.3");
    // Each run throws at the unknown protocol, after the port is already in the settings.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        values.FDbPort = QString::fromUtf8(c.text);
        EXPECT_THROW(makeRun()->run(), EZSQLException);
        EXPECT_EQ(conn->settings().port, c.port);
    }
}

// Where the run's connect goes for each port text, as the client library
// reports it: 0 is the default port 5432, and a number that cannot be a port
// is named in the error rather than replaced.
TEST_F(CollectionRunTest, PortTextsReachTheConnection)
{
    // "0" reaches the connection as 0, and the library reports 5432. "abc" has already become
    // 5432. "-1" and "70000" go through unchanged, and the library names them as invalid.
    const struct {
        const char* text;
        const char* inMessage;
    } cases[] = {
        {"5433", "port 5433"},
        {"0", "port 5432"},
        {"", "port 5432"},
        {"abc", "port 5432"},
        {"-1", "invalid port number: \"-1\""},
        {"70000", "invalid port number: \"70000\""},
    };
    // A login no server here accepts: whatever answers at a port, the connect
    // fails and its message names the port it went to.
    values.FDbHost = QStringLiteral("127.0.0.1");
    // An unknown user and database, so even a real server on the port refuses, and the error names
    // the port.
    values.FDbUser = QStringLiteral("quelmar_no_such_clerk");
    values.FDbDatabase = QStringLiteral("quelmar_no_such_database");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        values.FDbPort = QString::fromUtf8(c.text);
        try {
            makeRun()->run();
            ADD_FAILURE() << "connected";
        } catch (const EZSQLException& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.inMessage))) << e.message().toStdString();
        }
        // Every case ends with the connection closed.
        EXPECT_FALSE(conn->Connected());
    }
}

} // namespace
