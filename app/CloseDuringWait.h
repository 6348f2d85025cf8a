#pragma once
// A close request that comes while the program waits for the database server
// (or while a run goes on, which may wait later). HeldInput holds it back with
// the rest of the clerk's input:
//  - when the waiting is over within kGraceMs of the request, the held
//    request is delivered after the wait (after the run) and closes the
//    window as any close does;
//  - otherwise, kGraceMs after the request, or later once a wait has gone on
//    for kStillWaitingMs (a statement that answers at once is not asked
//    about: a run that goes on after the grace, waiting only briefly,
//    finishes and then closes), the clerk is asked whether to stop waiting. Yes
//    abandons the waits (the statements are cancelled, what they belonged to
//    fails without a box of its own), and every wait after them until the
//    held request has been handled, so nothing waits again on the way out;
//    the held request then closes the window, and whatever else the clerk did
//    meanwhile is dropped. No keeps waiting, and the window stays.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

class CloseDuringWait : public QObject {
    Q_OBJECT
public:
    static constexpr int kGraceMs = 2000;
    static constexpr int kStillWaitingMs = 1000;
    // ask: the question; true for Yes.
    CloseDuringWait(QObject* parent, std::function<bool()> ask);
    ~CloseDuringWait() override;

    // The clerk said Yes, and the close request is on its way: the window
    // closes without waiting for the server again.
    bool closingAfterStop() const { return stopping_; }

private:
    void requested();
    void handled();
    void waitStarted();
    void waitFinished();
    void check();
    qint64 msUntilAsking() const;

    std::function<bool()> ask_;
    QTimer timer_;
    QElapsedTimer since_;
    QElapsedTimer waitingSince_; // the outermost running wait
    bool pending_ = false;
    bool asking_ = false;
    bool stopping_ = false;
};
