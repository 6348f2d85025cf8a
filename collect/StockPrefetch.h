#pragma once
// StockPrefetch: the stock list's statement, started on a second session of
// the same settings while the clerk reads the rebuild question, so that its
// rows are ready (or nearly) when the answer is Yes.
//
// It runs in the background (BackgroundStatements: the session and its
// statements are db/'s), while the window's event loop goes on (the question
// is a dialog). take() waits for what is left, within the connection's
// limits. Destroying it (the answer No, a run that failed, a closed window)
// cancels a statement still running on the server and closes the session.
//
// The rows show the ERP as it was when the statement started, not as of the
// answer; stale() tells when that is too long ago to take them. The
// statement runs in two steps (reports::stockInTwo, so that the server may
// sum the movement lines in parallel) in a transaction of its own with the
// settings a reporting statement wants (collection::stockStatementSettings),
// set for that transaction only.

#include "db/BackgroundStatements.h"
#include "db/PgResult.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class TDataSet;
class TZConnection;

class StockPrefetch : public QObject {
    Q_OBJECT
public:
    // Binds the stock list's parameters (its BeforeOpen) and starts. Raises
    // nothing: whatever fails shows as no rows from take().
    StockPrefetch(const TZConnection& connection, TDataSet& stock);
    ~StockPrefetch() override;

    // The rows of the stock list's statement as it is bound now; nullopt when
    // the prefetch failed (no session, the statement's error, other statement
    // text or parameters than were sent), so that the caller runs the
    // statement itself. Raises EZSQLException (timedOut, abandoned) when the
    // wait for the rows went past the limit or the clerk stopped it.
    std::optional<PgResult> take();

    // The statement's answer is in, or the prefetch failed.
    bool finished() const { return !statements_ || statements_->finished(); }

    // Started longer ago than maxAgeMs(): its rows may be older than that,
    // and a clerk who left the question open (over lunch) would send a stock
    // of hours ago.
    bool stale() const;
    // Cancels a statement still running and closes the session; take() then
    // gives nothing.
    void cancel();
    // kMaxAgeMs, or QUELMAR_PREFETCH_MAX_AGE_MS when set (for tests).
    static int maxAgeMs();
    static constexpr int kMaxAgeMs = 120000;

signals:
    void progressed();

private:
    TDataSet& stock_;
    QElapsedTimer age_;
    QString statement_;
    QList<QVariant> values_;
    std::unique_ptr<BackgroundStatements> statements_;
};
