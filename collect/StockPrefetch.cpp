#include "collect/StockPrefetch.h"

#include "collect/CollectionRun.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Errors.h"
#include "db/PqSession.h"
#include "db/ValueText.h"

StockPrefetch::StockPrefetch(const TZConnection& connection, TDataSet& stock)
    : stock_(stock), limitSeconds_(connection.settings().queryTimeout),
      connectLimitSeconds_(connection.settings().connectLimitSeconds())
{
    try {
        if (stock_.BeforeOpen)
            stock_.BeforeOpen(stock_);
        statement_ = stock_.Params().positionalText();
        values_ = stock_.Params().values();
        const ConnectionSettings& s = connection.settings();
        if (!TZConnection::isServedProtocol(s.protocol))
            throw EZSQLException(QStringLiteral("Requested database driver was not found"));
        session_ = std::make_unique<PqSession>(
            loadPqLibrary(s.libraryLocation),
            connectKeywords(s, QStringLiteral("-c work_mem=%1").arg(QLatin1String(collection::kStockWorkMem))));
    } catch (const Exception&) {
        fail();
        return;
    }
    advance();
}

StockPrefetch::~StockPrefetch()
{
    notifier_.reset();
    if (session_ && state_ == State::Running)
        session_->cancelAndClose();
}

void StockPrefetch::fail()
{
    state_ = State::Failed;
    notifier_.reset();
    session_.reset();
    emit progressed();
}

void StockPrefetch::watch(ServerWait::Direction direction)
{
    const int socket = session_->socket();
    if (socket < 0) {
        fail();
        return;
    }
    const auto type = direction == ServerWait::Direction::Read ? QSocketNotifier::Read : QSocketNotifier::Write;
    if (!notifier_ || notifier_->socket() != socket || notifier_->type() != type) {
        notifier_ = std::make_unique<QSocketNotifier>(qintptr(socket), type);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &StockPrefetch::advance);
    }
}

void StockPrefetch::advance()
{
    switch (state_) {
    case State::Connecting:
        if (!session_->advanceConnect()) {
            watch(session_->connectDirection());
            return;
        }
        if (!session_->ok()) {
            fail();
            return;
        }
        if (!sendStatement()) {
            fail();
            return;
        }
        state_ = State::Running;
        watch(ServerWait::Direction::Read);
        emit progressed();
        return;
    case State::Running:
        if (session_->readAvailable()) {
            state_ = State::Done;
            notifier_.reset();
            emit progressed();
        }
        return;
    case State::Done:
    case State::Failed:
        return;
    }
}

bool StockPrefetch::sendStatement()
{
    const QByteArray text = statement_.toUtf8();
    if (values_.isEmpty())
        return session_->send(text, nullptr);
    const EncodedParams encoded(values_);
    return session_->send(text, &encoded);
}

std::optional<PgResult> StockPrefetch::take()
{
    if (state_ == State::Failed)
        return std::nullopt;
    // The rows are the list's only for the statement and values it would send now.
    if (stock_.BeforeOpen)
        stock_.BeforeOpen(stock_);
    if (stock_.Params().positionalText() != statement_ || stock_.Params().values() != values_)
        return std::nullopt;

    notifier_.reset(); // from here on the session is waited for, not watched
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
        advance(); // sends the statement
        notifier_.reset();
        if (state_ == State::Failed)
            return std::nullopt;
    }
    PqSession::Reply reply = session_->finish(secondsFromNow(limitSeconds_));
    const PqApi& api = session_->api();
    session_.reset();
    state_ = State::Failed; // taken: nothing more to give
    if (reply.outcome != PqSession::Outcome::Ready)
        throw PqSession::waitCutShort(reply.outcome, statement_, limitSeconds_);
    if (!reply.result || api.resultStatus(reply.result.get()) != PGRES_TUPLES_OK)
        return std::nullopt;
    return std::move(reply.result);
}
