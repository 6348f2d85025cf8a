#pragma once
// TZQuery: the dataset used for every list of the program. Before each open
// (the step from closed to open) it makes sure the connection's session is
// alive: it pings the server and, when that fails, is too slow, or the
// connection is down, runs a bounded reconnect cycle under an hour-glass
// cursor. Every step that is not a plain success goes to a debug log.
//
// The ping is cut short at its limit of 20000 ms (the request cancelled, the
// session dropped) and then counts as too slow. The cycle pauses briefly
// between failed attempts (the window stays alive meanwhile), so a budget of
// 30 s makes tens of attempts, and ends at once on a failure no retry can mend
// (a refused login, an unknown protocol, a client library that cannot be
// loaded) with that failure's own error, and when the clerk stops the wait.

#include "db/DataSet.h"
#include "db/Errors.h"

#include <QDateTime>
#include <functional>

class EPingServerError : public Exception {
public:
    EPingServerError() : Exception(QStringLiteral("PingServer error!")) {}
    QString className() const override { return QStringLiteral("EPingServerError"); }
};

class TZQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TZQuery(QObject* parent = nullptr);

    bool PingServerBeforeOpen() const { return pingServerBeforeOpen_; }
    void setPingServerBeforeOpen(bool v) { pingServerBeforeOpen_ = v; }
    int PingServerTimeout() const { return pingServerTimeout_; }
    void setPingServerTimeout(int seconds) { pingServerTimeout_ = seconds; }

    // The server check; raises EPingServerError when the cycle cannot restore
    // the session, or passes on any error that is not EZSQLException.
    void PingServerAndReconnect();

    // Executes the statement without opening (no server check, no rows).
    void ExecSQL();

    // The local clock the check measures with; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // How long the ping may take (tests shorten it; the rule is 20000 ms).
    int PingLimitMs = TZConnection::kPingLimitMs;
    // The pause between two failed attempts of the reconnect cycle (never
    // longer than what is left of the budget); tests replace the wait. The
    // default keeps the window alive and raises when the clerk stops the wait.
    int RetryPauseMs = 500;
    std::function<void(qint64 ms)> Pause = &pauseKeepingTheWindowAlive;
    static void pauseKeepingTheWindowAlive(qint64 ms);

    // The folder of the debug log (see DebugLog.h); recomputed for every line.
    static QString GetProgramTempDir();
    // The name of this query's debug log file: its connection's name and
    // "_debug.txt".
    QString debugLogFileName() const;

protected:
    void DoBeforeOpen() override;

private:
    void WriteDebugLine(const QString& message) const;
    qint64 elapsedMs(const QDateTime& from, const QDateTime& to) const;

    bool pingServerBeforeOpen_ = true;
    int pingServerTimeout_ = 30;
};
