#pragma once
// PqSession: one libpq session (an owned PGconn), used without blocking.
//
// Connecting, resetting, sending a statement and reading its results go
// through libpq's non-blocking calls; whenever the server has to answer first,
// the session waits through ServerWait, so the window stays alive, and every
// such wait has a deadline. A wait that passes its deadline, or that the clerk
// abandons, ends the same way: the server is asked to cancel what the session
// is doing (libpq's cancel request, sent from a helper thread since it opens a
// connection of its own and blocks: HelperThreads.h), and the session is closed. Whatever the statement
// did is then the server's business: an open transaction rolls back there.
//
// A statement can also be sent and left to run (send), its results read as
// they come in (readAvailable, e.g. on socket activity) and collected later
// (finish): the window goes on meanwhile.
//
// Not thread-safe; used by one thread (the one that made it).

#include "db/PgResult.h"
#include "db/PqLibrary.h"
#include "db/ServerWait.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <utility>
#include <vector>

struct EncodedParams;
class EZSQLException;

// libpq's keyword/value connection parameters.
using ConnectKeywords = std::vector<std::pair<QByteArray, QByteArray>>;

// The keywords as libpq's two null-terminated arrays; they point into the
// keywords, which must outlive them.
struct ConnectKeywordArrays {
    explicit ConnectKeywordArrays(const ConnectKeywords& keywords)
    {
        for (const auto& [key, value] : keywords) {
            keys.push_back(key.constData());
            values.push_back(value.constData());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
    }
    std::vector<const char*> keys, values;
};

class PqSession {
public:
    using Outcome = ServerWait::Outcome;

    // What a statement brought back. With a Ready outcome: the first result
    // that failed, else the last one (null when the session broke before any
    // came). Otherwise (TimedOut, Abandoned) the session has been cancelled and
    // closed, and there is no result.
    struct Reply {
        Outcome outcome = Outcome::Ready;
        PgResult result;
    };

    // Starts connecting; finishConnect (or readAvailable-driven polling by
    // the owner) completes it. Throws EZSQLException when libpq refuses at once.
    PqSession(const PqApi& api, const ConnectKeywords& keywords);
    ~PqSession();
    PqSession(const PqSession&) = delete;
    PqSession& operator=(const PqSession&) = delete;

    // Completes the connect within the deadline. Throws EZSQLException with
    // the client library's message: permanent() for a refused login (the
    // server refused the credentials, or asked for a password none was given
    // for); timedOut() when the deadline passed; abandoned() when the clerk
    // stopped the wait.
    void finishConnect(const QDeadlineTimer& deadline);
    // Advances a connect without waiting: true once it has finished (check
    // ok()), false while it still needs the server.
    bool advanceConnect();
    // What an unfinished connect waits for on the socket.
    ServerWait::Direction connectDirection() const
    {
        return connectStatus_ == PGRES_POLLING_READING ? ServerWait::Direction::Read : ServerWait::Direction::Write;
    }

    const PqApi& api() const { return api_; }
    bool ok() const;        // the session works, as far as libpq knows
    bool closed() const { return conn_ == nullptr; }
    QString errorMessage() const; // the session's last error, as the library worded it
    int socket() const;
    // The server's version as libpq gives it (for example 150004, 100023);
    // 0 without a working session.
    int serverVersion() const;

    // A new server process for the session (PQresetStart/PQresetPoll); false
    // when it could not be had. TimedOut and Abandoned close the session.
    Outcome reset(const QDeadlineTimer& deadline, bool& succeeded);

    // Sends a statement (with parameters: one statement; without: the simple
    // protocol, which takes several) and reads every result.
    Reply exec(const QByteArray& sql, const EncodedParams* params, const QDeadlineTimer& deadline);
    // "COPY ... FROM STDIN" with its data (text format).
    Reply copyIn(const QByteArray& copyStatement, const QByteArray& data, const QDeadlineTimer& deadline);

    // A statement left to run: send() starts it (false when libpq could not),
    // readAvailable() takes in what has arrived and says whether the reply is
    // complete, finish() waits for the rest and returns it.
    bool send(const QByteArray& sql, const EncodedParams* params);
    bool readAvailable();
    Reply finish(const QDeadlineTimer& deadline);
    // The reply once readAvailable() has said it is complete.
    Reply takeReply();

    // Asks the server to cancel what the session does, then closes it.
    void cancelAndClose();

    // The error of a statement whose wait was cut short (TimedOut: past a
    // limit of limitSeconds; Abandoned: the clerk stopped it). Either way the
    // statement was cancelled and the session closed.
    static EZSQLException waitCutShort(Outcome outcome, const QString& statement, int limitSeconds);

    // The server's SQLSTATE from a verbose connect error (empty when none).
    static QString sqlStateOf(const QString& verboseMessage);
    // The message without the SQLSTATE and location lines verbosity adds.
    static QString withoutVerboseParts(const QString& verboseMessage);

private:
    void becameReady();
    bool start(const QByteArray& sql, const EncodedParams* params);
    Outcome flushOutput(ServerWait& wait);
    // What is left of the statement sent, then its results.
    Outcome sendAndCollect(ServerWait& wait, Reply& reply);
    Outcome collect(ServerWait& wait, Reply& reply);
    Outcome putCopy(ServerWait& wait, const QByteArray& data);
    Outcome pollUntilDone(ServerWait& wait, PostgresPollingStatusType (*poll)(PGconn*), PostgresPollingStatusType status);
    Reply abandonWith(Outcome outcome);
    void keep(Reply& reply, PGresult* result) const;
    void takeAfterBreak(Reply& reply) const;

    const PqApi& api_;
    PGconn* conn_ = nullptr;
    PostgresPollingStatusType connectStatus_ = PGRES_POLLING_WRITING;
    Reply pending_; // results read so far of a statement left to run
};
