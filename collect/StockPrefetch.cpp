#include "collect/StockPrefetch.h"

#include "collect/StatementSettings.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Errors.h"
#include "db/PqSession.h"

StockPrefetch::StockPrefetch(const TZConnection& connection, TDataSet& stock) : stock_(stock)
{
    try {
        if (stock_.BeforeOpen)
            stock_.BeforeOpen(stock_);
        statement_ = stock_.Params().positionalText();
        values_ = stock_.Params().values();
        const ConnectionSettings& s = connection.settings();
        if (!TZConnection::isServedProtocol(s.protocol))
            return;
        // The settings as SET LOCAL in a transaction of the statement's own,
        // which a connection pooler passes on as it passes any statement.
        QStringList begin{QStringLiteral("BEGIN")};
        begin << collection::stockStatementSettings(connection.serverVersion());
        QList<BackgroundStatements::Statement> statements{{begin.join(QStringLiteral("; ")), {}},
                                                         {statement_, values_}};
        statements_ = std::make_unique<BackgroundStatements>(connection.startSecondSession(), std::move(statements),
                                                             s.connectLimitSeconds(), s.queryTimeout);
        connect(statements_.get(), &BackgroundStatements::progressed, this, &StockPrefetch::progressed);
    } catch (const Exception&) {
        statements_.reset();
    }
}

StockPrefetch::~StockPrefetch() = default;

std::optional<PgResult> StockPrefetch::take()
{
    if (!statements_)
        return std::nullopt;
    // The rows are the list's only for the statement and values it would send now.
    if (stock_.BeforeOpen)
        stock_.BeforeOpen(stock_);
    if (stock_.Params().positionalText() != statement_ || stock_.Params().values() != values_)
        return std::nullopt;
    return statements_->take();
}
