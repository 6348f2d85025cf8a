#pragma once
// HeldInput: the clerk's input while the program is busy, delivered as a busy
// Windows program gets it from its message queue.
//
// Held: every spontaneous input event a window receives (keys, mouse buttons
// and moves, the wheel, touch, a context-menu request, a close request) while
// the program waits for the server (WaitMonitor), and from then on every such
// event until the held ones are delivered, so that nothing overtakes them. A
// close request is also held while a collection or an export runs (RunScope):
// a close never ends a run from inside it. Not held: input while a message box
// is on screen, which goes to the box (Qt keeps it from the windows the box
// blocks), and the window-system events that are no input (paints, timers).
//
// Delivered: from the main event loop only, never inside a wait, a run, a
// message box's loop or a message pump (NestedLoopScope), each event once, in
// the order it came, one at a time: the next goes out at the next pass of the
// main loop, so after the handler of the previous one has returned; when that
// handler waits again, the rest stays held until the wait is over. An event for
// a window that a modal box blocks by then is dropped, as Windows drops it;
// nothing else is.
//
// A held close request is announced (closeRequested), so that the window can
// ask about stopping the wait (CloseDuringWait), and once delivered or dropped
// reported as handled (closeHandled).
//
// Owned by the application object, created with the first use (the window
// does that); lives until the application ends.

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QPointF>
#include <deque>
#include <memory>
#include <optional>

class HeldInput : public QObject {
    Q_OBJECT
public:
    // The application's holder; created with the first call. Needs a QApplication.
    static HeldInput& instance();

    int heldCount() const { return int(held_.size()); }
    bool closeRequestHeld() const;

    // The clerk's answers to "stop waiting?": drop every held close request
    // (No: the window stays), or every held event but the close requests
    // (Yes: the window closes, nothing else the clerk did meanwhile happens).
    void dropHeldCloseRequests();
    void dropHeldInputExceptCloseRequests();

    // A collection run or an export: a close request waits for its end.
    class RunScope {
    public:
        RunScope();
        ~RunScope();
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
    };
    // A loop run from inside a handler (a message box): held input waits
    // for the main loop.
    class NestedLoopScope {
    public:
        NestedLoopScope();
        ~NestedLoopScope();
        NestedLoopScope(const NestedLoopScope&) = delete;
        NestedLoopScope& operator=(const NestedLoopScope&) = delete;
    };

signals:
    void closeRequested();
    void closeHandled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit HeldInput(QObject* parent);
    void hold(QObject* receiver, const QEvent& event);
    bool mustHold(const QEvent& event) const;
    bool insideSomething() const;
    void scheduleDelivery();
    void deliverNext();

    struct PointAsHeld {
        QPointF position, scenePosition, globalPosition;
    };
    static std::optional<PointAsHeld> pointOf(const QEvent& event);
    static void restorePoint(QEvent& event, const PointAsHeld& point);

    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
        std::optional<PointAsHeld> point; // pointer events: where, as it came
    };
    std::deque<Held> held_;
    const QEvent* replaying_ = nullptr;
    int runs_ = 0;
    int nestedLoops_ = 0;
    bool deliveryQueued_ = false;
    // For a loop nobody announced (found by its level): tried again shortly.
    QTimer retry_;
};
