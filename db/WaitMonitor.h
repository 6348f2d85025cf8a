#pragma once
// WaitMonitor: what the application knows about the program's waits on the
// database server (see ServerWait.h), and the user's input held back during
// them.
//
// While a wait runs on the user-interface thread, timers fire and windows
// repaint, but every spontaneous input event (keys, mouse buttons and moves,
// the wheel, touch, a context-menu request, a window's close request) is held
// here, in the order it came, whatever object it was meant for. When the last
// wait has ended, the held events are delivered at the next pass of an event
// loop that is not a wait (the main loop, a message pump, a dialog): what a
// click does happens after the statement it came during, in the order the
// clicks came, as if the program had been busy.
//
// A close request held this way is announced (closeRequested), so the window
// can decide whether to ask the clerk about stopping the wait.
//
// Owned by the application object (a child of QCoreApplication), created with
// the first use; lives until the application ends.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <deque>
#include <memory>

class WaitMonitor : public QObject {
    Q_OBJECT
public:
    // The application's monitor. Needs a QCoreApplication.
    static WaitMonitor& instance();

    // A wait is running on the user-interface thread.
    bool waiting() const { return depth_ > 0; }
    // abandonWaits() was asked for and the waits it concerns are still running.
    bool abandoning() const { return abandoning_; }
    // Input events held since the last delivery, close requests included.
    int heldInputCount() const { return int(held_.size()); }
    bool closeRequestHeld() const;

    // The clerk's answers to "stop waiting?": drop every held close request
    // (No: the window stays), or every held event but the close requests
    // (Yes: the window closes, nothing else the clerk did meanwhile happens).
    void dropHeldCloseRequests();
    void dropHeldInputExceptCloseRequests();

    // Lets input through for its life (a question asked during a wait).
    class Suspend {
    public:
        Suspend();
        ~Suspend();
        Suspend(const Suspend&) = delete;
        Suspend& operator=(const Suspend&) = delete;
    };

public slots:
    // Ends every running wait at once with "abandoned"; waits that start
    // before the last of them has ended are abandoned as well.
    void abandonWaits();

signals:
    void waitStarted();   // a wait began (also a nested one)
    void waitFinished();  // a wait ended
    void closeRequested();
    void abandonRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class ServerWait;
    explicit WaitMonitor(QObject* parent);
    void enter();
    void leave();
    // Held input goes out once no wait runs and no question is asked.
    void queueDelivery();
    void deliverHeldInput();

    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::deque<Held> held_;
    int depth_ = 0;
    int suspended_ = 0;
    bool abandoning_ = false;
    bool deliveryQueued_ = false;
};
