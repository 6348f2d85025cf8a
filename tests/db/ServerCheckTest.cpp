/*
 * Tests the check a query runs before it opens. The time a ping takes is measured with the query's
 * Now. A failure, or a ping over 20 s, starts a reconnect cycle: it disconnects, which closes the
 * connection's other open lists, then makes attempts with the query's Pause between them until the
 * setPingServerTimeout budget is spent. The cycle ends with a success line or EPingServerError,
 * and each step writes a line to the connection's debug log, read back through DebugLogFolder.
 * Tests replace Now and Pause to drive the clock, and break the settings to choose the failure.
 */
#include "DbFixture.h"
#include "DebugLogFolder.h"
#include "support/OwnServer.h"

#include "db/Errors.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

namespace {

class ServerCheckTest : public DbTest {
protected:
    // Built before each test body, so each test reads only the log lines its own check wrote.
    DebugLogFolder temp;
};

TEST_F(ServerCheckTest, AnsweringServerLogsNothingAndKeepsOtherListsOpen)
{
    auto other = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery5"));
    other->Open();
    auto q = query(QStringLiteral("SELECT 2 AS x"));
    q->Open();
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(other->Active());
    // No check ran, so there is no log file, and logLines gives an empty list when the file cannot
    // be opened.
    EXPECT_TRUE(temp.logLines().isEmpty());
}

TEST_F(ServerCheckTest, LogLineHasTheFixedLayout)
{
    // Regional separators are set for the length of the test; the expected lines show that the log
    // keeps its own date and time layout regardless.
    platform::ScopedRegionalSettings regional(QLatin1Char(','), QLatin1Char(':'));
    auto q = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery3"));
    q->setPingServerTimeout(0);
    // A fixed clock makes the timestamps known.
    q->Now = [] { return QDateTime(QDate(2025, 3, 5), QTime(7, 8, 9)); };
    conn->Disconnect();
    EXPECT_THROW(q->Open(), EPingServerError);
    const QStringList lines = temp.logLines();
    ASSERT_EQ(lines.size(), 2);
    // Layout: the date and time, "---", the query's object name, the class, then the message after
    // " : ", which is the part DebugLogFolder::messages keeps.
    EXPECT_EQ(lines[0], QStringLiteral("2025.03.05 07:08:09 --- ZQuery3: TZQuery : Reconnect cycle starting now."));
    EXPECT_EQ(lines[1], QStringLiteral("2025.03.05 07:08:09 --- ZQuery3: TZQuery : PingServer error!"));
    EXPECT_FALSE(conn->Connected());
}

TEST_F(ServerCheckTest, ASlowPingRunsAFullCycleThatClosesOtherLists)
{
    auto other = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery5"));
    other->Open();
    auto q = query(QStringLiteral("SELECT 2 AS x"));
    // The ping itself answers; the clock says it took 20001 ms.
    QDateTime t(QDate(2025, 1, 1), QTime(0, 0));
    int reads = 0;
    q->Now = [&] {
        ++reads;
        // The ping is timed from the first read of the clock to the second: t0, then t0 + 20001
        // ms, one millisecond over the 20 s limit. Later reads keep returning that value.
        if (reads == 2)
            t = t.addMSecs(20001);
        return t;
    };
    q->Open();
    EXPECT_TRUE(q->Active());
    EXPECT_FALSE(other->Active()) << "the cycle's disconnect closes the other lists";
    EXPECT_EQ(temp.messages(), (QStringList{QStringLiteral("Ping timeout (>20sec)"),
                                            QStringLiteral("Reconnect cycle starting now."),
                                            QStringLiteral("The reconnection process was successful.")}));
}

TEST_F(ServerCheckTest, ExactlyTwentySecondsIsNoTimeout)
{
    auto q = query(QStringLiteral("SELECT 2 AS x"));
    QDateTime t(QDate(2025, 1, 1), QTime(0, 0));
    int reads = 0;
    q->Now = [&] {
        // Here the second read is t0 + 20000 ms, so a ping taking exactly the limit counts as
        // answered in time.
        if (++reads == 2)
            t = t.addMSecs(20000);
        return t;
    };
    q->Open();
    EXPECT_TRUE(temp.logLines().isEmpty());
}

// A failure that no retry can mend ends the cycle at the first attempt with its
// own error: more attempts would only add failed logins on the server.
TEST_F(ServerCheckTest, FailuresNoRetryCanMendEndTheCycleAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(TZConnection&)> spoil;
        std::function<void(const Exception&)> check;
    };
    const Case cases[] = {
        {"unknown protocol", [](TZConnection& c) { c.setProtocol(QStringLiteral("postgresql-7.3")); },
         [](const Exception& e) {
             EXPECT_EQ(e.className(), QStringLiteral("EZSQLException"));
             EXPECT_EQ(e.message(), QStringLiteral("Requested database driver was not found"));
         }},
        {"refused password", [](TZConnection& c) { c.setPassword(QStringLiteral("wrong password")); },
         [](const Exception& e) {
             EXPECT_EQ(e.className(), QStringLiteral("EZSQLException"));
             EXPECT_TRUE(e.message().contains(QStringLiteral("password authentication failed"))) << e.what();
         }},
        {"missing client library",
         [](TZConnection& c) { c.setLibraryLocation(QStringLiteral("/nonexistent/libpq-missing.so")); },
         [](const Exception& e) { EXPECT_EQ(e.className(), QStringLiteral("EClientLibraryError")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DebugLogFolder log;
        conn->Disconnect();
        conn->setSettings(TestDatabase::shared().settings());
        c.spoil(*conn);
        auto q = query(QStringLiteral("SELECT 1 AS x"));
        // A budget of 30 s leaves room for retries, so a pause count of 0 shows the cycle stopped
        // at its first attempt.
        q->setPingServerTimeout(30);
        int pauses = 0;
        // Counting pauses instead of waiting keeps each case quick.
        q->Pause = [&](qint64) { ++pauses; };
        std::vector<bool> cursor;
        const QMetaObject::Connection hourGlass =
            QObject::connect(conn.get(), &TZConnection::hourGlass, [&](bool busy) { cursor.push_back(busy); });
        bool raised = false;
        try {
            q->Open();
        } catch (const Exception& e) {
            raised = true;
            c.check(e);
        }
        // Disconnected before the case ends, so the signal never reaches the lambda after cursor
        // has gone out of scope.
        QObject::disconnect(hourGlass);
        EXPECT_TRUE(raised);
        EXPECT_EQ(pauses, 0) << "a single attempt";
        EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Reconnect cycle starting now.")});
        EXPECT_EQ(cursor, (std::vector<bool>{true, false})) << "the hour-glass, then the default cursor again";
        EXPECT_FALSE(conn->Connected());
        EXPECT_FALSE(q->Active());
    }
}

// A login the server refuses for now (the role has no connection slot left) or
// a database that is not there yet may mend within the budget: those are
// retried until the budget is spent, like a server that is down.
TEST_F(ServerCheckTest, FailuresARetryCanMendAreRetriedWithinTheBudget)
{
    // The role is created only if it is absent, so the statement also runs on a database that kept
    // the role from an earlier run. CONNECTION LIMIT 0 refuses every login.
    TestDatabase::shared().exec(QStringLiteral(
        "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'quelmar_no_slots') THEN "
        "CREATE ROLE quelmar_no_slots LOGIN PASSWORD 'no-slots' CONNECTION LIMIT 0; END IF; END$$"));
    struct Case {
        const char* name;
        std::function<void(ConnectionSettings&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"too many connections for the role", [](ConnectionSettings& s) {
             s.user = QStringLiteral("quelmar_no_slots");
             s.password = QStringLiteral("no-slots");
         }, "too many connections"},
        {"missing database", [](ConnectionSettings& s) { s.database = QStringLiteral("quelmar_not_there"); },
         "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn->Disconnect();
        ConnectionSettings s = TestDatabase::shared().settings();
        c.spoil(s);
        conn->setSettings(s);
        // The connect's own error tells what happened, and is not final.
        try {
            conn->Connect();
            ADD_FAILURE() << "connected";
        } catch (const EZSQLException& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.what();
            EXPECT_FALSE(e.permanent());
            EXPECT_FALSE(e.message().contains(QLatin1String("LOCATION"))) << "no verbose parts: " << e.what();
        }
        DebugLogFolder log;
        auto q = query(QStringLiteral("SELECT 1 AS x"));
        q->setPingServerTimeout(1);
        int pauses = 0;
        q->Pause = [&](qint64) { ++pauses; };
        // The clock moves only with the pauses. 0, 400 and 800 ms are within the 1 s budget, and
        // 1200 ms, after the third pause, is past it, so three attempts and three pauses are
        // expected.
        q->Now = [start = QDateTime::currentDateTime(), &pauses] {
            return start.addMSecs(qint64(pauses) * 400); // each pause takes 400 ms of the budget
        };
        EXPECT_THROW(q->Open(), EPingServerError);
        EXPECT_EQ(pauses, 3) << "attempts until the budget is spent";
        EXPECT_EQ(log.messages().count(QStringLiteral("* reconnect: Unsuccessful")), 3);
    }
}

// With the server down every attempt is refused at once; the cycle pauses
// between attempts, so its budget makes a handful of attempts, not thousands.
TEST_F(ServerCheckTest, ADownServerGetsAFewAttemptsPerBudget)
{
    conn->Disconnect();
    ConnectionSettings down = TestDatabase::shared().settings();
    down.port = 1; // nothing listens there: refused at once, as by a stopped server
    conn->setSettings(down);
    auto q = query(QStringLiteral("SELECT 1 AS x"));
    q->setPingServerTimeout(2);
    std::vector<qint64> pauses;
    // The real pause is kept so time passes as it would; each pause is only recorded on the way.
    const auto realPause = q->Pause;
    q->Pause = [&](qint64 ms) {
        pauses.push_back(ms);
        realPause(ms);
    };
    EXPECT_THROW(q->Open(), EPingServerError);
    const QStringList m = temp.messages();
    const auto attempts = m.count(QStringLiteral("* reconnect: Unsuccessful"));
    EXPECT_GE(attempts, 2);
    // About four attempts fit into 2 s at 500 ms each; the range allows for the time the attempts
    // themselves take.
    EXPECT_LE(attempts, 6) << "2 s at a pause of 500 ms";
    EXPECT_EQ(m.size(), attempts + 2) << "the cycle's start, one line per attempt, its end";
    for (qint64 p : pauses)
        EXPECT_LE(p, 500);
    EXPECT_EQ(m.last(), QStringLiteral("PingServer error!"));
}

TEST_F(ServerCheckTest, NoCheckWhenSwitchedOff)
{
    conn->Disconnect();
    auto q = query(QStringLiteral("SELECT 1 AS x"));
    // With the connection dropped and the check off, Open connects without a reconnect cycle or
    // any log line.
    q->setPingServerBeforeOpen(false);
    q->Open(); // the platform connects by itself, once
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(temp.logLines().isEmpty());
}

TEST_F(ServerCheckTest, RefusedLoginIsAnSqlError)
{
    auto bad = TestDatabase::shared().connect();
    bad->setPassword(QStringLiteral("wrong password"));
    // A refused password raises EZSQLException from Connect itself and leaves the connection
    // closed.
    EXPECT_THROW(bad->Connect(), EZSQLException);
    EXPECT_FALSE(bad->Connected());
}

// Runs outside the fixture, on a server of its own that it stops and starts.
TEST(ServerCheckRestart, ServerBackWithinTheBudgetReconnects)
{
    REQUIRE_TEST_SERVER();
    DebugLogFolder temp;
    OwnServer server;
    ASSERT_TRUE(server.ok());
    const auto connection = server.windowConnection();
    TZConnection& c = *connection;
    TZQuery other, q;
    other.setObjectName(QStringLiteral("ZQuery5"));
    q.setObjectName(QStringLiteral("ZQuery1"));
    for (TZQuery* x : {&other, &q}) {
        x->setConnection(&c);
        x->setSQL(QStringLiteral("SELECT 1 AS x"));
    }
    other.Open();

    ASSERT_TRUE(server.stop());
    // The server comes back after 1.5 s, on another thread, while Open is retrying within its 60 s
    // budget.
    std::thread restarter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        server.start();
    });
    q.setPingServerTimeout(60);
    EXPECT_NO_THROW(q.Open());
    restarter.join();
    EXPECT_TRUE(q.Active());
    // other was opened before the stop and is closed by the cycle's disconnect.
    EXPECT_FALSE(other.Active());
    const QStringList m = temp.messages();
    ASSERT_GE(m.size(), 3);
    EXPECT_EQ(m.first(), QStringLiteral("Reconnect cycle starting now."));
    // The first attempt falls while the server is still stopped.
    EXPECT_EQ(m[1], QStringLiteral("* reconnect: Unsuccessful"));
    EXPECT_EQ(m.last(), QStringLiteral("The reconnection process was successful."));

    // Stopped for longer than the budget: the open fails.
    ASSERT_TRUE(server.stop());
    // q is closed so the next Open runs the check again, now with a 1 s budget that the stopped
    // server cannot meet.
    q.Close();
    q.setPingServerTimeout(1);
    EXPECT_THROW(q.Open(), EPingServerError);
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(temp.messages().last(), QStringLiteral("PingServer error!"));
}

} // namespace
