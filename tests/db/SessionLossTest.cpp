// A session that the server ended (a restart, a network blip, an idle
// time-out) or a server that is down or silent: writes check the session
// before sending, a change that cannot reach the server stays in the row, and
// nothing waits for ever.

#include "DbFixture.h"
#include "DebugLogFolder.h"
#include "support/OwnServer.h"
#include "support/SilentListener.h"

#include "db/Errors.h"

#include <chrono>
#include <thread>

namespace {

// Ends the connection's session on the server, as a restart would.
void endSessionOnServer(TZConnection& c)
{
    const QString pid = c.execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
    TestDatabase::shared().exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
}

class SessionLossTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return;
        conn->execute(QStringLiteral("INSERT INTO scratch (name, qty) VALUES ('a', 1), ('b', 2)"));
    }
    QString scratch(const QString& select)
    {
        auto c = TestDatabase::shared().connect();
        c->Connect();
        return c->execute(QStringLiteral("SELECT ") + select + QStringLiteral(" FROM scratch")).text(0, 0);
    }
    DebugLogFolder log;
};

// Every kind of write after the server ended the session: the check before
// sending finds the broken session, resets it once, and the statement goes
// out once on the new session; the other lists stay open.
TEST_F(SessionLossTest, WritesAfterADroppedSessionGoOutOnceOnANewSession)
{
    struct Case {
        const char* name;
        std::function<void(TZQuery&)> write;
        const char* check; // an expression over scratch
        const char* expected;
    };
    const Case cases[] = {
        {"edit", [](TZQuery& q) {
             q.Edit();
             q.FieldByName(QStringLiteral("qty")).setValue(42.0);
             q.Post();
         }, "string_agg(qty::text, ',' ORDER BY kod)", "42,2"},
        {"insert", [](TZQuery& q) {
             q.Append();
             q.FieldByName(QStringLiteral("name")).setValue(QStringLiteral("new"));
             q.Post();
         }, "count(*) FILTER (WHERE name = 'new') || '/' || count(*)", "1/3"},
        {"delete", [](TZQuery& q) { q.Delete(); }, "count(*)", "1"},
        {"one-off statement", [](TZQuery& q) {
             TZQuery one;
             one.setConnection(q.Connection());
             one.setPingServerBeforeOpen(false);
             one.setSQL(QStringLiteral("UPDATE scratch SET note = 'done'"));
             one.ExecSQL();
         }, "count(*) FILTER (WHERE note = 'done')", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        conn->execute(QStringLiteral("TRUNCATE scratch RESTART IDENTITY;"
                                     "INSERT INTO scratch (name, qty) VALUES ('a', 1), ('b', 2)"));
        auto other = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery5"));
        auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"), QStringLiteral("ZQuery4"));
        other->Open();
        q->Open();
        endSessionOnServer(*conn);

        EXPECT_NO_THROW(c.write(*q));
        EXPECT_EQ(scratch(QString::fromLatin1(c.check)), QString::fromLatin1(c.expected));
        EXPECT_TRUE(other->Active()) << "no list closed for it";
        EXPECT_TRUE(q->Active());
        EXPECT_EQ(q->State(), dsBrowse);
        EXPECT_TRUE(log.logLines().isEmpty()) << "a write check is no reconnect cycle";
    }
}

// After a failed write the session object stays: the next open pings, resets
// once and keeps the other lists, instead of a full cycle that closes them.
TEST_F(SessionLossTest, AnOpenAfterADroppedSessionResetsItAndKeepsTheOtherLists)
{
    auto other = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery1"));
    other->Open();
    endSessionOnServer(*conn);
    EXPECT_THROW(conn->execute(QStringLiteral("SELECT 1")), EZSQLException);
    EXPECT_TRUE(conn->Connected()) << "a session object, broken, still exists";
    auto q = query(QStringLiteral("SELECT 2 AS x"), QStringLiteral("ZQuery4"));
    q->Open();
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(other->Active());
    EXPECT_TRUE(log.logLines().isEmpty());
}

TEST_F(SessionLossTest, AStatementLostInFlightSaysSoAndIsNotSentAgain)
{
    auto q = query(QStringLiteral("SELECT * FROM scratch ORDER BY kod"), QStringLiteral("ZQuery4"));
    q->Open();
    const QString pid = conn->execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
    // The session ends while the statement runs on the server.
    conn->execute(QStringLiteral("CREATE OR REPLACE FUNCTION scratch_slow() RETURNS trigger LANGUAGE plpgsql AS $$"
                                 " BEGIN PERFORM pg_sleep(2); RETURN NEW; END $$;"
                                 "CREATE TRIGGER scratch_slow BEFORE INSERT ON scratch"
                                 " FOR EACH ROW EXECUTE FUNCTION scratch_slow()"));
    std::thread killer([pid] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        TestDatabase::shared().exec(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
    });
    q->Append();
    q->FieldByName(QStringLiteral("name")).setValue(QStringLiteral("flight"));
    try {
        q->Post();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(e.sessionLost());
        EXPECT_TRUE(e.rowKept()) << e.what();
        EXPECT_EQ(e.dataSetName(), QStringLiteral("ZQuery4"));
    }
    killer.join();
    EXPECT_EQ(q->State(), dsInsert) << "the row waits for the clerk";
    EXPECT_EQ(q->FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("flight"));
    EXPECT_EQ(scratch(QStringLiteral("count(*) FILTER (WHERE name = 'flight')")), QStringLiteral("0"))
        << "the terminated INSERT rolled back, and nothing sent it again";
    TestDatabase::shared().exec(QStringLiteral("DROP TRIGGER scratch_slow ON scratch"));
}

TEST_F(SessionLossTest, ATransactionLostWithItsSessionRefusesEveryStatementUntilRolledBack)
{
    conn->StartTransaction();
    conn->execute(QStringLiteral("DELETE FROM scratch"));
    endSessionOnServer(*conn);
    try {
        conn->CheckSessionForWrite();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(e.sessionLost());
    }
    EXPECT_TRUE(conn->TransactionLost());
    // Not even a session restored meanwhile may take the rest of it.
    EXPECT_TRUE(conn->PingServer());
    EXPECT_THROW(conn->execute(QStringLiteral("INSERT INTO scratch (name) VALUES ('half')")), EZSQLException);
    EXPECT_THROW(conn->Commit(), EZSQLException);
    conn->Rollback();
    EXPECT_FALSE(conn->InTransaction());
    EXPECT_EQ(scratch(QStringLiteral("count(*)")), QStringLiteral("2")) << "the DELETE went with the session";
    EXPECT_NO_THROW(conn->execute(QStringLiteral("SELECT 1")));
}

// The server is down while the clerk posts a correction: the row stays in
// edit with the typed value, the lists stay open, and the next post once the
// server is back saves it, once.
TEST(SessionLossDownServer, APostWhileTheServerIsDownKeepsTheRowForTheNextPost)
{
    REQUIRE_TEST_SERVER();
    DebugLogFolder log;
    OwnServer server;
    ASSERT_TRUE(server.ok());
    const auto connection = server.windowConnection(2);
    TZConnection& c = *connection;
    c.execute(QStringLiteral("CREATE TABLE scratch (kod integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                             " qty double precision); INSERT INTO scratch (qty) VALUES (5)"));
    TZQuery other, q;
    other.setObjectName(QStringLiteral("ZQuery1"));
    q.setObjectName(QStringLiteral("ZQuery4"));
    other.setConnection(&c);
    q.setConnection(&c);
    other.setSQL(QStringLiteral("SELECT 1 AS x"));
    q.setSQL(QStringLiteral("SELECT * FROM scratch"));
    other.Open();
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("qty")).setValue(42.0);

    ASSERT_TRUE(server.stop());
    try {
        q.Post();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(e.sessionLost());
        EXPECT_TRUE(e.rowKept()) << e.what();
        EXPECT_EQ(e.dataSetName(), QStringLiteral("ZQuery4"));
    }
    EXPECT_EQ(q.State(), dsEdit);
    EXPECT_DOUBLE_EQ(q.FieldByName(QStringLiteral("qty")).AsFloat(), 42.0);
    EXPECT_TRUE(other.Active());
    EXPECT_TRUE(c.Connected());

    ASSERT_TRUE(server.start());
    EXPECT_NO_THROW(q.Post());
    EXPECT_EQ(q.State(), dsBrowse);
    TZConnection check;
    check.setSettings(server.settings());
    check.Connect();
    EXPECT_EQ(check.execute(QStringLiteral("SELECT string_agg(qty::text, ',') FROM scratch")).text(0, 0),
              QStringLiteral("42"));
    EXPECT_TRUE(other.Active());
    EXPECT_TRUE(log.logLines().isEmpty());
}

// The server stores a correction and the session breaks before its answer
// comes. Made for real: the server is set to wait for a synchronous standby
// that does not exist, so the UPDATE is committed and then waits; the session
// is ended there (pg_terminate_backend), and the server drops the answer with
// it. The next post finds the row holding what it sent and counts it saved,
// not changed by someone else.
TEST(SessionLossLostAnswer, ACorrectionStoredBeforeItsAnswerWasLostIsSavedByTheNextPost)
{
    REQUIRE_TEST_SERVER();
    DebugLogFolder log;
    OwnServer server;
    ASSERT_TRUE(server.ok());
    const auto setUp = [&server](const QString& sql) {
        TZConnection c;
        c.setSettings(server.settings());
        c.Connect();
        c.execute(sql);
    };
    setUp(QStringLiteral("CREATE TABLE scratch (kod integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,"
                         " name varchar(10), qty double precision); INSERT INTO scratch (name, qty) VALUES ('a', 5)"));
    // Every process of the server reads the settings at its start (the test
    // clusters commit without waiting otherwise).
    setUp(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = 'absent_standby'"));
    setUp(QStringLiteral("ALTER SYSTEM SET synchronous_commit = on"));
    ASSERT_TRUE(server.stop() && server.start());

    const auto connection = server.windowConnection();
    TZConnection& c = *connection;
    TZConnection admin;
    admin.setSettings(server.settings());
    admin.Connect();
    const auto stored = [&admin] {
        return admin.execute(QStringLiteral("SELECT name || ' ' || qty FROM scratch")).text(0, 0);
    };
    TZQuery q;
    q.setObjectName(QStringLiteral("ZQuery4"));
    q.setConnection(&c);
    q.setSQL(QStringLiteral("SELECT * FROM scratch"));
    q.Open();
    q.Edit();
    q.FieldByName(QStringLiteral("name")).setAsString(QStringLiteral("b"));
    q.FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("42.5"));

    const QString pid = c.execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);
    bool sawCommitWait = false;
    std::thread killer([&server, pid, &sawCommitWait] {
        TZConnection k;
        k.setSettings(server.settings());
        k.Connect();
        for (int i = 0; i < 300 && !sawCommitWait; ++i) {
            sawCommitWait = k.execute(QStringLiteral("SELECT count(*) FROM pg_stat_activity"
                                                     " WHERE pid = %1 AND wait_event = 'SyncRep'").arg(pid))
                                .text(0, 0) == QLatin1String("1");
            if (!sawCommitWait)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        k.execute(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
    });
    try {
        q.Post();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(e.sessionLost()) << e.what();
        EXPECT_TRUE(e.rowKept());
        // The connection's words for the break, nothing the client added
        // after it while it read the closed socket.
        EXPECT_TRUE(e.message().contains(QStringLiteral("server closed the connection unexpectedly"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("invalid socket"))) << e.what();
    }
    killer.join();
    ASSERT_TRUE(sawCommitWait) << "the UPDATE reached its commit";
    EXPECT_EQ(stored(), QStringLiteral("b 42.5")) << "the server stored it";
    EXPECT_EQ(q.State(), dsEdit) << "the program could not know";

    // The post again (an UPDATE that matches no row and a read, neither of
    // which waits for the standby).
    EXPECT_NO_THROW(q.Post());
    EXPECT_EQ(q.State(), dsBrowse);
    EXPECT_EQ(stored(), QStringLiteral("b 42.5"));

    // What the row holds now is what the next edit is compared with.
    admin.execute(QStringLiteral("ALTER SYSTEM RESET synchronous_standby_names"));
    admin.execute(QStringLiteral("ALTER SYSTEM RESET synchronous_commit"));
    ASSERT_TRUE(server.stop() && server.start());
    q.Edit();
    q.FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("7"));
    EXPECT_NO_THROW(q.Post());
    EXPECT_EQ(q.State(), dsBrowse);
    admin.Disconnect();
    admin.Connect();
    EXPECT_EQ(stored(), QStringLiteral("b 7"));
}

// A server that accepts the connection and never answers ends in an error
// after the connect time-out, not in a frozen program.
TEST(SessionLossSilentServer, ASilentServerEndsInAnErrorAfterTheConnectTimeOut)
{
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    TZConnection c;
    ConnectionSettings s;
    s.protocol = QStringLiteral("postgresql-8");
    s.hostName = QStringLiteral("127.0.0.1");
    s.port = silent.port();
    s.database = QStringLiteral("postgres");
    s.user = QStringLiteral("quelmar");
    s.connectTimeout = 2;
    c.setSettings(s);
    const auto start = std::chrono::steady_clock::now();
    try {
        c.Connect();
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("timeout"))) << e.what();
        EXPECT_FALSE(e.permanent()) << "a silent server may answer again";
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "no endless wait";
    EXPECT_FALSE(c.Connected());
    // A session that never started has nothing to cancel; a cancel request
    // would only wait on the same silent server (and the process's exit on it).
    EXPECT_EQ(silent.connectionsMade(), 1);
}

} // namespace
