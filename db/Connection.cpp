#include "db/Connection.h"

#include "db/DataSet.h"
#include "db/Errors.h"
#include "db/ValueText.h"

#include <algorithm>

struct TZConnection::Session {
    const PqApi* api = nullptr;
    PGconn* conn = nullptr;
    ~Session()
    {
        if (conn)
            api->finish(conn);
    }
};

namespace {

QString trimmedMessage(const char* raw)
{
    return QString::fromUtf8(raw).trimmed();
}

// Parameter values travel as text with an explicit type where one is known.
struct EncodedParams {
    std::vector<ServerText> texts;
    std::vector<const char*> values;
    std::vector<Oid> types;

    explicit EncodedParams(const QList<QVariant>& params)
    {
        texts.reserve(size_t(params.size()));
        for (const QVariant& v : params)
            texts.push_back(serverText(v));
        static const char empty[] = "";
        for (const ServerText& t : texts) {
            values.push_back(t.null ? nullptr : t.text.isEmpty() ? empty : t.text.constData());
            types.push_back(t.type);
        }
    }
};

} // namespace

TZConnection::TZConnection(QObject* parent) : QObject(parent) {}

TZConnection::~TZConnection()
{
    try {
        Disconnect();
    } catch (...) {
        // A destructor reports nothing; the session is gone either way.
    }
    for (TDataSet* ds : dataSets_)
        ds->setConnection(nullptr);
}

bool TZConnection::isServedProtocol(const QString& protocol)
{
    static const QStringList served = {QStringLiteral("postgresql"), QStringLiteral("postgresql-7"),
                                       QStringLiteral("postgresql-8"), QStringLiteral("postgresql-9")};
    return served.contains(protocol);
}

void TZConnection::Connect()
{
    if (session_)
        return;
    if (!isServedProtocol(settings_.protocol))
        throw EZSQLException(QStringLiteral("Requested database driver was not found")).markPermanent();
    const PqApi& api = loadPqLibrary(settings_.libraryLocation);

    // Keyword/value pairs, never a spliced connection string: no setting can
    // smuggle in further options.
    std::vector<QByteArray> keys, values;
    auto add = [&](const char* key, const QString& value) {
        if (value.isEmpty())
            return;
        keys.emplace_back(key);
        values.push_back(value.toUtf8());
    };
    add("host", settings_.hostName);
    // 0 is PostgreSQL's default port; any other is passed on as it is, so a
    // bad one (negative, too large) is reported by the client library.
    add("port", QString::number(settings_.port != 0 ? settings_.port : 5432));
    add("dbname", settings_.database);
    add("user", settings_.user);
    add("password", settings_.password);
    add("client_encoding", QStringLiteral("UTF8"));
    add("fallback_application_name", QStringLiteral("Quelmar2023"));
    // A server (or a firewall, a half-open VPN) that accepts the connection and
    // never answers must end in an error: libpq's minimum is 2 seconds.
    if (settings_.connectTimeout > 0)
        add("connect_timeout", QString::number(std::max(2, settings_.connectTimeout)));
    // A peer that vanished while a statement runs is noticed within about a
    // minute rather than never.
    add("keepalives", QStringLiteral("1"));
    add("keepalives_idle", QStringLiteral("30"));
    add("keepalives_interval", QStringLiteral("10"));
    add("keepalives_count", QStringLiteral("3"));
    add("tcp_user_timeout", QStringLiteral("60000"));
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);

    auto session = std::make_unique<Session>();
    session->api = &api;
    session->conn = api.connectdbParams(k.data(), v.data(), 0);
    if (!session->conn)
        throw EZSQLException(QStringLiteral("Out of memory while connecting to the database"));
    if (api.status(session->conn) != CONNECTION_OK) {
        EZSQLException error(trimmedMessage(api.errorMessage(session->conn)));
        // The server asked for a password and the session still failed: the
        // login was refused. Retrying the same login only adds failed logins
        // (and may lock the account), so no retry can mend it.
        if (api.connectionNeedsPassword(session->conn) || api.connectionUsedPassword(session->conn))
            error.markPermanent();
        throw error;
    }
    session_ = std::move(session);
}

void TZConnection::Disconnect()
{
    if (!session_)
        return;
    emit BeforeDisconnect();
    const std::vector<TDataSet*> bound = dataSets_;
    for (TDataSet* ds : bound) {
        try {
            ds->Close();
        } catch (...) {
            // One dataset's trouble must not keep the others open.
        }
    }
    session_.reset();
    sessionGone();
    emit AfterDisconnect();
}

void TZConnection::sessionGone()
{
    if (inTransaction_)
        transactionLost_ = true;
}

bool TZConnection::emptyStatementAnswers()
{
    const PqApi& api = *session_->api;
    PGresult* r = api.exec(session_->conn, "");
    const bool ok = r && api.resultStatus(r) == PGRES_EMPTY_QUERY;
    if (r)
        api.clear(r);
    return ok && api.status(session_->conn) == CONNECTION_OK;
}

bool TZConnection::resetSession()
{
    const PqApi& api = *session_->api;
    // Whatever happens, a transaction of the old session is gone.
    sessionGone();
    api.reset(session_->conn);
    return api.status(session_->conn) == CONNECTION_OK && emptyStatementAnswers();
}

bool TZConnection::PingServer()
{
    if (!session_)
        return false;
    if (emptyStatementAnswers() || resetSession())
        return true;
    Disconnect();
    return false;
}

void TZConnection::CheckSessionForWrite()
{
    if (TransactionLost())
        throwTransactionLost(QString());
    if (!session_) {
        Connect();
        return;
    }
    if (emptyStatementAnswers())
        return;
    if (inTransaction_) {
        // A reset would open a new session without the transaction; the
        // writes of this one must not go out piecemeal on it.
        sessionGone();
        throwTransactionLost(QString());
    }
    if (resetSession())
        return;
    throw EZSQLException(trimmedMessage(session_->api->errorMessage(session_->conn))).markSessionLost();
}

void TZConnection::throwTransactionLost(const QString& sql) const
{
    throw EZSQLException(QStringLiteral("The database session was lost; its open transaction was rolled back"),
                         QString(), sql)
        .markSessionLost();
}

void TZConnection::requireSession(const QString& sql)
{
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
    const PqApi& api = *session_->api;
    const QByteArray text = sql.toUtf8();
    PGresult* raw;
    if (params.isEmpty()) {
        // The simple protocol: a text without parameters may hold several statements.
        raw = api.exec(session_->conn, text.constData());
    } else {
        EncodedParams enc(params);
        raw = api.execParams(session_->conn, text.constData(), int(params.size()), enc.types.data(),
                             enc.values.data(), nullptr, nullptr, 0);
    }
    PgResult result(&api, raw);
    switch (raw ? api.resultStatus(raw) : PGRES_FATAL_ERROR) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
        return result;
    default:
        fail(raw, sql);
    }
}

void TZConnection::fail(const PGresult* result, const QString& sql)
{
    const PqApi& api = *session_->api;
    const char* state = result ? api.resultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    EZSQLException error(trimmedMessage(result ? api.resultErrorMessage(result) : api.errorMessage(session_->conn)),
                         state ? QString::fromLatin1(state) : QString(), sql);
    // Whether the session survived is the session's own fact, not a guess
    // from the message.
    if (api.status(session_->conn) != CONNECTION_OK) {
        sessionGone();
        error.markSessionLost();
    }
    throw error;
}

void TZConnection::copyIn(const QString& copyStatement, const QByteArray& data)
{
    requireSession(copyStatement);
    const PqApi& api = *session_->api;
    PGconn* conn = session_->conn;
    {
        const PgResult start(&api, api.exec(conn, copyStatement.toUtf8().constData()));
        if (!start || api.resultStatus(start.get()) != PGRES_COPY_IN)
            fail(start.get(), copyStatement);
    }
    // libpq buffers what it is given; big chunks keep the calls few.
    constexpr qsizetype kChunk = 1 << 16;
    bool sent = true;
    for (qsizetype at = 0; sent && at < data.size(); at += kChunk)
        sent = api.putCopyData(conn, data.constData() + at, int(std::min(kChunk, data.size() - at))) == 1;
    api.putCopyEnd(conn, sent ? nullptr : "the client could not send the rows");
    // Every result of the command is read; the first failure is the one to report.
    PgResult failure;
    bool answered = false;
    while (PGresult* r = api.getResult(conn)) {
        PgResult next(&api, r);
        answered = true;
        if (!failure && api.resultStatus(next.get()) != PGRES_COMMAND_OK)
            failure = std::move(next);
    }
    if (failure || !answered)
        fail(failure.get(), copyStatement);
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

void TZConnection::Commit()
{
    if (!inTransaction_)
        throw EDatabaseError(QStringLiteral("No transaction is active"));
    if (transactionLost_) {
        inTransaction_ = transactionLost_ = false;
        throwTransactionLost(QStringLiteral("COMMIT"));
    }
    inTransaction_ = false;
    execute(QStringLiteral("COMMIT"));
}

void TZConnection::Rollback()
{
    if (!inTransaction_)
        return;
    const bool lost = transactionLost_;
    inTransaction_ = transactionLost_ = false;
    // A lost transaction is gone on the server already.
    if (!lost && session_ && session_->api->status(session_->conn) == CONNECTION_OK)
        run(QStringLiteral("ROLLBACK"), {});
}

void TZConnection::registerDataSet(TDataSet* ds)
{
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end())
        dataSets_.push_back(ds);
}

void TZConnection::unregisterDataSet(TDataSet* ds)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), ds), dataSets_.end());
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
