#include "db/PqSession.h"

#include "db/Errors.h"
#include "db/HelperThreads.h"
#include "db/ValueText.h"

#include <QRegularExpression>
#include <atomic>
#include <memory>

namespace {

// How long closing an abandoned session waits for its cancel request to
// reach the server before going on without knowing.
constexpr int kCancelSendMs = 2000;
// libpq buffers what it is given; big chunks keep the calls few.
constexpr qsizetype kCopyChunk = 1 << 16;

QString trimmed(const char* raw) { return QString::fromUtf8(raw).trimmed(); }

bool isCopyStart(ExecStatusType s) { return s == PGRES_COPY_IN || s == PGRES_COPY_OUT || s == PGRES_COPY_BOTH; }

bool failed(ExecStatusType s)
{
    return s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY && !isCopyStart(s);
}

} // namespace

PqSession::PqSession(const PqApi& api, const ConnectKeywords& keywords) : api_(api)
{
    const ConnectKeywordArrays arrays(keywords);
    conn_ = api_.connectStartParams(arrays.keys.data(), arrays.values.data(), 0);
    if (!conn_)
        throw EZSQLException(QStringLiteral("Out of memory while connecting to the database"));
    // Verbose errors carry the server's SQLSTATE, which tells a refused login
    // from a server that is full for now; the message is shown without it.
    api_.setErrorVerbosity(conn_, PQERRORS_VERBOSE);
    if (api_.status(conn_) == CONNECTION_BAD)
        connectStatus_ = PGRES_POLLING_FAILED;
}

PqSession::~PqSession()
{
    if (conn_)
        api_.finish(conn_);
}

bool PqSession::ok() const { return conn_ && api_.status(conn_) == CONNECTION_OK; }

QString PqSession::errorMessage() const
{
    if (!conn_)
        return QStringLiteral("The database session was closed");
    return withoutVerboseParts(trimmed(api_.errorMessage(conn_)));
}

int PqSession::socket() const { return conn_ ? api_.socket(conn_) : -1; }

bool PqSession::advanceConnect()
{
    if (connectStatus_ != PGRES_POLLING_OK && connectStatus_ != PGRES_POLLING_FAILED)
        connectStatus_ = api_.connectPoll(conn_);
    if (connectStatus_ == PGRES_POLLING_OK)
        becameReady();
    return connectStatus_ == PGRES_POLLING_OK || connectStatus_ == PGRES_POLLING_FAILED;
}

void PqSession::finishConnect(const QDeadlineTimer& deadline)
{
    if (conn_ && connectStatus_ != PGRES_POLLING_OK && connectStatus_ != PGRES_POLLING_FAILED) {
        ServerWait wait(deadline);
        const Outcome outcome = pollUntilDone(wait, api_.connectPoll, connectStatus_);
        if (outcome != Outcome::Ready) {
            abandonWith(outcome);
            // libpq's own words for a connect that ran out of time.
            EZSQLException error(QStringLiteral("timeout expired"));
            throw outcome == Outcome::TimedOut ? error.markTimedOut() : error.markAbandoned();
        }
        connectStatus_ = api_.status(conn_) == CONNECTION_OK ? PGRES_POLLING_OK : PGRES_POLLING_FAILED;
    }
    if (ok()) {
        becameReady();
        return;
    }
    const QString verbose = trimmed(api_.errorMessage(conn_));
    EZSQLException error(withoutVerboseParts(verbose), sqlStateOf(verbose));
    // The server refused these credentials (SQLSTATE class 28), or asked for
    // a password and none was given: retrying the same login only adds failed
    // logins. A full server or a missing database may mend by themselves.
    if (error.sqlState().startsWith(QLatin1String("28")) || api_.connectionNeedsPassword(conn_))
        error.markLoginRefused();
    throw error;
}

void PqSession::becameReady()
{
    // Statements' errors read as the server words them; sending never blocks.
    api_.setErrorVerbosity(conn_, PQERRORS_DEFAULT);
    api_.setnonblocking(conn_, 1);
}

PqSession::Outcome PqSession::pollUntilDone(ServerWait& wait, PostgresPollingStatusType (*poll)(PGconn*),
                                            PostgresPollingStatusType status)
{
    // libpq: poll again whenever the socket is ready the way the last answer
    // asked for; the socket may change between the addresses it tries.
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        const int sock = api_.socket(conn_);
        if (sock < 0)
            break;
        const Outcome outcome = wait.forSocket(
            sock, status == PGRES_POLLING_READING ? ServerWait::Direction::Read : ServerWait::Direction::Write);
        if (outcome != Outcome::Ready)
            return outcome;
        status = poll(conn_);
    }
    return Outcome::Ready;
}

PqSession::Outcome PqSession::reset(const QDeadlineTimer& deadline, bool& succeeded)
{
    succeeded = false;
    if (!conn_)
        return Outcome::Ready;
    if (!api_.resetStart(conn_))
        return Outcome::Ready;
    ServerWait wait(deadline);
    const Outcome outcome = pollUntilDone(wait, api_.resetPoll, PGRES_POLLING_WRITING);
    if (outcome != Outcome::Ready) {
        abandonWith(outcome);
        return outcome;
    }
    succeeded = ok();
    if (succeeded)
        becameReady();
    return Outcome::Ready;
}

bool PqSession::start(const QByteArray& sql, const EncodedParams* params)
{
    if (!conn_)
        return false;
    pending_ = Reply{};
    if (params)
        return api_.sendQueryParams(conn_, sql.constData(), params->count(), params->types.data(),
                                    params->values.data(), nullptr, nullptr, 0)
            == 1;
    return api_.sendQuery(conn_, sql.constData()) == 1;
}

PqSession::Reply PqSession::exec(const QByteArray& sql, const EncodedParams* params, const QDeadlineTimer& deadline)
{
    if (!start(sql, params))
        return {}; // no result: the caller reports the session's error
    return finish(deadline);
}

PqSession::Reply PqSession::copyIn(const QByteArray& copyStatement, const QByteArray& data,
                                   const QDeadlineTimer& deadline)
{
    Reply reply;
    if (!start(copyStatement, nullptr))
        return reply;
    ServerWait wait(deadline);
    // Reading stops at the COPY IN answer, which takes the data; any other
    // answer is a refusal, and its result says why.
    Outcome outcome = sendAndCollect(wait, reply);
    if (outcome == Outcome::Ready && reply.result && api_.resultStatus(reply.result.get()) == PGRES_COPY_IN) {
        reply = Reply{};
        outcome = putCopy(wait, data);
        if (outcome == Outcome::Ready)
            outcome = collect(wait, reply);
    }
    return outcome == Outcome::Ready ? std::move(reply) : abandonWith(outcome);
}

PqSession::Outcome PqSession::putCopy(ServerWait& wait, const QByteArray& data)
{
    const char* failure = nullptr;
    for (qsizetype at = 0; at < data.size() && !failure;) {
        const int n = int(std::min(kCopyChunk, data.size() - at));
        switch (api_.putCopyData(conn_, data.constData() + at, n)) {
        case 1:
            at += n;
            break;
        case 0: { // the output buffer is full: send some of it first
            const Outcome outcome = flushOutput(wait);
            if (outcome != Outcome::Ready)
                return outcome;
            break;
        }
        default:
            failure = "the client could not send the rows";
            break;
        }
    }
    for (;;) {
        const int ended = api_.putCopyEnd(conn_, failure);
        if (ended != 0)
            break; // sent, or failed: the result tells
        const Outcome outcome = flushOutput(wait);
        if (outcome != Outcome::Ready)
            return outcome;
    }
    return flushOutput(wait);
}

PqSession::Outcome PqSession::flushOutput(ServerWait& wait)
{
    // libpq: while PQflush has more to send, wait until the socket can be
    // written or read (the server may need its answers read before it takes
    // more), read what came, and flush again.
    for (;;) {
        if (api_.flush(conn_) != 1)
            return Outcome::Ready; // all sent, or failed: the result tells
        const int sock = api_.socket(conn_);
        if (sock < 0)
            return Outcome::Ready;
        const Outcome outcome = wait.forSocket(sock, ServerWait::Direction::ReadOrWrite);
        if (outcome != Outcome::Ready)
            return outcome;
        api_.consumeInput(conn_);
    }
}

bool PqSession::send(const QByteArray& sql, const EncodedParams* params)
{
    if (!start(sql, params))
        return false;
    // A statement with its parameters fits libpq's buffer and the socket's;
    // should it not, the rest goes out with the next readAvailable.
    api_.flush(conn_);
    return true;
}

bool PqSession::readAvailable()
{
    if (!conn_)
        return true;
    api_.flush(conn_);
    if (!api_.consumeInput(conn_)) {
        takeAfterBreak(pending_);
        return true;
    }
    while (!api_.isBusy(conn_)) {
        PGresult* r = api_.getResult(conn_);
        if (!r)
            return true;
        keep(pending_, r);
    }
    return false;
}

PqSession::Reply PqSession::takeReply()
{
    return std::exchange(pending_, Reply{});
}

int PqSession::serverVersion() const { return ok() ? api_.serverVersion(conn_) : 0; }

PqSession::Reply PqSession::finish(const QDeadlineTimer& deadline)
{
    Reply reply = std::move(pending_);
    pending_ = Reply{};
    if (!conn_)
        return reply;
    ServerWait wait(deadline);
    const Outcome outcome = sendAndCollect(wait, reply);
    return outcome == Outcome::Ready ? std::move(reply) : abandonWith(outcome);
}

PqSession::Outcome PqSession::sendAndCollect(ServerWait& wait, Reply& reply)
{
    const Outcome outcome = flushOutput(wait);
    return outcome == Outcome::Ready ? collect(wait, reply) : outcome;
}

PqSession::Outcome PqSession::collect(ServerWait& wait, Reply& reply)
{
    for (;;) {
        // PQgetResult does not block once PQisBusy says the next result is in.
        while (!api_.isBusy(conn_)) {
            PGresult* r = api_.getResult(conn_);
            if (!r)
                return Outcome::Ready; // the statement is done
            keep(reply, r);
            if (isCopyStart(api_.resultStatus(reply.result.get())))
                return Outcome::Ready; // the caller goes on with the copy
        }
        const int sock = api_.socket(conn_);
        if (sock >= 0) {
            const Outcome outcome = wait.forSocket(sock, ServerWait::Direction::Read);
            if (outcome != Outcome::Ready)
                return outcome;
        }
        if (!api_.consumeInput(conn_) || sock < 0) {
            takeAfterBreak(reply);
            return Outcome::Ready;
        }
    }
}

void PqSession::keep(Reply& reply, PGresult* result) const
{
    PgResult next(&api_, result);
    // The first failure is the one to report; otherwise the last result.
    if (reply.result && failed(api_.resultStatus(reply.result.get())))
        return;
    reply.result = std::move(next);
}

void PqSession::takeAfterBreak(Reply& reply) const
{
    // The session broke: libpq has read the end of the connection and closed
    // it. Results complete before the break still come first. For the
    // statement the break cut short, PQgetResult looks at the closed socket
    // once more (failing at once) and adds "invalid socket" to the reason;
    // the reason given is the connection's message as the break left it.
    PGresult* asBroken = api_.makeEmptyResult(conn_, PGRES_FATAL_ERROR);
    while (PGresult* r = api_.getResult(conn_)) {
        if (asBroken && failed(api_.resultStatus(r)) && !api_.resultErrorField(r, PG_DIAG_SQLSTATE)) {
            api_.clear(r); // libpq's own words, not the server's
            r = std::exchange(asBroken, nullptr);
        }
        keep(reply, r);
    }
    if (asBroken)
        api_.clear(asBroken);
}

PqSession::Reply PqSession::abandonWith(Outcome outcome)
{
    cancelAndClose();
    Reply reply;
    reply.outcome = outcome;
    return reply;
}

void PqSession::cancelAndClose()
{
    if (!conn_)
        return;
    // A session still connecting has no server process to cancel: the
    // request would only wait on the same silent server.
    PGcancel* cancel = api_.status(conn_) == CONNECTION_OK ? api_.getCancel(conn_) : nullptr;
    if (cancel) {
        // PQcancel connects to the server and blocks, so it runs on a helper
        // thread that owns the request and copies the two functions it calls;
        // the session does not wait for it longer than kCancelSendMs.
        auto sent = std::make_shared<std::atomic_bool>(false);
        helperThreads::start([send = api_.cancel, release = api_.freeCancel, cancel, sent] {
            char error[256];
            send(cancel, error, int(sizeof error));
            release(cancel);
            sent->store(true);
        });
        ServerWait wait(QDeadlineTimer(kCancelSendMs), false);
        wait.until([&] { return sent->load(); }, 5);
    }
    api_.finish(conn_);
    conn_ = nullptr;
    pending_ = Reply{};
}

EZSQLException PqSession::waitCutShort(Outcome outcome, const QString& statement, int limitSeconds)
{
    if (outcome == Outcome::Abandoned)
        return EZSQLException(QStringLiteral("The wait for the database server was stopped; the statement was "
                                             "cancelled"),
                              QString(), statement)
            .markSessionLost()
            .markAbandoned();
    return EZSQLException(QStringLiteral("The database server did not answer within %1 seconds; the statement "
                                         "was cancelled")
                              .arg(limitSeconds),
                          QString(), statement)
        .markSessionLost()
        .markTimedOut(limitSeconds);
}

QString PqSession::sqlStateOf(const QString& verboseMessage)
{
    static const QRegularExpression code(QStringLiteral("(?:FATAL|ERROR|PANIC):\\s+([0-9A-Z]{5}):"));
    const QRegularExpressionMatch m = code.match(verboseMessage);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString PqSession::withoutVerboseParts(const QString& verboseMessage)
{
    static const QRegularExpression code(QStringLiteral("((?:FATAL|ERROR|PANIC):\\s+)[0-9A-Z]{5}: "));
    static const QRegularExpression location(QStringLiteral("\\n?LOCATION:[^\\n]*"));
    QString message = verboseMessage;
    message.replace(code, QStringLiteral("\\1"));
    message.remove(location);
    return message.trimmed();
}
