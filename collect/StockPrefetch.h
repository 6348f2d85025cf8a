#pragma once
// StockPrefetch: the stock list's statement, started on a second session of
// the same settings while the clerk reads the rebuild question, so that its
// rows are ready (or nearly) when the answer is Yes.
//
// It runs in the background: the session connects and the statement runs
// while the window's event loop goes on (the question is a dialog); activity
// on the session's socket drives it, nothing waits for it. take() waits for
// what is left, within the connection's statement limit. Destroying it (the
// answer No, a run that failed, a closed window) cancels a statement still
// running on the server and closes the session.
//
// The rows show the ERP as it was when the statement started (when the
// question appeared), not as of the answer. The session runs with the
// settings a reporting statement wants (collection::kStockWorkMem).

#include "db/PgResult.h"
#include "db/ServerWait.h"

#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class PqSession;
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
    bool finished() const { return state_ == State::Done || state_ == State::Failed; }

signals:
    void progressed();

private:
    enum class State { Connecting, Running, Done, Failed };
    void advance();
    void watch(ServerWait::Direction direction);
    void fail();
    bool sendStatement();

    TDataSet& stock_;
    QString statement_;
    QList<QVariant> values_;
    int limitSeconds_;        // a statement's limit
    int connectLimitSeconds_; // a connect's
    std::unique_ptr<PqSession> session_;
    std::unique_ptr<QSocketNotifier> notifier_;
    State state_ = State::Connecting;
};
