/*
 * Runs a list of statements on a session of its own without blocking the event loop. The
 * constructor starts the connect, and a socket notifier calls advance() whenever the socket is
 * ready. Each successful answer sends the next statement until the last one's result is kept. The
 * state goes from Connecting to Running, then to Done or Failed, and fail() drops both session and
 * notifier at any step. take() stops watching the socket, waits out the remaining steps and hands
 * over the last result once.
 */
#include "db/BackgroundStatements.h"

#include "db/Connection.h"
#include "db/Errors.h"
#include "db/PqSession.h"
#include "db/ValueText.h"

BackgroundStatements::BackgroundStatements(std::unique_ptr<PqSession> session, QList<Statement> statements,
                                           int connectLimitSeconds, int statementLimitSeconds)
    : session_(std::move(session)), statements_(std::move(statements)), connectLimitSeconds_(connectLimitSeconds),
      statementLimitSeconds_(statementLimitSeconds)
{
    // With no session or nothing to send it fails at once, so finished() is true and take() gives
    // nullopt.
    if (!session_ || statements_.isEmpty()) {
        fail();
        return;
    }
    advance();
}

BackgroundStatements::~BackgroundStatements()
{
    // The notifier goes first, so no activation reaches advance() while the session is being
    // closed.
    notifier_.reset();
    // A cancel is sent only while a statement runs; in any other state the session just goes with
    // its member.
    if (session_ && state_ == State::Running)
        session_->cancelAndClose();
}

void BackgroundStatements::fail()
{
    state_ = State::Failed;
    notifier_.reset();
    session_.reset(); // an open transaction of it rolls back on the server
    emit progressed();
}

void BackgroundStatements::watch(ServerWait::Direction direction)
{
    const int socket = session_->socket();
    if (socket < 0) {
        fail();
        return;
    }
    const auto type = direction == ServerWait::Direction::Read ? QSocketNotifier::Read : QSocketNotifier::Write;
    if (!notifier_ || notifier_->socket() != socket || notifier_->type() != type) {
        notifier_ = std::make_unique<QSocketNotifier>(qintptr(socket), type);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &BackgroundStatements::advance);
    }
}

void BackgroundStatements::advance()
{
    switch (state_) {
    case State::Connecting:
        // False means connecting goes on: the notifier waits for the direction the session asks
        // for next.
        if (!session_->advanceConnect()) {
            watch(session_->connectDirection());
            return;
        }
        if (!session_->ok()) {
            fail();
            return;
        }
        sendNext();
        return;
    case State::Running:
        // An incomplete answer leaves the notifier in place, and it calls again when more data
        // arrives.
        if (session_->readAvailable())
            answered(session_->takeReply().result);
        return;
    case State::Done:
    case State::Failed:
        return;
    }
}

void BackgroundStatements::sendNext()
{
    // sent_ indexes the first unsent statement: with three statements, sent_ 1 means the first was
    // answered and the second goes out now.
    const Statement& next = statements_[sent_];
    const QByteArray text = next.sql.toUtf8();
    bool sent = false;
    if (next.params.isEmpty()) {
        sent = session_->send(text, nullptr);
    } else {
        const EncodedParams encoded(next.params);
        sent = session_->send(text, &encoded);
    }
    if (!sent) {
        fail();
        return;
    }
    ++sent_;
    state_ = State::Running;
    watch(ServerWait::Direction::Read);
    emit progressed();
}

bool BackgroundStatements::answered(PgResult result)
{
    // A missing result counts as a fatal error.
    const ExecStatusType status = result ? session_->api().resultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        fail();
        return false;
    }
    if (sent_ < statements_.size()) {
        sendNext();
        // True only when a further statement went out and is running.
        return state_ == State::Running;
    }
    last_ = std::move(result);
    state_ = State::Done;
    notifier_.reset();
    // The rows are the program's now; the session, and its transaction with
    // whatever it holds on the server, need not wait for take().
    session_.reset();
    emit progressed();
    return false;
}

std::optional<PgResult> BackgroundStatements::take()
{
    notifier_.reset(); // from here on the session is waited for, not watched
    // A take() during the connect finishes it by waiting; only an abandoned wait raises, and a
    // timeout or refusal gives nullopt.
    if (state_ == State::Connecting) {
        try {
            session_->finishConnect(secondsFromNow(connectLimitSeconds_));
        } catch (const EZSQLException& e) {
            session_.reset();
            state_ = State::Failed;
            if (e.abandoned())
                throw;
            return std::nullopt;
        }
        sendNext();
        // sendNext's watch() made a new notifier; it goes, since from here on take() waits.
        notifier_.reset();
    }
    while (state_ == State::Running) {
        PqSession::Reply reply = session_->finish(secondsFromNow(statementLimitSeconds_));
        if (reply.outcome != PqSession::Outcome::Ready) {
            session_.reset(); // cancelled and closed by the wait
            state_ = State::Failed;
            // sent_ - 1 is the statement that was running when the wait was cut short.
            throw PqSession::waitCutShort(reply.outcome, statements_[sent_ - 1].sql, statementLimitSeconds_);
        }
        answered(std::move(reply.result));
        notifier_.reset();
    }
    if (state_ != State::Done)
        return std::nullopt;
    state_ = State::Failed; // taken: nothing more to give
    return std::move(last_);
}
