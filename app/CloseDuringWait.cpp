#include "app/CloseDuringWait.h"

#include "db/WaitMonitor.h"

#include <QScopedValueRollback>
#include <algorithm>

CloseDuringWait::CloseDuringWait(QObject* parent, std::function<bool()> ask)
    : QObject(parent), ask_(std::move(ask))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CloseDuringWait::check);
    WaitMonitor& monitor = WaitMonitor::instance();
    connect(&monitor, &WaitMonitor::closeRequested, this, &CloseDuringWait::requested);
    connect(&monitor, &WaitMonitor::waitStarted, this, &CloseDuringWait::waitStarted);
}

void CloseDuringWait::requested()
{
    if (pending_)
        return; // the first request counts
    pending_ = true;
    since_.start();
    timer_.start(kGraceMs);
}

void CloseDuringWait::waitStarted()
{
    // Waiting again after the grace: ask now rather than at the end.
    if (pending_ && !timer_.isActive() && !asking_)
        timer_.start(int(std::max<qint64>(0, kGraceMs - since_.elapsed())));
}

void CloseDuringWait::check()
{
    WaitMonitor& monitor = WaitMonitor::instance();
    if (!monitor.closeRequestHeld()) {
        pending_ = false; // delivered (the window closed or decided) or dropped
        return;
    }
    if (!monitor.waiting() || asking_)
        return; // asked when the program waits again, or delivered before that
    bool stop;
    {
        const QScopedValueRollback asking(asking_, true);
        const WaitMonitor::Suspend inputForTheQuestion;
        stop = ask_();
    }
    pending_ = false;
    if (stop) {
        monitor.dropHeldInputExceptCloseRequests();
        monitor.abandonWaits();
    } else {
        monitor.dropHeldCloseRequests();
    }
}
