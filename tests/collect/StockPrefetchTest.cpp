// The stock statement started on a second session while the clerk reads the
// rebuild question: its rows make the same working table as the statement on
// the run's own session; a No cancels it on the server; a second session that
// cannot be had leaves the run to its own session; the reporting settings stay
// inside the rebuild's transaction.

#include "collect/CollectionRun.h"
#include "collect/ReportQueries.h"
#include "collect/StockPrefetch.h"
#include "db/Connection.h"
#include "db/ServerWait.h"
#include "db/ZDataset.h"
#include "platform/RegionalSettings.h"
#include "review/InventoryStatement.h"
#include "support/ServerActivity.h"
#include "support/StoppedProcess.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

const Period kMarch2025{2025, 3};

QString readSource(const char* path)
{
    QFile f(QStringLiteral(QUELMAR_SOURCE_DIR "/") + QLatin1String(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Another session of the test database.
std::unique_ptr<TZConnection> session(const ConnectionSettings& s = TestDatabase::shared().settings())
{
    auto c = std::make_unique<TZConnection>();
    c->setSettings(s);
    c->Connect();
    return c;
}

int stockStatementsRunning(TZConnection& watcher) { return activeStatements(watcher, QStringLiteral("tetel_raktar")); }

// The server process running the stock statement; 0 when none does.
int stockStatementProcess(TZConnection& watcher)
{
    const PgResult r = watcher.execute(QStringLiteral(
        "SELECT pid FROM pg_stat_activity WHERE pid <> pg_backend_pid() AND state = 'active'"
        " AND query LIKE '%tetel_raktar%'"));
    return r.rows() == 1 ? r.text(0, 0).toInt() : 0;
}

// The same, once a cancelled statement has had a moment to end.
int stockStatementsLeft(TZConnection& watcher)
{
    return activeStatementsSettled(watcher, QStringLiteral("tetel_raktar"));
}

class StockPrefetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        useSettings(TestDatabase::shared().settings());
    }

    void useSettings(const ConnectionSettings& s)
    {
        settings = s;
        conn = std::make_unique<TZConnection>();
        conn->setObjectName(QStringLiteral("ZConnection1"));
        conn->setSettings(s);
        static void (*const setUps[])(TDataSet&) = {reports::setUpSellOut, reports::setUpIndirectSales,
                                                   reports::setUpStock, inventory::setUpList,
                                                   reports::setUpIndirectCustomers};
        for (int i = 0; i < 5; ++i) {
            auto& q = lists[size_t(i)];
            q = std::make_unique<TZQuery>();
            q->setObjectName(QStringLiteral("ZQuery%1").arg(i + 1));
            q->setConnection(conn.get());
            setUps[i](*q);
        }
        lists[0]->BeforeOpen = [this](TDataSet& d) { reports::bindSalesPeriod(d, period); };
        lists[1]->BeforeOpen = [this](TDataSet& d) { reports::bindSalesPeriod(d, period); };
        lists[2]->BeforeOpen = [this](TDataSet& d) { reports::bindStockPeriod(d, period); };
    }

    // A whole run answered Yes (or No) after the clerk took answerAfterMs to
    // read the question; the event loop goes on meanwhile.
    void collect(bool prefetch, bool yes = true, int answerAfterMs = 0)
    {
        CollectionHooks h;
        h.connectionValues = [this] {
            return TavolixDbSettings{settings.hostName, settings.database, QStringLiteral("postgresql-8"),
                                     settings.user, settings.password, QString::number(settings.port)};
        };
        h.setProgressText = [this](const QString& text) { progressTexts << text; };
        h.confirmRebuild = [&] {
            if (onQuestion)
                onQuestion();
            if (answerAfterMs > 0)
                ServerWait::pause(answerAfterMs);
            return yes;
        };
        CollectionRun run(*conn, *lists[0], *lists[1], *lists[2], *lists[3], *lists[4], h);
        run.setPrefetchStock(prefetch);
        run.run();
    }

    // The working table without its keys, in a fixed order.
    static QString fingerprint()
    {
        auto c = session();
        return c->execute(QStringLiteral(
                              "SELECT count(*) || ':' || coalesce(md5(string_agg(t::text, '|' ORDER BY t::text)), '')"
                              " FROM (SELECT do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date, _min_keszlet,"
                              " _qty, _nev, _sor2 FROM _quelmar_inventory) t"))
            .text(0, 0);
    }

    // A run answered No while its stock statement waits for the table that
    // holder locks. probe looks at the server from watcher while the question
    // is on screen, up to `tries` times 50 ms, until it gives something other
    // than 0; its last answer. The lock stays held.
    int noWhileTheStockStatementWaits(TZConnection& holder, TZConnection& watcher,
                                      const std::function<int(TZConnection&)>& probe, int tries)
    {
        holder.StartTransaction();
        holder.execute(QStringLiteral("LOCK TABLE tetel_raktar IN ACCESS EXCLUSIVE MODE"));
        int seen = 0;
        onQuestion = [&] {
            for (int i = 0; i < tries && seen == 0; ++i) {
                ServerWait::pause(50);
                seen = probe(watcher);
            }
        };
        collect(true, false);
        onQuestion = nullptr;
        return seen;
    }

    ConnectionSettings settings;
    Period period = kMarch2025;
    std::unique_ptr<TZConnection> conn;
    std::array<std::unique_ptr<TZQuery>, 5> lists;
    std::function<void()> onQuestion;
    QStringList progressTexts;
    platform::ScopedRegionalSettings regional{QChar(u','), QChar(u':')};
};

} // namespace

// The rows taken from the second session make the table the run's own
// statement makes, whether the clerk answers at once or after the statement
// has finished, on the report fixture and on generated data.
TEST_F(StockPrefetchTest, PrefetchedRowsMakeTheSameWorkingTable)
{
    struct Data {
        const char* file;
        Period period;
    };
    const Data data[] = {{"tests/collect/report_fixture.sql", kMarch2025}, {"tests/collect/stock_edge_data.sql", {2024, 6}}};
    for (const Data& d : data) {
        SCOPED_TRACE(d.file);
        TestDatabase::shared().exec(readSource(d.file));
        period = d.period;
        collect(false);
        const QString reference = fingerprint();
        ASSERT_FALSE(reference.startsWith(QLatin1String("0:"))) << "the data lists stock";
        for (const int answerAfterMs : {0, 300}) {
            SCOPED_TRACE(answerAfterMs);
            TestDatabase::shared().exec(QStringLiteral("DELETE FROM _quelmar_inventory"));
            collect(true, true, answerAfterMs);
            EXPECT_EQ(fingerprint(), reference);
            EXPECT_EQ(lists[3]->RecordCount(), reference.section(QLatin1Char(':'), 0, 0).toInt());
        }
    }
}

// A No while the stock statement still runs (it waits for a lock another
// session holds) cancels it: nothing of it is left on the server, and the
// working table is as it was.
TEST_F(StockPrefetchTest, NoCancelsTheSecondSessionsStatement)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    collect(false);
    const QString before = fingerprint();
    auto holder = session();
    auto watcher = session();
    const int runningDuringTheQuestion = noWhileTheStockStatementWaits(*holder, *watcher, stockStatementsRunning, 50);
    EXPECT_EQ(runningDuringTheQuestion, 1) << "the statement ran while the question was on screen";
    EXPECT_EQ(stockStatementsLeft(*watcher), 0) << "and was cancelled by the No";
    holder->Rollback();
    EXPECT_EQ(fingerprint(), before);
}

// A second session that cannot be had (the role may hold one session only):
// the run runs the stock statement on its own session and says nothing.
TEST_F(StockPrefetchTest, ASecondSessionThatCannotConnectLeavesTheRunToItsOwn)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    collect(false);
    const QString reference = fingerprint();
    TestDatabase::shared().exec(QStringLiteral(
        "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'quelmar_one_session') THEN "
        "CREATE ROLE quelmar_one_session LOGIN PASSWORD 'one' CONNECTION LIMIT 1; END IF; END$$;"
        "GRANT ALL ON ALL TABLES IN SCHEMA public TO quelmar_one_session;"
        "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO quelmar_one_session;"
        "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO quelmar_one_session;"
        "DELETE FROM _quelmar_inventory"));
    ConnectionSettings limited = TestDatabase::shared().settings();
    limited.user = QStringLiteral("quelmar_one_session");
    limited.password = QStringLiteral("one");
    useSettings(limited);
    EXPECT_NO_THROW(collect(true, true, 200));
    EXPECT_EQ(fingerprint(), reference);
}

// A login without the right to temporary tables: the server refuses the
// statement in two its table, on the second session and on the run's own,
// and the run runs the statement in one piece, to the same working table.
TEST_F(StockPrefetchTest, NoRightToTemporaryTablesLeavesTheStatementInOnePiece)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    collect(false);
    const QString reference = fingerprint();
    TestDatabase::shared().exec(QStringLiteral(
        "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'quelmar_no_temp') THEN "
        "CREATE ROLE quelmar_no_temp LOGIN PASSWORD 'notemp'; END IF; END$$;"
        "DO $$BEGIN EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()); END$$;"
        "GRANT ALL ON ALL TABLES IN SCHEMA public TO quelmar_no_temp;"
        "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO quelmar_no_temp;"
        "GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO quelmar_no_temp"));
    ConnectionSettings limited = TestDatabase::shared().settings();
    limited.user = QStringLiteral("quelmar_no_temp");
    limited.password = QStringLiteral("notemp");
    useSettings(limited);
    ASSERT_THROW(conn->execute(QStringLiteral("CREATE TEMPORARY TABLE t (a int)")), EZSQLException)
        << "the login has no right to temporary tables";
    for (const bool prefetch : {false, true}) {
        SCOPED_TRACE(prefetch);
        TestDatabase::shared().exec(QStringLiteral("DELETE FROM _quelmar_inventory"));
        EXPECT_NO_THROW(collect(prefetch, true, 200));
        EXPECT_EQ(fingerprint(), reference);
    }
}

// The run's statement settings hold for the statements they are for: the
// stock statement's memory for the rebuild's transaction, the sales
// statements' JIT setting for those two. Afterwards the run's session has
// the server's own values.
TEST_F(StockPrefetchTest, TheStatementSettingsStayInsideTheTransaction)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    auto fresh = session();
    const QString jit = fresh->execute(QStringLiteral("SHOW jit")).text(0, 0);
    const QString workMem = fresh->execute(QStringLiteral("SHOW work_mem")).text(0, 0);
    for (const bool prefetch : {false, true}) {
        SCOPED_TRACE(prefetch);
        collect(prefetch);
        EXPECT_EQ(conn->execute(QStringLiteral("SHOW jit")).text(0, 0), jit);
        EXPECT_EQ(conn->execute(QStringLiteral("SHOW work_mem")).text(0, 0), workMem);
    }
    // and the settings the stock statement runs with, on either session
    EXPECT_NE(workMem, QLatin1String(collection::kStockWorkMem)) << "the test shows a change";
}

// The stock statement waits for a lock another program holds on a table it
// reads, past the connection's statement limit: the statement is cancelled
// on the server (on the second session or the run's own), the rebuild fails
// with that fact, and the working table is as it was.
TEST_F(StockPrefetchTest, AStockStatementPastTheLimitLeavesTheWorkingTableAsItWas)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    collect(false);
    const QString before = fingerprint();
    ConnectionSettings quick = settings;
    quick.queryTimeout = 1;
    for (const bool prefetch : {false, true}) {
        SCOPED_TRACE(prefetch);
        useSettings(quick);
        auto holder = session();
        auto watcher = session();
        holder->StartTransaction();
        holder->execute(QStringLiteral("LOCK TABLE tetel_raktar IN ACCESS EXCLUSIVE MODE"));
        try {
            collect(prefetch);
            ADD_FAILURE() << "no error";
        } catch (const ERebuildFailed& e) {
            EXPECT_TRUE(e.timedOut()) << e.what();
            EXPECT_EQ(e.timeoutSeconds(), 1);
            EXPECT_FALSE(e.workingTableLocked());
        }
        EXPECT_EQ(stockStatementsLeft(*watcher), 0) << "cancelled on the server";
        holder->Rollback();
        EXPECT_EQ(fingerprint(), before);
    }
}

// The second session's server process stops (SIGSTOP) while the question is
// on screen, and the clerk answers Yes: the run waits for the stock rows
// holding nothing of the working table, so another session's change to the
// table goes through meanwhile (before, it waited behind the run's DELETE
// for as long as the stopped process kept the run waiting). Resumed, the
// process delivers the rows and the rebuild replaces the table.
TEST_F(StockPrefetchTest, AStoppedPrefetchLeavesTheWorkingTableToOtherWriters)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    collect(false);
    const QString reference = fingerprint();
    auto holder = session();
    auto watcher = session();
    // Holds the statement on the server until its process is caught there.
    holder->StartTransaction();
    holder->execute(QStringLiteral("LOCK TABLE tetel_raktar IN ACCESS EXCLUSIVE MODE"));

    std::optional<StoppedProcess> stopped;
    std::atomic<bool> written{false};
    std::string writerError;
    std::thread writer;
    onQuestion = [&] {
        int pid = 0;
        for (int i = 0; i < 100 && pid == 0; ++i) {
            ServerWait::pause(50);
            pid = stockStatementProcess(*watcher);
        }
        ASSERT_NE(pid, 0) << "the statement ran while the question was on screen";
        stopped.emplace(pid);
        ASSERT_TRUE(stopped->stopped());
        holder->Rollback(); // the statement may go on now, but its process cannot
        writer = std::thread([&] {
            try {
                auto other = session();
                // Well after the Yes: the run is waiting for the stopped process by then.
                std::this_thread::sleep_for(std::chrono::seconds(1));
                other->execute(QStringLiteral("SET lock_timeout = '5s'"));
                other->execute(QStringLiteral("UPDATE _quelmar_inventory SET _qty = _qty + 1"));
                written = true;
            } catch (const Exception& e) {
                writerError = e.message().toStdString();
            }
            stopped->resume();
        });
    };
    EXPECT_NO_THROW(collect(true, true));
    if (writer.joinable())
        writer.join();
    EXPECT_TRUE(written) << "another session's UPDATE while the run waited: " << writerError;
    EXPECT_EQ(fingerprint(), reference) << "then the rebuild";
}

namespace {

// An environment variable set for a test's length.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : name_(name) { qputenv(name_, value); }
    ~ScopedEnvironment() { qunsetenv(name_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
};

} // namespace

// Rows fetched at the run's start and older than the limit at the Yes are
// not taken: the statement runs again and the working table holds the stock
// as of the Yes, and the progress window says so. Within the limit the
// prefetched rows are taken, as they were when the statement started. The
// prefetch's sums are held at a known moment: the list's select, its last
// step, waits for a lock on tetel_raktar; a receipt of 1000 is then
// committed, the lock released, and the clerk answers.
TEST_F(StockPrefetchTest, RowsOlderThanTheLimitAreFetchedAgainAtTheYes)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    auto watcher = session();
    const QString sku = watcher->execute(QStringLiteral("SELECT sor3 FROM tetel WHERE kod = 59")).text(0, 0);
    const auto quantity = [&] {
        return watcher->execute(QStringLiteral("SELECT _qty FROM _quelmar_inventory WHERE sku = $1"), {sku})
            .text(0, 0)
            .toDouble();
    };
    struct Case {
        const char* limitMs; // QUELMAR_PREFETCH_MAX_AGE_MS; nullptr: the program's own
        bool fetchedAgain;
    };
    const Case cases[] = {{"300", true}, {nullptr, false}, {"600000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limitMs ? c.limitMs : "default");
        std::optional<ScopedEnvironment> limit;
        if (c.limitMs)
            limit.emplace("QUELMAR_PREFETCH_MAX_AGE_MS", QByteArray(c.limitMs));
        TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
        collect(false);
        const double before = quantity();
        auto holder = session();
        holder->StartTransaction();
        holder->execute(QStringLiteral("LOCK TABLE tetel_raktar IN ACCESS EXCLUSIVE MODE"));
        progressTexts.clear();
        onQuestion = [&] {
            int pid = 0;
            for (int i = 0; i < 100 && pid == 0; ++i) {
                ServerWait::pause(50);
                pid = stockStatementProcess(*watcher);
            }
            ASSERT_NE(pid, 0) << "the list's select waits for the lock, its sums taken";
            watcher->execute(QStringLiteral("INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod,"
                                            " forras_raktar_kod, netto_osszeg_huf, csak_fobizonylat_tetel)"
                                            " VALUES (301, 59, 1000, 1, 0, 10, 0)"));
            holder->Rollback();
            ServerWait::pause(700); // past the short limit
        };
        collect(true);
        onQuestion = nullptr;
        EXPECT_EQ(quantity(), c.fetchedAgain ? before + 1000 : before);
        EXPECT_EQ(progressTexts.contains(QString::fromUtf8(collection::kStaleStockText)), c.fetchedAgain)
            << progressTexts.join(QLatin1String(" | ")).toStdString();
    }
}

// A No while the second session's statement still runs (its select waits
// for a lock another session holds): afterwards the server holds no session
// of it and no lock, not even the temporary table's.
TEST_F(StockPrefetchTest, ANoLeavesNoSessionAndNoLockOfTheSecondSession)
{
    TestDatabase::shared().exec(readSource("tests/collect/report_fixture.sql"));
    collect(false);
    const QString before = fingerprint();
    auto holder = session();
    auto watcher = session();
    const int pidAtTheQuestion = noWhileTheStockStatementWaits(*holder, *watcher, stockStatementProcess, 100);
    ASSERT_NE(pidAtTheQuestion, 0) << "the stock statement ran while the question was on screen";

    const int own = conn->execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0).toInt();
    const int holderPid = holder->execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0).toInt();
    const auto others = [&](const char* sql) {
        return watcher->execute(QLatin1String(sql), {own, holderPid}).text(0, 0).toInt();
    };
    const char* sessions = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
                           " AND pid NOT IN (pg_backend_pid(), $1, $2)";
    int left = others(sessions);
    for (int i = 0; i < 50 && left > 0; ++i) {
        ServerWait::pause(100); // a cancelled backend takes a moment to end
        left = others(sessions);
    }
    EXPECT_EQ(left, 0) << "sessions left";
    EXPECT_EQ(others("SELECT count(*) FROM pg_locks WHERE pid NOT IN (pg_backend_pid(), $1, $2)"), 0)
        << "locks left";
    holder->Rollback();
    EXPECT_EQ(fingerprint(), before);
}
