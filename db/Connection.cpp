#include "db/Connection.h"

#include "db/Errors.h"
#include "db/HostLookup.h"
#include "db/PqSession.h"
#include "db/ValueText.h"

#include <QScopedValueRollback>
#include <algorithm>

namespace {

// How often a transaction still ending on the server is asked about again.
constexpr int kSettleAgainMs = 100;

QString trimmedMessage(const char* raw)
{
    return QString::fromUtf8(raw).trimmed();
}

} // namespace

QDeadlineTimer secondsFromNow(int seconds)
{
    return seconds > 0 ? QDeadlineTimer(qint64(seconds) * 1000, Qt::PreciseTimer) : QDeadlineTimer::Forever;
}

ConnectKeywords connectKeywords(const ConnectionSettings& settings, const QByteArray& hostAddresses)
{
    // Keyword/value pairs, never a spliced connection string: no setting can
    // smuggle in further options.
    ConnectKeywords keywords;
    auto add = [&](const char* key, const QString& value) {
        if (!value.isEmpty())
            keywords.emplace_back(key, value.toUtf8());
    };
    if (hostAddresses.isEmpty()) {
        add("host", settings.hostName);
    } else {
        // libpq pairs hosts and addresses one to one: the name once per address.
        const qsizetype count = hostAddresses.count(',') + 1;
        QStringList names(count, settings.hostName);
        add("host", names.join(QLatin1Char(',')));
        keywords.emplace_back("hostaddr", hostAddresses);
    }
    // 0 is PostgreSQL's default port; any other is passed on as it is, so a
    // bad one (negative, too large) is reported by the client library.
    add("port", QString::number(settings.port != 0 ? settings.port : 5432));
    add("dbname", settings.database);
    add("user", settings.user);
    add("password", settings.password);
    add("client_encoding", QStringLiteral("UTF8"));
    add("fallback_application_name", QStringLiteral("Quelmar2023"));
    // A peer that vanished while a statement runs is noticed within about a
    // minute rather than only at the statement's limit.
    add("keepalives", QStringLiteral("1"));
    add("keepalives_idle", QStringLiteral("30"));
    add("keepalives_interval", QStringLiteral("10"));
    add("keepalives_count", QStringLiteral("3"));
    add("tcp_user_timeout", QStringLiteral("60000"));
    return keywords;
}

TZConnection::TZConnection(QObject* parent) : QObject(parent) {}

TZConnection::~TZConnection()
{
    try {
        Disconnect();
    } catch (...) {
        // A destructor reports nothing; the session is gone either way.
    }
}

bool TZConnection::isServedProtocol(const QString& protocol)
{
    static const QStringList served = {QStringLiteral("postgresql"), QStringLiteral("postgresql-7"),
                                       QStringLiteral("postgresql-8"), QStringLiteral("postgresql-9")};
    return served.contains(protocol);
}

QDeadlineTimer TZConnection::statementDeadline() const { return secondsFromNow(settings_.queryTimeout); }

QDeadlineTimer TZConnection::connectDeadline() const { return secondsFromNow(settings_.connectLimitSeconds()); }

void TZConnection::refuseWhileBusy() const
{
    if (busy_)
        throw ESessionBusy(objectName() + QStringLiteral(": the database session is busy with another statement"));
}

void TZConnection::Connect()
{
    if (session_)
        return;
    connectWithin(connectDeadline());
}

void TZConnection::connectWithin(const QDeadlineTimer& deadline)
{
    refuseWhileBusy();
    if (!isServedProtocol(settings_.protocol))
        throw EZSQLException(QStringLiteral("Requested database driver was not found")).markPermanent();
    const PqApi& api = loadPqLibrary(settings_.libraryLocation);

    QScopedValueRollback busy(busy_, true);
    try {
        // The lookup and the connect share the connect's limit.
        QByteArray addresses;
        if (hostLookup::needsLookup(settings_.hostName))
            addresses = hostLookup::addressesOf(settings_.hostName, deadline);
        ConnectKeywords keywords = connectKeywords(settings_, addresses);
        auto session = std::make_unique<PqSession>(api, keywords);
        session->finishConnect(deadline);
        session_ = std::move(session);
        keywords_ = std::move(keywords);
    } catch (EZSQLException& e) {
        // What the user needs to find the setting to fix: which server, which
        // limit, where the login was read.
        if (e.timedOut() && e.timeoutSeconds() == 0)
            e.markTimedOut(settings_.connectLimitSeconds());
        e.markConnectTarget({settings_.hostName, settings_.port != 0 ? settings_.port : 5432, settings_.user,
                             !settings_.password.isEmpty(), settings_.userFrom, settings_.passwordFrom});
        throw;
    }
}

int TZConnection::serverVersion() const { return session_ ? session_->serverVersion() : 0; }

std::unique_ptr<PqSession> TZConnection::startSecondSession() const
{
    if (!session_)
        throw EZSQLException(QStringLiteral("The database session was closed"));
    return std::make_unique<PqSession>(session_->api(), keywords_);
}

void TZConnection::Disconnect()
{
    if (!session_)
        return;
    refuseWhileBusy();
    emit BeforeDisconnect();
    emit closingDataSets();
    dropSession();
    emit AfterDisconnect();
}

void TZConnection::dropSession()
{
    session_.reset();
    sessionGone();
}

void TZConnection::sessionGone()
{
    if (inTransaction_)
        transactionLost_ = true;
}

TZConnection::Answer TZConnection::emptyStatementAnswers(const QDeadlineTimer& limit)
{
    QScopedValueRollback busy(busy_, true);
    const PqSession::Reply reply = session_->exec(QByteArray(), nullptr, limit);
    if (reply.outcome == PqSession::Outcome::Abandoned)
        failWait(reply.outcome, QString(), 0);
    if (reply.outcome == PqSession::Outcome::TimedOut)
        return Answer::TimedOut;
    const bool ok = reply.result && session_->api().resultStatus(reply.result.get()) == PGRES_EMPTY_QUERY;
    return ok && session_->ok() ? Answer::Yes : Answer::No;
}

TZConnection::Answer TZConnection::resetSession(const QDeadlineTimer& limit)
{
    // Whatever happens, a transaction of the old session is gone.
    sessionGone();
    bool succeeded = false;
    {
        QScopedValueRollback busy(busy_, true);
        const PqSession::Outcome outcome = session_->reset(limit, succeeded);
        if (outcome == PqSession::Outcome::Abandoned)
            failWait(outcome, QString(), 0);
        if (outcome == PqSession::Outcome::TimedOut)
            return Answer::TimedOut;
    }
    return succeeded ? emptyStatementAnswers(limit) : Answer::No;
}

TZConnection::PingResult TZConnection::Ping(const QDeadlineTimer& limit)
{
    if (!session_)
        return PingResult::Failed;
    refuseWhileBusy();
    Answer answer = emptyStatementAnswers(limit);
    if (answer == Answer::No)
        answer = resetSession(limit);
    if (answer == Answer::Yes)
        return PingResult::Answered;
    // A ping cut short has cancelled and closed its session already; the
    // session object stays until here, so that this disconnect, like any
    // failed ping's, closes the lists.
    Disconnect();
    return answer == Answer::TimedOut ? PingResult::TimedOut : PingResult::Failed;
}

void TZConnection::CheckSessionForWrite()
{
    refuseWhileBusy();
    if (TransactionLost())
        throwTransactionLost(QString());
    if (!session_) {
        Connect();
        return;
    }
    const QDeadlineTimer limit(kPingLimitMs, Qt::PreciseTimer);
    Answer answer = emptyStatementAnswers(limit);
    if (answer == Answer::Yes)
        return;
    if (answer == Answer::No && inTransaction_) {
        // A reset would open a new session without the transaction; the
        // writes of this one must not go out piecemeal on it.
        sessionGone();
        throwTransactionLost(QString());
    }
    if (answer == Answer::No)
        answer = resetSession(limit);
    if (answer == Answer::Yes)
        return;
    if (answer == Answer::TimedOut) {
        dropSession();
        failWait(ServerWait::Outcome::TimedOut, QString(), kPingLimitMs / 1000);
    }
    throw EZSQLException(session_->errorMessage()).markSessionLost();
}

void TZConnection::throwTransactionLost(const QString& sql) const
{
    throw EZSQLException(QStringLiteral("The database session was lost; its open transaction was rolled back"),
                         QString(), sql)
        .markSessionLost();
}

void TZConnection::requireSession(const QString& sql)
{
    refuseWhileBusy();
    if (TransactionLost())
        throwTransactionLost(sql);
    if (!session_)
        Connect();
}

PgResult TZConnection::execute(const QString& sql, const QList<QVariant>& params)
{
    requireSession(sql);
    return run(sql, params);
}

PgResult TZConnection::run(const QString& sql, const QList<QVariant>& params)
{
    PqSession::Reply reply;
    {
        QScopedValueRollback busy(busy_, true);
        const QByteArray text = sql.toUtf8();
        if (params.isEmpty()) {
            // The simple protocol: a text without parameters may hold several statements.
            reply = session_->exec(text, nullptr, statementDeadline());
        } else {
            const EncodedParams encoded(params);
            reply = session_->exec(text, &encoded, statementDeadline());
        }
    }
    if (reply.outcome != PqSession::Outcome::Ready)
        failWait(reply.outcome, sql, settings_.queryTimeout);
    const PqApi& api = session_->api();
    switch (reply.result ? api.resultStatus(reply.result.get()) : PGRES_FATAL_ERROR) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
        return std::move(reply.result);
    default:
        fail(reply.result.get(), sql);
    }
}

void TZConnection::failWait(ServerWait::Outcome outcome, const QString& sql, int limitSeconds)
{
    // The session was cancelled and closed by the wait; it goes, and with it
    // an open transaction. The lists stay as they are.
    dropSession();
    throw PqSession::waitCutShort(outcome, sql, limitSeconds);
}

void TZConnection::fail(const PGresult* result, const QString& sql)
{
    const PqApi& api = session_->api();
    const char* state = result ? api.resultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    EZSQLException error(result ? trimmedMessage(api.resultErrorMessage(result)) : session_->errorMessage(),
                         state ? QString::fromLatin1(state) : QString(), sql);
    // Whether the session survived is the session's own fact, not a guess
    // from the message.
    if (!session_->ok()) {
        sessionGone();
        error.markSessionLost();
    }
    throw error;
}

void TZConnection::copyIn(const QString& copyStatement, const QByteArray& data)
{
    requireSession(copyStatement);
    PqSession::Reply reply;
    {
        QScopedValueRollback busy(busy_, true);
        reply = session_->copyIn(copyStatement.toUtf8(), data, statementDeadline());
    }
    if (reply.outcome != PqSession::Outcome::Ready)
        failWait(reply.outcome, copyStatement, settings_.queryTimeout);
    if (!reply.result || session_->api().resultStatus(reply.result.get()) != PGRES_COMMAND_OK)
        fail(reply.result.get(), copyStatement);
}

void TZConnection::StartTransaction()
{
    if (inTransaction_)
        throw EDatabaseError(QStringLiteral("A transaction is already active"));
    // Outside a transaction a broken session may still be reset.
    CheckSessionForWrite();
    execute(QStringLiteral("BEGIN"));
    inTransaction_ = true;
    transactionLost_ = false;
}

TZConnection::CommitResult TZConnection::Commit()
{
    if (!inTransaction_)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    if (transactionLost_) {
        // Lost before its COMMIT went out: the server has rolled it back.
        inTransaction_ = transactionLost_ = false;
        throwTransactionLost(QStringLiteral("COMMIT"));
    }
    // The transaction's id tells later whether it committed, should the
    // answer to its COMMIT be lost; none when it wrote nothing (nothing to
    // lose then).
    QString id;
    try {
        const PgResult assigned = execute(QStringLiteral("SELECT txid_current_if_assigned()"));
        id = assigned.isNull(0, 0) ? QString() : assigned.text(0, 0);
    } catch (...) {
        // The COMMIT never went out: the transaction ends unsaved.
        try {
            Rollback();
        } catch (...) {
        }
        throw;
    }
    inTransaction_ = false;
    try {
        execute(QStringLiteral("COMMIT"));
        return CommitResult::Committed;
    } catch (EZSQLException& e) {
        // An answer that came is the server's word: an error there means the
        // transaction rolled back. Without one, only the server can tell.
        if (!e.sessionLost() || id.isEmpty())
            throw;
        const Settled settled = settleLostCommit(id);
        if (settled == Settled::Committed)
            return CommitResult::CommittedAfterLostAnswer;
        e.markCommitFate(settled == Settled::RolledBack ? EZSQLException::CommitFate::RolledBack
                                                        : EZSQLException::CommitFate::InDoubt);
        throw;
    }
}

TZConnection::Settled TZConnection::settleLostCommit(const QString& transactionId)
{
    if (transactionId.isEmpty())
        return Settled::InDoubt;
    // The old session is of no use; a new one asks, all within a connect's
    // limit (a ping's when connects have none). A server process that is
    // still ending the transaction says "in progress": asked again until it
    // has ended.
    const QDeadlineTimer limit = settings_.connectLimitSeconds() > 0 ? connectDeadline()
                                                                     : QDeadlineTimer(kPingLimitMs, Qt::PreciseTimer);
    try {
        dropSession();
        connectWithin(limit);
        for (;;) {
            PqSession::Reply reply;
            {
                QScopedValueRollback busy(busy_, true);
                const EncodedParams id(QList<QVariant>{transactionId});
                reply = session_->exec(QByteArrayLiteral("SELECT txid_status($1::text::bigint)"), &id, limit);
            }
            if (reply.outcome != PqSession::Outcome::Ready) {
                dropSession();
                return Settled::InDoubt;
            }
            const PqApi& api = session_->api();
            if (!reply.result || api.resultStatus(reply.result.get()) != PGRES_TUPLES_OK)
                return Settled::InDoubt;
            const QString status = reply.result.text(0, 0);
            if (status == QLatin1String("committed"))
                return Settled::Committed;
            if (status == QLatin1String("aborted"))
                return Settled::RolledBack;
            // "in progress"; NULL (an id too old to know) stays in doubt.
            if (status != QLatin1String("in progress") || limit.hasExpired()
                || ServerWait::pause(int(std::min<qint64>(kSettleAgainMs, limit.remainingTime())))
                    != ServerWait::Outcome::Ready)
                return Settled::InDoubt;
        }
    } catch (const Exception&) {
        return Settled::InDoubt; // no session to ask on
    }
}

void TZConnection::Rollback()
{
    if (!inTransaction_)
        return;
    const bool lost = transactionLost_;
    inTransaction_ = transactionLost_ = false;
    // A lost transaction is gone on the server already.
    if (!lost && session_ && session_->ok() && !busy_)
        run(QStringLiteral("ROLLBACK"), {});
}

void TZConnection::HourGlass::release()
{
    if (!c_)
        return;
    TZConnection* c = c_;
    c_ = nullptr;
    emit c->hourGlass(false);
}

TransactionGuard::~TransactionGuard()
{
    if (done_)
        return;
    try {
        c_.Rollback();
    } catch (...) {
        // Rolling back a broken session fails; the server drops the
        // transaction with the session anyway.
    }
}
