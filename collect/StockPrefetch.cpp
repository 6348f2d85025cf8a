#include "collect/StockPrefetch.h"

#include "collect/ReportQueries.h"
#include "collect/StatementSettings.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Errors.h"
#include "db/PqSession.h"

StockPrefetch::StockPrefetch(const TZConnection& connection, TDataSet& stock) : stock_(stock)
{
    age_.start(); // the rows will show the ERP as of this moment or later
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
        QStringList begin{QStringLiteral("BEGIN ISOLATION LEVEL %1").arg(QLatin1String(reports::kStockInTwoIsolation))};
        begin << collection::stockStatementSettings(connection.serverVersion());
        const reports::StockInTwo steps = reports::stockInTwo(stock_);
        QList<BackgroundStatements::Statement> statements{{begin.join(QStringLiteral("; ")), {}},
                                                         {steps.sums.sql, steps.sums.values},
                                                         {steps.select.sql, steps.select.values}};
        statements_ = std::make_unique<BackgroundStatements>(connection.startSecondSession(), std::move(statements),
                                                             s.connectLimitSeconds(), s.queryTimeout);
        connect(statements_.get(), &BackgroundStatements::progressed, this, &StockPrefetch::progressed);
    } catch (const Exception&) {
        statements_.reset();
    }
}

StockPrefetch::~StockPrefetch() = default;

int StockPrefetch::maxAgeMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QUELMAR_PREFETCH_MAX_AGE_MS", &ok);
    return ok && ms >= 0 ? ms : kMaxAgeMs;
}

bool StockPrefetch::stale() const { return age_.hasExpired(maxAgeMs()); }

void StockPrefetch::cancel() { statements_.reset(); }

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
