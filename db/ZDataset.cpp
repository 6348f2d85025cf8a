#include "db/ZDataset.h"

#include "db/BusyCursor.h"
#include "db/Connection.h"
#include "platform/Cp1250.h"
#include "platform/RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kPingLimitMs = 20000;

QString executableBaseName()
{
    const QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    const QString base = QFileInfo(path).completeBaseName();
    return base.isEmpty() ? QStringLiteral("Quelmar2023") : base;
}

#ifdef Q_OS_UNIX
// The temporary folder may be shared between users: the log folder must be a
// real folder of ours, closed to others.
bool makePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

bool appendToLog(const QString& file, const QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}
#else
bool makePrivateFolder(const QString& folder)
{
    return QDir(folder).exists() || QDir().mkdir(folder);
}

bool appendToLog(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    return f.write(bytes) == bytes.size();
}
#endif

} // namespace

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
        bool answered = c->PingServer();
        const QDateTime end = Now();
        if (elapsedMs(start, end) > kPingLimitMs) {
            WriteDebugLine(QStringLiteral("Ping timeout (>20sec)"));
            answered = false;
        }
        if (answered)
            return;
    }

    WriteDebugLine(QStringLiteral("Reconnect cycle starting now."));
    busyCursor::Scope cursor;
    const QDateTime cycleStart = Now();
    c->Disconnect();
    const qint64 budgetMs = qint64(pingServerTimeout_) * 1000;
    while (elapsedMs(cycleStart, Now()) < budgetMs && !c->Connected()) {
        try {
            c->Connect();
        } catch (const EZSQLException& e) {
            c->Disconnect();
            // A refused login or an unknown protocol stays so: more attempts
            // only add failed logins. The error goes to the caller as it is.
            if (e.permanent())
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

QString TZQuery::GetProgramTempDir()
{
    QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QDir(temp).exists())
        temp = QDir::rootPath();
    if (!temp.endsWith(QLatin1Char('/')))
        temp += QLatin1Char('/');
    const QString folder = temp + executableBaseName() + QStringLiteral(".TMP/");
    if (!makePrivateFolder(folder))
        return {}; // the line is dropped; the check goes on
    return folder;
}

QString TZQuery::debugLogPath() const
{
    const QString folder = GetProgramTempDir();
    if (folder.isEmpty() || !Connection())
        return {};
    return folder + Connection()->objectName() + QStringLiteral("_debug.txt");
}

void TZQuery::WriteDebugLine(const QString& message) const
{
    try {
        const QString file = debugLogPath();
        if (file.isEmpty())
            return;
        const QChar sep = platform::regional::timeSeparator();
        const QString stamp = Now().toString(QStringLiteral("yyyy.MM.dd hh'%1'mm'%1'ss").arg(sep));
        const QString line = stamp + QStringLiteral(" --- ") + objectName() + QStringLiteral(": ")
            + QString::fromLatin1(metaObject()->className()) + QStringLiteral(" : ") + message;
        appendToLog(file, platform::toCp1250(line) + "\r\n");
    } catch (...) {
        // A log line is never worth failing the check for.
    }
}
