#pragma once
// TZConnection: the program's one database connection over libpq.
//
// State: the settings (protocol, host, port, database, user, password, client
// library file, connect time-out) and at most one session object. The session
// object exists from a successful Connect until Disconnect (or a failed ping,
// which disconnects); it may have broken meanwhile, which only a ping tells.
// Datasets register themselves so that Disconnect can close them all.
//
// Sessions open with a connect time-out and TCP keep-alives, so a server that
// accepts a connection and never answers ends in an error, not a hang.
//
// Every statement commits by itself unless an explicit transaction is open
// (StartTransaction / TransactionGuard), which only the working-table rebuild
// uses. When the session breaks inside a transaction, the transaction is lost
// with it: every statement then fails (sessionLost) until Rollback, even on a
// session restored meanwhile, so nothing of it can commit piecemeal.

#include "db/PgResult.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TDataSet;

struct ConnectionSettings {
    QString protocol;
    QString hostName;
    int port = 0; // 0: the client library's default port
    QString database;
    QString user;
    QString password;
    QString libraryLocation; // empty: the platform's default client library
    int connectTimeout = 10; // seconds a connect may wait for the server; 0: no limit
};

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
    void setLibraryLocation(const QString& v) { settings_.libraryLocation = v; }

    // The protocol names this connection serves.
    static bool isServedProtocol(const QString& protocol);

    // True while a session object exists, whatever its health.
    bool Connected() const { return session_ != nullptr; }
    // Does nothing while a session object exists. Otherwise opens one; on failure
    // no session remains and EZSQLException (server, login, unknown protocol;
    // permanent() for a refused login and an unknown protocol) or
    // EClientLibraryError (library not loadable) is raised.
    void Connect();
    // Does nothing without a session. Otherwise: BeforeDisconnect, every bound
    // dataset closed (their errors ignored), the session closed, AfterDisconnect.
    void Disconnect();
    // Sends the empty statement; on failure resets the session once and tries
    // again. A failed ping of a connected session disconnects it.
    bool PingServer();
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

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // The open transaction's session broke (see the header comment).
    bool TransactionLost() const { return inTransaction_ && transactionLost_; }

    // Datasets bound to this connection (called by TDataSet itself).
    void registerDataSet(TDataSet* ds);
    void unregisterDataSet(TDataSet* ds);

signals:
    void BeforeDisconnect();
    void AfterDisconnect();

private:
    struct Session;
    PgResult run(const QString& sql, const QList<QVariant>& params);
    [[noreturn]] void fail(const PGresult* result, const QString& sql);
    // Before a statement: refuses one of a lost transaction, connects when no
    // session exists.
    void requireSession(const QString& sql);
    bool emptyStatementAnswers();
    bool resetSession();
    void sessionGone();
    [[noreturn]] void throwTransactionLost(const QString& sql) const;

    ConnectionSettings settings_;
    std::unique_ptr<Session> session_;
    std::vector<TDataSet*> dataSets_;
    bool inTransaction_ = false;
    bool transactionLost_ = false;
};

// Rolls back on destruction unless Commit() was called.
class TransactionGuard {
public:
    explicit TransactionGuard(TZConnection& c) : c_(c) { c_.StartTransaction(); }
    ~TransactionGuard();
    void commit() { c_.Commit(); done_ = true; }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

private:
    TZConnection& c_;
    bool done_ = false;
};
