// A COMMIT whose answer is lost on the way (its server process ended while
// the COMMIT waited): the program asks the server on a new session what
// became of the transaction and says so, saved or unchanged, or that it
// cannot be told while the server is away. Never "unchanged" on a guess.
//
// On a server of the test's own that waits for a synchronous standby that
// never comes: every COMMIT of the program's session is written there, then
// waits for the standby, so its process can be ended after the commit and
// before the answer. The test's own sessions commit without waiting.

#include "support/OwnServer.h"

#include "db/Connection.h"
#include "db/Errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using Fate = EZSQLException::CommitFate;

enum class Gate { RowLock, Standby };
enum class End { Terminate, StopServer };

struct LostCommit {
    const char* name;
    Gate gate;   // what the COMMIT waits for when its process ends
    End end;     // how it ends
    bool saved;  // what the server holds afterwards
    bool committedAfterLostAnswer;
    Fate fate;   // the error's, when Commit raised
};

const LostCommit kCases[] = {
    // A deferred trigger waits for a row another session holds: the COMMIT
    // has not committed when its process goes.
    {"waiting for a lock, ended", Gate::RowLock, End::Terminate, false, false, Fate::RolledBack},
    // Written, waiting for the standby: committed, though the answer never came.
    {"written, waiting for the standby, ended", Gate::Standby, End::Terminate, true, true, Fate::NotInDoubt},
    // The same, and no server to ask afterwards.
    {"written, waiting for the standby, server stopped", Gate::Standby, End::StopServer, true, false, Fate::InDoubt},
};

// A session of the test's own, whose commits do not wait for the standby.
std::unique_ptr<TZConnection> adminSession(const OwnServer& server)
{
    auto c = server.windowConnection();
    c->execute(QStringLiteral("SET synchronous_commit = local"));
    return c;
}

} // namespace

TEST(LostCommitTest, IsToldAsSavedUnchangedOrInDoubtAsTheServerSays)
{
    OwnServer server;
    ASSERT_TRUE(server.ok());
    {
        auto admin = adminSession(server);
        admin->execute(QStringLiteral(
            "CREATE TABLE commit_gate (id int PRIMARY KEY); INSERT INTO commit_gate VALUES (1);"
            "CREATE TABLE commit_probe (id int);"
            "CREATE FUNCTION commit_probe_waits() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN IF NEW.id = 1 THEN PERFORM 1 FROM commit_gate WHERE id = 1 FOR UPDATE; END IF; "
            "RETURN NULL; END$$;"
            "CREATE CONSTRAINT TRIGGER commit_probe_gate AFTER INSERT ON commit_probe DEFERRABLE INITIALLY "
            "DEFERRED FOR EACH ROW EXECUTE FUNCTION commit_probe_waits()"));
        // The throwaway cluster commits without waiting (synchronous_commit
        // off); the program's sessions wait here, for a standby that is not there.
        admin->execute(QStringLiteral("ALTER SYSTEM SET synchronous_commit = on"));
        admin->execute(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = 'quelmar_absent_standby'"));
        admin->execute(QStringLiteral("SELECT pg_reload_conf()"));
    }

    for (const LostCommit& c : kCases) {
        SCOPED_TRACE(c.name);
        if (!server.start()) // after the case that stops it; a running server stays
            return;
        auto admin = adminSession(server);
        admin->execute(QStringLiteral("TRUNCATE commit_probe"));
        auto holder = adminSession(server);
        if (c.gate == Gate::RowLock)
            holder->execute(QStringLiteral("BEGIN; SELECT 1 FROM commit_gate FOR UPDATE"));

        auto program = server.windowConnection();
        // A new session reads the reloaded setting once the server has it.
        for (int i = 0; i < 100 && program->execute(QStringLiteral("SHOW synchronous_standby_names")).text(0, 0)
                                       != QLatin1String("quelmar_absent_standby");
             ++i) {
            program->Disconnect();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            program->Connect();
        }
        const QString pid = program->execute(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0);

        // Once the COMMIT waits, its process is ended from another thread.
        std::atomic<bool> ended{false};
        std::string enderError;
        std::thread ender([&] {
            try {
                auto watcher = adminSession(server);
                for (int i = 0; i < 600 && !ended; ++i) {
                    const PgResult waiting = watcher->execute(
                        QStringLiteral("SELECT wait_event FROM pg_stat_activity WHERE pid = $1::text::int "
                                       "AND state = 'active' AND query = 'COMMIT'"),
                        {pid});
                    if (waiting.rows() == 1 && !waiting.isNull(0, 0)) {
                        if (c.end == End::Terminate)
                            watcher->execute(QStringLiteral("SELECT pg_terminate_backend($1::text::int, 10000)"),
                                             {pid});
                        else
                            server.stop();
                        ended = true;
                    } else {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                }
            } catch (const Exception& e) {
                enderError = e.message().toStdString();
            }
        });

        program->StartTransaction();
        program->execute(QStringLiteral("INSERT INTO commit_probe VALUES (1)"));
        bool committedAfterLostAnswer = false;
        Fate fate = Fate::NotInDoubt;
        try {
            committedAfterLostAnswer =
                program->Commit() == TZConnection::CommitResult::CommittedAfterLostAnswer;
        } catch (const EZSQLException& e) {
            fate = e.commitFate();
            EXPECT_TRUE(e.sessionLost()) << e.what();
        }
        ender.join();
        ASSERT_TRUE(ended) << enderError;
        EXPECT_EQ(committedAfterLostAnswer, c.committedAfterLostAnswer);
        EXPECT_EQ(int(fate), int(c.fate));
        EXPECT_FALSE(program->InTransaction());

        // What the server holds, asked after the server is back.
        holder.reset();
        ASSERT_TRUE(server.start());
        auto check = adminSession(server);
        EXPECT_EQ(check->execute(QStringLiteral("SELECT count(*) FROM commit_probe")).text(0, 0),
                  c.saved ? QStringLiteral("1") : QStringLiteral("0"));
    }
}
