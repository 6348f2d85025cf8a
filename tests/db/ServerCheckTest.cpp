#include "DbFixture.h"

#include "db/BusyCursor.h"
#include "db/Errors.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <thread>

namespace {

// Points the program's temporary folder at a folder of the test's own.
class ScopedTempDir {
public:
    ScopedTempDir() : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", dir_.path().toUtf8()); }
    ~ScopedTempDir()
    {
        if (old_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_);
    }
    QStringList logLines(const QString& connectionName = QStringLiteral("ZConnection1")) const
    {
        QFile f(QDir(TZQuery::GetProgramTempDir()).filePath(connectionName + QStringLiteral("_debug.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    // The message part of each line.
    QStringList messages() const
    {
        QStringList out;
        for (const QString& l : logLines())
            out << l.section(QStringLiteral(" : "), 1);
        return out;
    }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

class ServerCheckTest : public DbTest {
protected:
    ScopedTempDir temp;
};

TEST_F(ServerCheckTest, AnsweringServerLogsNothingAndKeepsOtherListsOpen)
{
    auto other = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery5"));
    other->Open();
    auto q = query(QStringLiteral("SELECT 2 AS x"));
    q->Open();
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(other->Active());
    EXPECT_TRUE(temp.logLines().isEmpty());
}

TEST_F(ServerCheckTest, LogLineHasTheFixedLayout)
{
    platform::ScopedRegionalSettings regional(QLatin1Char(','), QLatin1Char(':'));
    auto q = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery3"));
    q->setPingServerTimeout(0);
    q->Now = [] { return QDateTime(QDate(2025, 3, 5), QTime(7, 8, 9)); };
    conn->Disconnect();
    EXPECT_THROW(q->Open(), EPingServerError);
    const QStringList lines = temp.logLines();
    ASSERT_EQ(lines.size(), 2);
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
        if (++reads == 2)
            t = t.addMSecs(20000);
        return t;
    };
    q->Open();
    EXPECT_TRUE(temp.logLines().isEmpty());
}

TEST_F(ServerCheckTest, UnknownProtocolSpendsTheBudgetAndFails)
{
    conn->Disconnect();
    conn->setProtocol(QStringLiteral("postgresql-7.3"));
    auto q = query(QStringLiteral("SELECT 1 AS x"));
    q->setPingServerTimeout(1);
    EXPECT_THROW(q->Open(), EPingServerError);
    const QStringList m = temp.messages();
    ASSERT_GE(m.size(), 3);
    EXPECT_EQ(m.first(), QStringLiteral("Reconnect cycle starting now."));
    EXPECT_EQ(m[1], QStringLiteral("* reconnect: Unsuccessful"));
    EXPECT_EQ(m.last(), QStringLiteral("PingServer error!"));
    try {
        conn->Connect();
        FAIL();
    } catch (const EZSQLException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Requested database driver was not found"));
    }
}

TEST_F(ServerCheckTest, MissingClientLibraryEndsTheCycleAtOnceWithItsOwnError)
{
    conn->Disconnect();
    conn->setLibraryLocation(QStringLiteral("/nonexistent/libpq-missing.so"));
    auto q = query(QStringLiteral("SELECT 1 AS x"));
    q->setPingServerTimeout(30);
    std::vector<bool> cursor;
    busyCursor::setHook([&](bool busy) { cursor.push_back(busy); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(q->Open(), EClientLibraryError);
    busyCursor::setHook({});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(temp.messages(), QStringList{QStringLiteral("Reconnect cycle starting now.")});
    EXPECT_EQ(cursor, (std::vector<bool>{true, false})) << "the hour-glass, then the default cursor again";
}

TEST_F(ServerCheckTest, NoCheckWhenSwitchedOff)
{
    conn->Disconnect();
    auto q = query(QStringLiteral("SELECT 1 AS x"));
    q->setPingServerBeforeOpen(false);
    q->Open(); // the platform connects by itself, once
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(temp.logLines().isEmpty());
}

TEST_F(ServerCheckTest, RefusedLoginIsAnSqlError)
{
    auto bad = TestDatabase::shared().connect();
    bad->setPassword(QStringLiteral("wrong password"));
    EXPECT_THROW(bad->Connect(), EZSQLException);
    EXPECT_FALSE(bad->Connected());
}

// A server of the test's own, so that it can be stopped and started again.
class OwnServer {
public:
    OwnServer()
    {
        // Below the ephemeral range: the cycle's rapid connects to a port in
        // that range can end up connected to themselves and hold the port.
        port_ = 23000 + int(QCoreApplication::applicationPid() % 1000);
        ok_ = script({QStringLiteral("start"), dir_.path(), QString::number(port_)});
    }
    ~OwnServer() { script({QStringLiteral("stop"), dir_.path()}); }
    bool ok() const { return ok_; }
    bool stop() { return script({QStringLiteral("stop"), dir_.path()}); }
    bool start() { return script({QStringLiteral("start"), dir_.path(), QString::number(port_)}); }
    ConnectionSettings settings() const
    {
        ConnectionSettings s = TestDatabase::shared().settings();
        s.hostName = QStringLiteral("127.0.0.1");
        s.port = port_;
        s.database = QStringLiteral("postgres");
        s.user = QStringLiteral("quelmar");
        s.password = QStringLiteral("quelmar-test");
        return s;
    }

private:
    bool script(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QUELMAR_PG_PASSWORD"), QStringLiteral("quelmar-test"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUELMAR_SOURCE_DIR "/scripts/pg-cluster.sh"), args);
        const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
        if (!ok)
            ADD_FAILURE() << "pg-cluster.sh " << args.join(QLatin1Char(' ')).toStdString() << ": "
                          << p.readAll().toStdString();
        return ok;
    }
    QTemporaryDir dir_{QStringLiteral("/tmp/quelmar-own-pg-XXXXXX")};
    int port_ = 0;
    bool ok_ = false;
};

TEST(ServerCheckRestart, ServerBackWithinTheBudgetReconnects)
{
    REQUIRE_TEST_SERVER();
    ScopedTempDir temp;
    OwnServer server;
    ASSERT_TRUE(server.ok());
    TZConnection c;
    c.setObjectName(QStringLiteral("ZConnection1"));
    c.setSettings(server.settings());
    c.Connect();
    TZQuery other, q;
    other.setObjectName(QStringLiteral("ZQuery5"));
    q.setObjectName(QStringLiteral("ZQuery1"));
    for (TZQuery* x : {&other, &q}) {
        x->setConnection(&c);
        x->setSQL(QStringLiteral("SELECT 1 AS x"));
    }
    other.Open();

    ASSERT_TRUE(server.stop());
    std::thread restarter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        server.start();
    });
    q.setPingServerTimeout(60);
    EXPECT_NO_THROW(q.Open());
    restarter.join();
    EXPECT_TRUE(q.Active());
    EXPECT_FALSE(other.Active());
    const QStringList m = temp.messages();
    ASSERT_GE(m.size(), 3);
    EXPECT_EQ(m.first(), QStringLiteral("Reconnect cycle starting now."));
    EXPECT_EQ(m[1], QStringLiteral("* reconnect: Unsuccessful"));
    EXPECT_EQ(m.last(), QStringLiteral("The reconnection process was successful."));

    // Stopped for longer than the budget: the open fails.
    ASSERT_TRUE(server.stop());
    q.Close();
    q.setPingServerTimeout(1);
    EXPECT_THROW(q.Open(), EPingServerError);
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(temp.messages().last(), QStringLiteral("PingServer error!"));
}

} // namespace
