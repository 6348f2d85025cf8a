#pragma once
// TZConnection: the program's one database connection over libpq.
//
// State: the settings (protocol, host, port, database, user, password, client
// library file, the time limits) and at most one session object. The session
// object exists from a successful Connect until Disconnect (or a failed ping,
// which disconnects, or a wait cut short, which drops it); it may have broken
// meanwhile, which only a ping tells. Datasets follow the connection through
// its signals (closingDataSets), so Disconnect closes them all.
//
// No call waits without a limit, and none freezes the window: the session is
// driven without blocking (PqSession, ServerWait). A connect has
// connectTimeout, every statement queryTimeout; a wait past its limit cancels
// the statement, closes the session and fails with timedOut. A session
// carries one statement at a time: one asked for while another waits (from a
// timer or a repaint) is refused with ESessionBusy.
//
// Every statement commits by itself unless an explicit transaction is open
// (StartTransaction / TransactionGuard), which only the working-table rebuild
// uses. When the session breaks inside a transaction, the transaction is lost
// with it: every statement then fails (sessionLost) until Rollback, even on a
// session restored meanwhile, so nothing of it can commit piecemeal.

#include "db/Errors.h"
#include "db/PgResult.h"
#include "db/ServerWait.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

class PqSession;
using ConnectKeywords = std::vector<std::pair<QByteArray, QByteArray>>;

struct ConnectionSettings {
    QString protocol;
    QString hostName;
    int port = 0; // 0: PostgreSQL's default port, 5432
    QString database;
    QString user;
    QString password;
    QString libraryLocation; // empty: the platform's default client library
    int connectTimeout = 10; // seconds a connect may wait for the server; 0: queryTimeout's limit
    int queryTimeout = 600;  // seconds a statement may wait for the server; 0: no limit
    // Where user and password were read, named by the error of a refused login.
    SettingOrigin userFrom, passwordFrom;

    // The limit of a connect, in seconds (0: none).
    int connectLimitSeconds() const { return connectTimeout > 0 ? connectTimeout : queryTimeout; }
};

// The deadline of a wait limited to that many seconds from now (0: none).
QDeadlineTimer secondsFromNow(int seconds);

// libpq's connection parameters for these settings; hostAddresses (numeric,
// comma-separated: HostLookup.h), when given, go beside the host name, so
// that libpq looks nothing up itself.
ConnectKeywords connectKeywords(const ConnectionSettings& settings, const QByteArray& hostAddresses = {});

class TZConnection : public QObject {
    Q_OBJECT
public:
    explicit TZConnection(QObject* parent = nullptr);
    ~TZConnection() override;

    const ConnectionSettings& settings() const { return settings_; }
    void setSettings(const ConnectionSettings& s) { settings_ = s; }
    void setProtocol(const QString& v) { settings_.protocol = v; }
    void setHostName(const QString& v) { settings_.hostName = v; }
    void setPort(int v) { settings_.port = v; }
    void setDatabase(const QString& v) { settings_.database = v; }
    void setUser(const QString& v) { settings_.user = v; }
    void setPassword(const QString& v) { settings_.password = v; }
    void setLoginOrigin(const SettingOrigin& user, const SettingOrigin& password)
    {
        settings_.userFrom = user;
        settings_.passwordFrom = password;
    }
    void setLibraryLocation(const QString& v) { settings_.libraryLocation = v; }

    // The protocol names this connection serves.
    static bool isServedProtocol(const QString& protocol);

    // True while a session object exists, whatever its health.
    bool Connected() const { return session_ != nullptr; }
    // Does nothing while a session object exists. Otherwise opens one; on failure
    // no session remains and EZSQLException (server, login, unknown protocol;
    // permanent() for a refused login and an unknown protocol) or
    // EClientLibraryError (library not loadable) is raised. The host name is
    // looked up first (HostLookup.h), within the connect's limit.
    void Connect();
    // The server's version as libpq gives it (for example 150004); 0 without
    // a working session.
    int serverVersion() const;
    // A second session with the settings and the host's addresses of this
    // one, connecting without blocking; the caller completes it (for a
    // statement that runs while the window goes on: BackgroundStatements).
    // Throws EZSQLException when none can be started (no session here to
    // take the addresses from, or libpq refuses at once).
    std::unique_ptr<PqSession> startSecondSession() const;
    // Does nothing without a session. Otherwise: BeforeDisconnect, every bound
    // dataset closed (their errors ignored), the session closed, AfterDisconnect.
    void Disconnect();
    // Sends the empty statement; on failure resets the session once and tries
    // again. A failed ping of a connected session disconnects it. The whole
    // ping is cut short at the limit (the request cancelled): TimedOut, also
    // a failure.
    enum class PingResult { Answered, Failed, TimedOut };
    PingResult Ping(const QDeadlineTimer& limit);
    bool PingServer() { return Ping(QDeadlineTimer(kPingLimitMs)) == PingResult::Answered; }
    static constexpr int kPingLimitMs = 20000;
    // The check before a write (a posted row, a one-off statement): the ping
    // and its one reset, but never a disconnect, so the lists and a row being
    // edited stay as they are. Raises EZSQLException (sessionLost) when the
    // server does not answer; connects first when no session exists. Inside a
    // transaction a broken session is not reset: the transaction is lost.
    void CheckSessionForWrite();

    // Runs one statement with bound parameters ($1..$n). Connects first when
    // needed. Throws EZSQLException with the server's message on failure.
    PgResult execute(const QString& sql, const QList<QVariant>& params = {});

    // Runs a "COPY ... FROM STDIN" statement (text format) and sends it the
    // rows in data, each ending with a line feed. The check before writing is
    // the caller's. Throws EZSQLException as execute does.
    void copyIn(const QString& copyStatement, const QByteArray& data);

    // A transaction's COMMIT whose answer is lost (the session broke, or the
    // wait was cut short) leaves the program in doubt whether the server
    // committed. Commit then settles it: on a new session it asks the server
    // about the transaction's id (txid_status; the id is read before the
    // COMMIT goes out, none for a transaction that wrote nothing) and
    // returns CommittedAfterLostAnswer, or raises EZSQLException with
    // commitFate() RolledBack, or InDoubt when the server could not tell (it
    // cannot be reached, or the transaction still ends) within the connect's
    // limit. Never a guess.
    enum class CommitResult { Committed, CommittedAfterLostAnswer };
    void StartTransaction();
    CommitResult Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // The open transaction's session broke (see the header comment).
    bool TransactionLost() const { return inTransaction_ && transactionLost_; }

    // The server check's hour-glass: shown for the life of the scope, every
    // way out sets the default cursor again (hourGlass signal).
    class HourGlass {
    public:
        explicit HourGlass(TZConnection& c) : c_(&c) { emit c.hourGlass(true); }
        ~HourGlass() { release(); }
        void release();
        HourGlass(const HourGlass&) = delete;
        HourGlass& operator=(const HourGlass&) = delete;

    private:
        TZConnection* c_;
    };

signals:
    void BeforeDisconnect();
    // Between BeforeDisconnect and closing the session: every dataset bound
    // to the connection closes itself (its errors ignored).
    void closingDataSets();
    void AfterDisconnect();
    // true: show the hour-glass; false: set the default cursor again.
    void hourGlass(bool busy);

private:
    PgResult run(const QString& sql, const QList<QVariant>& params);
    [[noreturn]] void fail(const PGresult* result, const QString& sql);
    // The wait was cut short: the session is closed and goes.
    [[noreturn]] void failWait(ServerWait::Outcome outcome, const QString& sql, int limitSeconds);
    // Before a statement: refuses one while another waits, one of a lost
    // transaction, and connects when no session exists.
    void requireSession(const QString& sql);
    void refuseWhileBusy() const;
    enum class Answer { Yes, No, TimedOut };
    Answer emptyStatementAnswers(const QDeadlineTimer& limit);
    Answer resetSession(const QDeadlineTimer& limit);
    void dropSession();
    void sessionGone();
    [[noreturn]] void throwTransactionLost(const QString& sql) const;
    QDeadlineTimer statementDeadline() const;
    QDeadlineTimer connectDeadline() const;
    void connectWithin(const QDeadlineTimer& deadline);
    enum class Settled { Committed, RolledBack, InDoubt };
    Settled settleLostCommit(const QString& transactionId);

    ConnectionSettings settings_;
    std::unique_ptr<PqSession> session_;
    ConnectKeywords keywords_; // the session's, the host's addresses included
    bool busy_ = false; // a statement of this session is waiting for the server
    bool inTransaction_ = false;
    bool transactionLost_ = false;
};

// Rolls back on destruction unless Commit() was called.
class TransactionGuard {
public:
    explicit TransactionGuard(TZConnection& c) : c_(c) { c_.StartTransaction(); }
    ~TransactionGuard();
    TZConnection::CommitResult commit()
    {
        done_ = true; // a failed COMMIT has ended the transaction too
        return c_.Commit();
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    TZConnection& c_;
    bool done_ = false;
};
