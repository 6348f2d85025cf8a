#include "app/CloseDuringWait.h"

#include "app/HeldInput.h"
#include "db/WaitMonitor.h"

#include <QScopedValueRollback>
#include <algorithm>

CloseDuringWait::CloseDuringWait(QObject* parent, std::function<bool()> ask)
    : QObject(parent), ask_(std::move(ask))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &CloseDuringWait::check);
    HeldInput& input = HeldInput::instance();
    connect(&input, &HeldInput::closeRequested, this, &CloseDuringWait::requested);
    connect(&input, &HeldInput::closeHandled, this, &CloseDuringWait::handled);
    connect(&WaitMonitor::instance(), &WaitMonitor::waitStarted, this, &CloseDuringWait::waitStarted);
    connect(&WaitMonitor::instance(), &WaitMonitor::waitFinished, this, &CloseDuringWait::waitFinished);
    if (WaitMonitor::instance().waiting())
        waitingSince_.start();
}

CloseDuringWait::~CloseDuringWait()
{
    // Gone with its window before the close came through: waits are waits again.
    if (stopping_)
        WaitMonitor::instance().keepAbandoning(false);
}

void CloseDuringWait::requested()
{
    if (pending_)
        return; // the first request counts
    pending_ = true;
    since_.start();
    timer_.start(kGraceMs);
}

void CloseDuringWait::handled()
{
    if (HeldInput::instance().closeRequestHeld())
        return; // another one is still to come
    pending_ = false;
    timer_.stop();
    if (stopping_) {
        stopping_ = false;
        WaitMonitor::instance().keepAbandoning(false);
    }
}

void CloseDuringWait::waitStarted()
{
    if (!waitingSince_.isValid())
        waitingSince_.start();
    // Waiting again after the grace: ask if this wait goes on, rather than at the end.
    if (pending_ && !timer_.isActive() && !asking_ && !stopping_)
        timer_.start(int(msUntilAsking()));
}

void CloseDuringWait::waitFinished()
{
    if (!WaitMonitor::instance().waiting())
        waitingSince_.invalidate();
}

qint64 CloseDuringWait::msUntilAsking() const
{
    const qint64 afterGrace = kGraceMs - since_.elapsed();
    const qint64 afterStillWaiting =
        waitingSince_.isValid() ? kStillWaitingMs - waitingSince_.elapsed() : kStillWaitingMs;
    return std::max<qint64>({0, afterGrace, afterStillWaiting});
}

void CloseDuringWait::check()
{
    HeldInput& input = HeldInput::instance();
    WaitMonitor& waits = WaitMonitor::instance();
    if (!input.closeRequestHeld()) {
        pending_ = false;
        return;
    }
    if (!waits.waiting() || asking_ || stopping_)
        return; // asked when the program waits again, or delivered before that
    if (const qint64 due = msUntilAsking(); due > 0) {
        timer_.start(int(due)); // this wait began only just now
        return;
    }
    bool stop;
    {
        const QScopedValueRollback asking(asking_, true);
        stop = ask_();
    }
    if (stop) {
        stopping_ = true;
        input.dropHeldInputExceptCloseRequests();
        waits.keepAbandoning(true);
    } else {
        pending_ = false;
        input.dropHeldCloseRequests();
    }
}
