#pragma once
// WaitMonitor: what the application knows about the program's waits on the
// database server (see ServerWait.h): whether one is running on the
// user-interface thread, a signal when one starts and when one ends, and the
// abandon that ends them.
//
// What the user does meanwhile is no business of this floor: the window's
// floor listens to these signals and decides (app/HeldInput.h holds the
// input, app/CloseDuringWait.h asks about stopping).
//
// Owned by the application object (a child of QCoreApplication), created with
// the first use; lives until the application ends.

#include <QObject>

class WaitMonitor : public QObject {
    Q_OBJECT
public:
    // The application's monitor. Needs a QCoreApplication.
    static WaitMonitor& instance();

    // A wait is running on the user-interface thread.
    bool waiting() const { return depth_ > 0; }
    // Waits end at once as abandoned: abandonWaits() was asked for and the
    // waits it concerns are still running, or keepAbandoning is on.
    bool abandoning() const { return abandoning_ || keepAbandoning_; }

public slots:
    // Ends every running wait at once with "abandoned"; waits that start
    // before the last of them has ended are abandoned as well.
    void abandonWaits();
    // While on, every wait is abandoned, running or new (the clerk stopped
    // waiting and the window is on its way out: nothing waits again).
    void keepAbandoning(bool on);

signals:
    void waitStarted();   // a wait began (also a nested one)
    void waitFinished();  // a wait ended
    void abandonRequested();

private:
    friend class ServerWait;
    explicit WaitMonitor(QObject* parent);
    void enter();
    void leave();

    int depth_ = 0;
    bool abandoning_ = false;
    bool keepAbandoning_ = false;
};
