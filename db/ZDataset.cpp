#include "db/ZDataset.h"

#include "db/Connection.h"
#include "db/DebugLog.h"
#include "db/ServerWait.h"
#include "platform/Cp1250.h"
#include "platform/RegionalSettings.h"

#include <algorithm>

void TZQuery::pauseKeepingTheWindowAlive(qint64 ms)
{
    if (ServerWait::pause(int(ms)) == ServerWait::Outcome::Abandoned)
        throw EZSQLException(QStringLiteral("The wait for the database server was stopped")).markAbandoned();
}

TZQuery::TZQuery(QObject* parent) : TDataSet(parent) {}

void TZQuery::DoBeforeOpen()
{
    TDataSet::DoBeforeOpen();
    PingServerAndReconnect();
}

qint64 TZQuery::elapsedMs(const QDateTime& from, const QDateTime& to) const
{
    return std::abs(from.msecsTo(to));
}

void TZQuery::PingServerAndReconnect()
{
    if (!pingServerBeforeOpen_)
        return;
    TZConnection* c = Connection();
    if (!c)
        raise(QStringLiteral("Missing connection"));

    if (c->Connected()) {
        const QDateTime start = Now();
        // Cut short just past the limit, so that a ping that never answers is
        // judged by the same rule as one that answers late.
        const TZConnection::PingResult ping = c->Ping(QDeadlineTimer(qint64(PingLimitMs) + 1, Qt::PreciseTimer));
        const QDateTime end = Now();
        bool answered = ping == TZConnection::PingResult::Answered;
        if (ping == TZConnection::PingResult::TimedOut || elapsedMs(start, end) > TZConnection::kPingLimitMs) {
            WriteDebugLine(QStringLiteral("Ping timeout (>20sec)"));
            answered = false;
        }
        if (answered)
            return;
    }

    WriteDebugLine(QStringLiteral("Reconnect cycle starting now."));
    TZConnection::HourGlass cursor(*c);
    const QDateTime cycleStart = Now();
    c->Disconnect();
    const qint64 budgetMs = qint64(pingServerTimeout_) * 1000;
    while (elapsedMs(cycleStart, Now()) < budgetMs && !c->Connected()) {
        try {
            c->Connect();
        } catch (const EZSQLException& e) {
            c->Disconnect();
            // A refused login or an unknown protocol stays so: more attempts
            // only add failed logins. The error goes to the caller as it is,
            // as does the clerk's stop.
            if (e.permanent() || e.abandoned())
                throw;
        }
        if (!c->Connected()) {
            WriteDebugLine(QStringLiteral("* reconnect: Unsuccessful"));
            // A server that is down refuses at once; without a pause the
            // budget would go on thousands of attempts and log lines.
            const qint64 left = budgetMs - elapsedMs(cycleStart, Now());
            if (left > 0)
                Pause(std::min<qint64>(RetryPauseMs, left));
        }
    }
    cursor.release();

    if (!c->Connected()) {
        WriteDebugLine(QStringLiteral("PingServer error!"));
        throw EPingServerError();
    }
    WriteDebugLine(QStringLiteral("The reconnection process was successful."));
}

void TZQuery::ExecSQL()
{
    if (!Connection())
        raise(QStringLiteral("Missing connection"));
    TParams& params = Params();
    // Checked before sending: a statement that failed on its way is never
    // sent again by itself, since it may have taken effect.
    Connection()->CheckSessionForWrite();
    Connection()->execute(params.positionalText(), params.values());
}

QString TZQuery::GetProgramTempDir() { return debugLog::programTempDir(); }

QString TZQuery::debugLogFileName() const
{
    return Connection() ? Connection()->objectName() + QStringLiteral("_debug.txt") : QString();
}

void TZQuery::WriteDebugLine(const QString& message) const
{
    try {
        const QString file = debugLogFileName();
        if (file.isEmpty())
            return;
        const QChar sep = platform::regional::timeSeparator();
        const QString stamp = Now().toString(QStringLiteral("yyyy.MM.dd hh'%1'mm'%1'ss").arg(sep));
        const QString line = stamp + QStringLiteral(" --- ") + objectName() + QStringLiteral(": ")
            + QString::fromLatin1(metaObject()->className()) + QStringLiteral(" : ") + message;
        debugLog::append(file, platform::toCp1250(line) + "\r\n");
    } catch (...) {
        // A log line is never worth failing the check for.
    }
}
