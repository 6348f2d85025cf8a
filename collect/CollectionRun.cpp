#include "collect/CollectionRun.h"

#include "collect/CopyData.h"
#include "collect/ExecSql.h"
#include "collect/ReportQueries.h"
#include "collect/StatementSettings.h"
#include "collect/StockPrefetch.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Errors.h"
#include "platform/NumberText.h"
#include "platform/RegionalSettings.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

constexpr int kDefaultPort = 5432;

template <typename F, typename... Args>
void call(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

void reopen(TDataSet& ds)
{
    ds.Close();
    ds.Open();
}

// Busy for the life of the run, also when it fails.
class BusyScope {
public:
    explicit BusyScope(const std::function<void(bool)>& setBusy) : setBusy_(setBusy) { call(setBusy_, true); }
    ~BusyScope()
    {
        try {
            call(setBusy_, false);
        } catch (...) {
            // The run's own error, if any, is the one to report.
        }
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    const std::function<void(bool)>& setBusy_;
};

// Once shown, the progress window goes away again however the run ends.
class ProgressWindowScope {
public:
    explicit ProgressWindowScope(const CollectionHooks& h) : h_(h) {}
    ~ProgressWindowScope()
    {
        if (!shown_)
            return;
        try {
            call(h_.hideProgress);
        } catch (...) {
        }
    }
    void show()
    {
        shown_ = true;
        call(h_.showProgress);
    }
    void hide()
    {
        shown_ = false;
        call(h_.hideProgress);
    }
    ProgressWindowScope(const ProgressWindowScope&) = delete;
    ProgressWindowScope& operator=(const ProgressWindowScope&) = delete;

private:
    const CollectionHooks& h_;
    bool shown_ = false;
};

// Inserts are queued while the table is filled. A failure drops what is
// queued (closing the list: its rows were never written) before caching goes
// off, since turning it off would send them.
class CachedInsertsScope {
public:
    explicit CachedInsertsScope(TDataSet& ds) : ds_(ds), exceptionsAtStart_(std::uncaught_exceptions())
    {
        ds_.setCachedUpdates(true);
    }
    ~CachedInsertsScope()
    {
        try {
            if (std::uncaught_exceptions() > exceptionsAtStart_ || ds_.PendingInsertCount() > 0)
                ds_.Close();
            ds_.setCachedUpdates(false);
        } catch (...) {
        }
    }
    CachedInsertsScope(const CachedInsertsScope&) = delete;
    CachedInsertsScope& operator=(const CachedInsertsScope&) = delete;

private:
    TDataSet& ds_;
    int exceptionsAtStart_;
};

} // namespace

int collectionPort(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok, 10);
    return ok ? port : kDefaultPort;
}

CollectionRun::CollectionRun(TZConnection& connection, TDataSet& sellOut, TDataSet& indirect,
                             TDataSet& stock, TDataSet& inventory, TDataSet& customers,
                             CollectionHooks hooks, QObject* owner)
    : connection_(connection), sellOut_(sellOut), indirect_(indirect), stock_(stock),
      inventory_(inventory), customers_(customers), hooks_(std::move(hooks)), owner_(owner)
{
}

void CollectionRun::run()
{
    // pumpMessages may deliver a second click on the button.
    if (running_)
        return;
    const QScopedValueRollback running(running_, true);
    BusyScope busy(hooks_.setBusy);

    call(hooks_.readIniFile); // its result does not matter: the run goes on
    reconnect();

    ProgressWindowScope window(hooks_);
    call(hooks_.setProgressText, QStringLiteral("\"Sell Out\" előkészítés"));
    call(hooks_.duckInit, 2);
    window.show();
    {
        // The two sales statements read the whole movement history for one
        // month; JIT compilation costs them more than it saves (see
        // collection::kSalesJitSetting). For these two only: in a transaction
        // of theirs, where the server has the setting.
        const QStringList settings = collection::salesStatementSettings(connection_.serverVersion());
        std::optional<TransactionGuard> transaction;
        if (!settings.isEmpty()) {
            transaction.emplace(connection_);
            ExecSQL(connection_, owner_, settings.join(QStringLiteral("; ")));
        }
        reopen(sellOut_);
        call(hooks_.duckRepaint, 2);

        call(hooks_.setProgressText, QStringLiteral("\"Indirect report\" előkészítés"));
        call(hooks_.duckInit, 2);
        reopen(indirect_);
        call(hooks_.duckRepaint, 2);
        if (transaction)
            transaction->commit();
    }

    call(hooks_.clearFilter);
    bool savedAfterLostAnswer = false;
    {
        // Runs while the clerk reads the question; gone (cancelled) after.
        // Not from the run's start: on two cores it slows the sales
        // statements, which the clerk waits for, by more than it saves
        // with a short history (bench/README.md, "Benchmarks").
        std::optional<StockPrefetch> prefetch;
        if (prefetchStock_ && hooks_.confirmRebuild)
            prefetch.emplace(connection_, stock_);
        if (hooks_.confirmRebuild && hooks_.confirmRebuild())
            savedAfterLostAnswer = rebuildInventory(prefetch ? &*prefetch : nullptr)
                == TZConnection::CommitResult::CommittedAfterLostAnswer;
    }

    reopen(inventory_);
    call(hooks_.applyEditRule);
    window.hide();
    reopen(customers_);
    if (savedAfterLostAnswer)
        call(hooks_.tell, QString::fromUtf8(collection::kSavedAfterLostAnswer));
}

void CollectionRun::reconnect()
{
    const TavolixDbSettings v = hooks_.connectionValues ? hooks_.connectionValues() : TavolixDbSettings{};
    connection_.Disconnect(); // closes every list on the connection
    connection_.setLibraryLocation(QString());
    connection_.setDatabase(v.FDbDatabase);
    connection_.setHostName(v.FDbHost);
    connection_.setProtocol(v.FDbProtocol);
    connection_.setUser(v.FDbUser);
    connection_.setPassword(v.FDbPassword);
    connection_.setPort(collectionPort(v.FDbPort));
    connection_.setLoginOrigin(v.userFrom, v.passwordFrom);
    connection_.Connect();
}

TZConnection::CommitResult CollectionRun::rebuildInventory(StockPrefetch* prefetch)
{
    bool lockingTheTable = false;
    try {
        // The stock rows first, with nothing of the working table held: for
        // as long as they take (a prefetch still running, or stuck), other
        // writers of the table go on.
        call(hooks_.setProgressText, QStringLiteral("\"Inventory\" előkészítés"));
        call(hooks_.duckInit, 2);
        openStock(prefetch);
        call(hooks_.duckRepaint, 2);
        call(hooks_.pumpMessages);

        // Whatever fails inside the transaction, the server rolls all of it
        // back (the DELETE included) when the guard does, or when the session
        // broke.
        TransactionGuard transaction(connection_);
        // The table itself is taken for the transaction before anything is
        // deleted: a second writer waits for this run (or this run for it),
        // and the DELETE then sees every row that is there. Readers read on.
        ExecSQL(connection_, owner_,
                QStringLiteral("SET LOCAL lock_timeout = '%1s'").arg(std::max(1, lockWaitSeconds_)));
        lockingTheTable = true;
        ExecSQL(connection_, owner_, QStringLiteral("LOCK TABLE _quelmar_inventory IN EXCLUSIVE MODE"));
        lockingTheTable = false;
        ExecSQL(connection_, owner_, QStringLiteral("DELETE FROM _quelmar_inventory;"));
        fillInventory();
        return transaction.commit();
    } catch (const EZSQLException& e) {
        throw ERebuildFailed(e, lockingTheTable && e.sqlState() == QLatin1String("55P03"));
    }
}

void CollectionRun::openStock(StockPrefetch* prefetch)
{
    stock_.Close();
    if (prefetch && prefetch->stale()) {
        // Its rows may show the stock of long before the Yes: asked again.
        prefetch->cancel();
        call(hooks_.setProgressText, QString::fromUtf8(collection::kStaleStockText));
        call(hooks_.pumpMessages);
    } else if (prefetch) {
        if (std::optional<PgResult> rows = prefetch->take()) {
            stock_.OpenWith(std::move(*rows));
            return;
        }
    }
    if (std::optional<PgResult> rows = stockInTwo()) {
        stock_.OpenWith(std::move(*rows));
        return;
    }
    // Its settings for its own transaction.
    TransactionGuard transaction(connection_);
    ExecSQL(connection_, owner_,
            collection::stockStatementSettings(connection_.serverVersion()).join(QStringLiteral("; ")));
    stock_.Open();
    transaction.commit();
}

std::optional<PgResult> CollectionRun::stockInTwo()
{
    if (stock_.BeforeOpen)
        stock_.BeforeOpen(stock_);
    const reports::StockInTwo steps = reports::stockInTwo(stock_);
    QStringList settings{
        QStringLiteral("SET TRANSACTION ISOLATION LEVEL %1").arg(QLatin1String(reports::kStockInTwoIsolation))};
    settings << collection::stockStatementSettings(connection_.serverVersion());
    try {
        TransactionGuard transaction(connection_);
        ExecSQL(connection_, owner_, settings.join(QStringLiteral("; ")));
        connection_.execute(steps.sums.sql, steps.sums.values);
        PgResult rows = connection_.execute(steps.select.sql, steps.select.values);
        transaction.commit();
        return rows;
    } catch (const EZSQLException& e) {
        // A wait cut short or a lost session ends the run as it would in one
        // statement. Anything else the server refused (a temporary table on
        // a read-only server, or without the right to one) leaves the
        // statement in one piece to run, which says what is wrong, if still.
        if (e.timedOut() || e.abandoned() || e.sessionLost())
            throw;
        return std::nullopt;
    }
}

void CollectionRun::fillInventory()
{
    call(hooks_.setProgressText, QStringLiteral("\"Inventory\" tábla létrehozása"));
    call(hooks_.duckInit, stock_.RecordCount()); // every row is already fetched
    call(hooks_.pumpMessages);

    reopen(inventory_);
    CachedInsertsScope cached(inventory_);
    TField& sourceQty = stock_.FieldByName(QStringLiteral("qty"));
    TField& sourceMinimum = stock_.FieldByName(QStringLiteral("_min_keszlet"));
    TField& targetQty = inventory_.FieldByName(QStringLiteral("_qty"));
    TField& targetMinimum = inventory_.FieldByName(QStringLiteral("_min_keszlet"));

    int row = 0;
    stock_.First();
    while (!stock_.Eof()) {
        // Append rather than Insert: the same row reaches the table, but an
        // insert at the cursor shifts every row held so far, each time.
        inventory_.Append();
        CopyData(stock_, inventory_, 0);
        targetQty.setValue(sourceQty.AsFloat()); // a null reads as 0
        targetMinimum.setValue(
            platform::parseRegionalNumber(sourceMinimum.AsString(), platform::regional::decimalSeparator())
                .value_or(0.0));
        inventory_.Post(); // queued until the next batch goes out
        call(hooks_.duckRepaint, ++row);
        call(hooks_.pumpMessages);
        if (inventory_.PendingInsertCount() >= collection::kInsertBatchRows)
            inventory_.ApplyUpdates();
        stock_.Next();
    }
    inventory_.ApplyUpdates();
}
