// Waiting for the server never freezes the program and never lasts for ever:
// timers and paints go on while a statement is slow for real (a lock held by
// another session, a sleeping server), a second statement on the waiting
// session is refused rather than interleaved, a statement past its limit is
// cancelled on the server, and a ping against a server process that no longer
// runs (SIGSTOP) is cut short and followed by the reconnect cycle.

#include "DbFixture.h"
#include "DebugLogFolder.h"

#include "db/Errors.h"
#include "db/ServerWait.h"
#include "db/WaitMonitor.h"
#include "support/ServerActivity.h"
#include "support/StoppedProcess.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>

namespace {

// Another session of the test database, for holding locks and watching.
std::unique_ptr<TZConnection> otherSession()
{
    auto c = TestDatabase::shared().connect();
    c->Connect();
    return c;
}

// A widget that counts its paints.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class ServerWaitTest : public DbTest {};

// A statement that waits for a lock another session holds: meanwhile timers
// fire, a widget paints, and even another session can be used; when the lock
// goes, the statement's answer arrives as usual.
TEST_F(ServerWaitTest, TimersAndPaintsGoOnWhileAStatementWaitsForALock)
{
    auto holder = otherSession();
    holder->StartTransaction();
    holder->execute(QStringLiteral("LOCK TABLE scratch IN ACCESS EXCLUSIVE MODE"));

    PaintCounter widget;
    widget.resize(50, 50);
    widget.show();
    QCoreApplication::processEvents();
    const int paintsBefore = widget.paints;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        widget.update();
    });
    ticker.start(10);
    // The holder lets go after a while, from a timer of the waiting program.
    QTimer::singleShot(400, [&] { holder->Commit(); });

    const PgResult r = conn->execute(QStringLiteral("SELECT count(*) FROM scratch"));
    EXPECT_EQ(r.text(0, 0), QStringLiteral("0"));
    EXPECT_GT(ticks, 5) << "the timer fired during the wait";
    EXPECT_GT(widget.paints, paintsBefore) << "the widget painted during the wait";
    EXPECT_FALSE(WaitMonitor::instance().waiting());
}

// Whatever a timer would send on the session while it waits is refused, not
// interleaved: the plain statement, a list's open (its server check), a
// write. The waiting statement ends as it would have, and the session goes on.
TEST_F(ServerWaitTest, ASecondStatementOnAWaitingSessionIsRefused)
{
    conn->execute(QStringLiteral("INSERT INTO scratch (name, qty) VALUES ('a', 1)"));
    auto list = query(QStringLiteral("SELECT * FROM scratch"), QStringLiteral("ZQuery4"));
    list->Open();
    list->Edit();
    list->FieldByName(QStringLiteral("qty")).setValue(2.0);
    auto other = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery5"));

    struct Attempt {
        const char* name;
        std::function<void()> send;
        QString refusal;
    };
    std::vector<Attempt> attempts = {
        {"statement", [&] { conn->execute(QStringLiteral("SELECT 2")); }, {}},
        {"list open", [&] { other->Open(); }, {}},
        {"post", [&] { list->Post(); }, {}},
        {"disconnect", [&] { conn->Disconnect(); }, {}},
    };
    QTimer::singleShot(100, [&] {
        for (Attempt& a : attempts) {
            try {
                a.send();
            } catch (const ESessionBusy& e) {
                a.refusal = e.message();
            } catch (const Exception& e) {
                a.refusal = QStringLiteral("wrong error: ") + e.className() + QStringLiteral(" ") + e.message();
            }
        }
    });
    const PgResult r = conn->execute(QStringLiteral("SELECT pg_sleep(0.5), 'done'"));
    EXPECT_EQ(r.text(0, 1), QStringLiteral("done"));
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.refusal, QStringLiteral("ZConnection1: the database session is busy with another statement"));
    }
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(list->State(), dsEdit) << "the refused post keeps the row in edit";
    EXPECT_TRUE(conn->Connected());
    list->Post();
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT qty FROM scratch")).text(0, 0), QStringLiteral("2"));
}

// A statement that goes on past the connection's limit is cancelled on the
// server and ends in its error; the session is dropped (a transaction with it)
// and the next statement opens a new one.
TEST_F(ServerWaitTest, AStatementPastItsLimitIsCancelledOnTheServer)
{
    ConnectionSettings s = conn->settings();
    s.queryTimeout = 1;
    conn->setSettings(s);
    auto watcher = otherSession();
    conn->StartTransaction();
    conn->execute(QStringLiteral("INSERT INTO scratch (name) VALUES ('lost')"));
    try {
        conn->execute(QStringLiteral("SELECT pg_sleep(30) AS quelmar_slow_statement"));
        ADD_FAILURE() << "no error";
    } catch (const EZSQLException& e) {
        EXPECT_TRUE(e.timedOut());
        EXPECT_EQ(e.timeoutSeconds(), 1);
        EXPECT_TRUE(e.sessionLost());
        EXPECT_FALSE(e.abandoned());
    }
    EXPECT_FALSE(conn->Connected());
    EXPECT_TRUE(conn->TransactionLost());
    conn->Rollback();
    // The cancel reaches the server; its process goes with the session.
    EXPECT_EQ(activeStatementsSettled(*watcher, QStringLiteral("quelmar_slow_statement")), 0)
        << "nothing of the statement runs on the server";
    EXPECT_EQ(watcher->execute(QStringLiteral("SELECT count(*) FROM scratch")).text(0, 0), QStringLiteral("0"));
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT 'again'")).text(0, 0), QStringLiteral("again"));
}

// The server process of the session is stopped (SIGSTOP): the empty
// statement of the ping gets no answer. The ping is cut short at its limit
// (here shortened), counts as too slow, and the reconnect cycle follows as
// for a ping that answered too late: its disconnect closes the other lists,
// and a new session opens the list. The stopped process is resumed at the end.
TEST_F(ServerWaitTest, APingToAStoppedServerProcessIsCutShortAndTheCycleFollows)
{
    DebugLogFolder log;
    auto watcher = otherSession();
    auto other = query(QStringLiteral("SELECT 1 AS x"), QStringLiteral("ZQuery5"));
    auto q = query(QStringLiteral("SELECT pg_backend_pid() AS pid"), QStringLiteral("ZQuery3"));
    q->PingLimitMs = 1500;
    q->Open();
    const int oldPid = q->FieldByName(QStringLiteral("pid")).AsInteger();
    q->Close();
    other->Open();
    StoppedProcess stopped(oldPid);
    ASSERT_TRUE(stopped.stopped()) << "the test runs where it may signal the server's processes";

    q->Open();
    EXPECT_EQ(log.messages(), (QStringList{QStringLiteral("Ping timeout (>20sec)"),
                                           QStringLiteral("Reconnect cycle starting now."),
                                           QStringLiteral("The reconnection process was successful.")}));
    EXPECT_TRUE(q->Active());
    EXPECT_FALSE(other->Active()) << "the cycle's disconnect closes the other lists";
    EXPECT_NE(q->FieldByName(QStringLiteral("pid")).AsInteger(), oldPid) << "a new server process";
    stopped.resume();
    // Once it runs again, the old process sees the cancel and its closed
    // connection, and ends.
    bool gone = false;
    for (int i = 0; i < 50 && !gone; ++i) {
        gone = watcher->execute(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = $1"), {oldPid})
                   .text(0, 0)
            == QLatin1String("0");
        if (!gone)
            ServerWait::pause(100);
    }
    EXPECT_TRUE(gone);
}

// The application is told to quit while a statement waits (as Qt does when
// the last window goes): from then on every local loop returns at once. The
// wait ends as abandoned instead of going round until its limit, the statement
// is cancelled on the server, and a wait after it ends the same way.
TEST_F(ServerWaitTest, AWaitWhoseLoopIsToldToQuitEndsAsAbandoned)
{
    auto holder = otherSession();
    holder->StartTransaction();
    holder->execute(QStringLiteral("LOCK TABLE scratch IN ACCESS EXCLUSIVE MODE"));
    ConnectionSettings s = conn->settings();
    s.queryTimeout = 60;
    conn->setSettings(s);

    bool abandoned = false, timedOut = false, answered = false;
    ServerWait::Outcome pauseAfterIt = ServerWait::Outcome::Ready;
    // A handler of the main loop, as in the program.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
        try {
            conn->execute(QStringLiteral("SELECT count(*) AS quelmar_told_to_quit FROM scratch"));
            answered = true;
        } catch (const EZSQLException& e) {
            abandoned = e.abandoned();
            timedOut = e.timedOut();
        }
        pauseAfterIt = ServerWait::pause(60000);
    });
    QCoreApplication::exec();

    EXPECT_FALSE(answered);
    EXPECT_TRUE(abandoned);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(pauseAfterIt, ServerWait::Outcome::Abandoned);
    EXPECT_FALSE(WaitMonitor::instance().waiting());
    EXPECT_EQ(activeStatementsSettled(*holder, QStringLiteral("quelmar_told_to_quit")), 0)
        << "the statement was cancelled on the server";
    holder->Rollback();
}
