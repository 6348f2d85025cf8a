#pragma once
// BackgroundStatements: statements run on a second session while the window
// goes on (the stock statement while the clerk reads a question), so that
// their answer is ready, or nearly, when it is needed.
//
// The session (TZConnection::startSecondSession) connects and the statements
// go out one after another, each once the previous one has been answered,
// driven by activity on the session's socket: nothing waits for them until
// take(), which waits for what is left through PqSession's steps, within the
// connect's and the statements' limits, abandonable like every wait.
// Destroying the object cancels a statement still running on the server and
// closes the session (an open transaction of it rolls back there).
//
// Owns its session. Used by the thread that made it.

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

class BackgroundStatements : public QObject {
    Q_OBJECT
public:
    struct Statement {
        QString sql; // with parameters: one statement; without: several may stand in it
        QList<QVariant> params;
    };

    // Starts at once. Raises nothing: whatever fails shows as no result from
    // take(). Limits in seconds, 0 for none.
    BackgroundStatements(std::unique_ptr<PqSession> session, QList<Statement> statements,
                         int connectLimitSeconds, int statementLimitSeconds);
    ~BackgroundStatements() override;

    // The last statement's result once every statement has succeeded; nullopt
    // when the session could not be had or a statement failed (or was taken
    // already). Raises EZSQLException (timedOut, abandoned; the session
    // cancelled and closed) when a wait was cut short.
    std::optional<PgResult> take();

    // Every answer is in, or it failed.
    bool finished() const { return state_ == State::Done || state_ == State::Failed; }

signals:
    void progressed();

private:
    enum class State { Connecting, Running, Done, Failed };
    void advance();
    void watch(ServerWait::Direction direction);
    void fail();
    void sendNext();
    bool answered(PgResult result);

    std::unique_ptr<PqSession> session_;
    QList<Statement> statements_;
    int connectLimitSeconds_;
    int statementLimitSeconds_;
    qsizetype sent_ = 0; // statements sent so far; the last of them runs
    PgResult last_;
    std::unique_ptr<QSocketNotifier> notifier_;
    State state_ = State::Connecting;
};
