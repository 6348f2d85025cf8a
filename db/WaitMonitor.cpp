#include "db/WaitMonitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>

namespace {

// What the user does, as opposed to what the program or the window system
// does (painting, timers, focus and activation changes, resizes).
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

WaitMonitor& WaitMonitor::instance()
{
    // Found again through the application object that owns it.
    static QPointer<WaitMonitor> monitor;
    if (!monitor) {
        QCoreApplication* app = QCoreApplication::instance();
        Q_ASSERT(app);
        monitor = new WaitMonitor(app);
    }
    return *monitor;
}

WaitMonitor::WaitMonitor(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("WaitMonitor"));
    // An application-wide filter sees every event of the user-interface
    // thread before its receiver does.
    parent->installEventFilter(this);
}

void WaitMonitor::enter()
{
    if (depth_++ == 0)
        abandoning_ = false;
    emit waitStarted();
}

void WaitMonitor::leave()
{
    if (--depth_ == 0) {
        abandoning_ = false;
        queueDelivery();
    }
    emit waitFinished();
}

void WaitMonitor::queueDelivery()
{
    if (depth_ > 0 || suspended_ > 0 || held_.empty() || deliveryQueued_)
        return;
    // Delivered at the next pass of an event loop that is not a wait, not
    // inside whatever is still running now.
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(this, &WaitMonitor::deliverHeldInput, Qt::QueuedConnection);
}

void WaitMonitor::abandonWaits()
{
    if (depth_ == 0)
        return;
    abandoning_ = true;
    emit abandonRequested();
}

bool WaitMonitor::closeRequestHeld() const
{
    return std::any_of(held_.begin(), held_.end(), [](const Held& h) { return h.event->type() == QEvent::Close; });
}

void WaitMonitor::dropHeldCloseRequests()
{
    std::erase_if(held_, [](const Held& h) { return h.event->type() == QEvent::Close; });
}

void WaitMonitor::dropHeldInputExceptCloseRequests()
{
    std::erase_if(held_, [](const Held& h) { return h.event->type() != QEvent::Close; });
}

WaitMonitor::Suspend::Suspend() { ++instance().suspended_; }

WaitMonitor::Suspend::~Suspend()
{
    WaitMonitor& m = instance();
    --m.suspended_;
    m.queueDelivery();
}

bool WaitMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (depth_ == 0 || suspended_ > 0 || !event->spontaneous() || !isUserInput(event->type()))
        return false;
    // The event object belongs to its sender; a copy (spontaneous like the
    // original) is delivered later. Of moves in a row, the last one is enough.
    std::unique_ptr<QEvent> copy(event->clone());
    if (event->type() == QEvent::MouseMove && !held_.empty() && held_.back().receiver == watched
        && held_.back().event->type() == QEvent::MouseMove)
        held_.back().event = std::move(copy);
    else
        held_.push_back(Held{watched, std::move(copy)});
    if (event->type() == QEvent::Close) {
        event->ignore();
        emit closeRequested();
    }
    return true;
}

void WaitMonitor::deliverHeldInput()
{
    deliveryQueued_ = false;
    // Not into a question asked meanwhile: after it (see ~Suspend).
    if (suspended_ > 0)
        return;
    // One event at a time, oldest first; a handler that waits again holds
    // what comes meanwhile behind the rest, and the delivery goes on once
    // that wait is over.
    while (depth_ == 0 && !held_.empty()) {
        Held next = std::move(held_.front());
        held_.pop_front();
        if (next.receiver)
            QCoreApplication::instance()->notify(next.receiver, next.event.get());
    }
}
