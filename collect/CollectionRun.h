#pragma once
// The collection run behind the button "Adatok legyűjtése": reconnect with the
// ERP's settings, re-read the sell-out and indirect reports, and, when the
// clerk agrees, rebuild the inventory working table from the stock query.
//
// The run talks to the window only through hooks, so it can be driven without
// one. It binds nothing itself: each query's BeforeOpen does that.
//
// The rebuild reads the stock rows first, then writes in one transaction (the
// DELETE and every row commit together) that first locks the working table
// against other writers: the table is held only while it is written. Its rows
// stream to the server in batches and are not read back (the list is reopened
// afterwards). A failure anywhere in it, a lost session included, leaves the
// previous table as it was, and raises ERebuildFailed; a COMMIT whose answer
// was lost is settled by asking the server (TZConnection::Commit).
//
// While the question is on screen, the stock statement already runs on a
// second session (StockPrefetch); a Yes takes its rows, a No cancels it.
// When that session cannot be had or its statement fails, or its rows are
// older than StockPrefetch::maxAgeMs() at the Yes (the progress window then
// says so), the rebuild runs the statement itself, as it would without it:
// in two steps (reports::stockInTwo) where the server allows, else in one.

#include "collect/TavolixSettings.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/PgResult.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;
class StockPrefetch;
class TDataSet;
class TZConnection;

// The working table's rebuild failed; its transaction rolled back, so the
// table is as it was, except when the cause's commitFate() is InDoubt: the
// answer to its COMMIT was lost and the server could not be asked. Carries
// the cause's facts, and whether the cause was another writer holding the
// working table longer than the run waits for it.
class ERebuildFailed : public EZSQLException {
public:
    ERebuildFailed(const EZSQLException& cause, bool workingTableLocked)
        : EZSQLException(cause), workingTableLocked_(workingTableLocked) {}
    QString className() const override { return QStringLiteral("ERebuildFailed"); }
    bool workingTableLocked() const { return workingTableLocked_; }

private:
    bool workingTableLocked_;
};

struct CollectionHooks {
    std::function<void()> readIniFile;                   // the window's ReadIniFile
    std::function<TavolixDbSettings()> connectionValues; // FDbHost ... FDbPort after it
    // The progress window: its text, DuckInit, DuckRepaint, showing and hiding.
    std::function<void(const QString&)> setProgressText;
    std::function<void(int)> duckInit;
    std::function<void(int)> duckRepaint;
    std::function<void()> showProgress;
    std::function<void()> hideProgress;
    std::function<void()> clearFilter;    // empties the inventory filter box
    std::function<bool()> confirmRebuild; // the Yes/No question; true for Yes
    std::function<void()> pumpMessages;
    std::function<void()> applyEditRule;  // only qty editable in the inventory grid
    std::function<void(bool)> setBusy;    // true at the start, false at the end
    // A fact for the clerk at the run's end, in the clerk's words (the
    // rebuild saved although the server's answer to it was lost).
    std::function<void(const QString&)> tell;
};

namespace collection {
inline constexpr const char* kConfirmQuestion = "Felülírjam az utolsó készletlegyűjtést?";
inline constexpr const char* kConfirmTitle = "Készlet tábla törlés jóváhagyása";
// Rows sent to the server per batch (one COPY) while the working table is filled.
inline constexpr int kInsertBatchRows = 1000;
// How long a run waits for another writer of the working table.
inline constexpr int kTableLockWaitSeconds = 30;
// Memory for the stock statement's hash tables, so that at ERP scale its
// join and aggregate do not spill to disk (on 8M movement lines the server's
// default of 4MB spills both: 17-18 % slower with numeric and with double
// precision quantities alike). Set for the stock statement's transaction only,
// on the run's session or the second one. JIT compilation is left as the server has it: off,
// it helped with numeric quantities and cost as much with double precision.
inline constexpr const char* kStockWorkMem = "64MB";
// The sales statements, on the other hand, run without JIT compilation
// ("jit = off", on servers that have it: StatementSettings.h): on 8M movement
// lines the sell-out statement took 0.38 s instead of 0.66 s with numeric
// quantities and 0.44 s instead of 0.50 s with double precision.
inline constexpr const char* kSalesJitSetting = "jit = off";
// The progress window's text when the rows the second session fetched were
// older than the run takes and the stock statement runs again.
inline constexpr const char* kStaleStockText =
    "\"Inventory\" előkészítés újra: az előre lekérdezett készlet elavult";
// Told at the run's end when the answer to the rebuild's COMMIT was lost and
// the server said on a new session that the transaction committed.
inline constexpr const char* kSavedAfterLostAnswer =
    "Az adatbázis-szerver válasza a készlet tábla mentésére elveszett. A program újra kapcsolódott és "
    "megkérdezte a szervert: a mentés megtörtént, a készlet tábla az új adatokat tartalmazza.";
} // namespace collection

// The port to connect to: the text as a decimal integer, whatever its value
// (0 stands for the default, 5432; the connection reports a port that cannot
// be one); 5432 when the text is not a decimal integer.
int collectionPort(const QString& text);

class CollectionRun {
public:
    // sellOut .. customers are ZQuery1 .. ZQuery5. owner becomes the parent of
    // the one-off statement query.
    CollectionRun(TZConnection& connection, TDataSet& sellOut, TDataSet& indirect, TDataSet& stock,
                  TDataSet& inventory, TDataSet& customers, CollectionHooks hooks,
                  QObject* owner = nullptr);

    // The whole run. Errors pass on; the progress window is hidden and busy
    // ended on every way out. A call while this run is in progress (a click
    // delivered by pumpMessages) does nothing.
    void run();
    bool running() const { return running_; }
    // Whether the stock statement starts on a second session while the
    // question is on screen (default on).
    void setPrefetchStock(bool on) { prefetchStock_ = on; }
    // How long the rebuild waits for another writer of the working table
    // before it gives up (default kTableLockWaitSeconds).
    void setLockWaitSeconds(int seconds) { lockWaitSeconds_ = seconds; }

    // Rebuilding the working table alone (the run's step after a Yes): the
    // stock rows (the prefetch's, or the stock query's), then, in one
    // transaction, every row deleted and the table filled. Needs a connected
    // session and no transaction open. CommittedAfterLostAnswer: the COMMIT's
    // answer was lost, and the server said afterwards that it committed.
    TZConnection::CommitResult rebuildInventory(StockPrefetch* prefetch = nullptr);

private:
    void reconnect();
    void fillInventory();
    void openStock(StockPrefetch* prefetch);
    // The stock rows by reports::stockInTwo on the run's session; nullopt
    // when the server refused a step (the statement in one piece is left).
    std::optional<PgResult> stockInTwo();

    TZConnection& connection_;
    TDataSet& sellOut_;
    TDataSet& indirect_;
    TDataSet& stock_;
    TDataSet& inventory_;
    TDataSet& customers_;
    CollectionHooks hooks_;
    QObject* owner_;
    int lockWaitSeconds_ = collection::kTableLockWaitSeconds;
    bool prefetchStock_ = true;
    bool running_ = false;
};
