#include "app/HeldInput.h"

#include "db/WaitMonitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWheelEvent>
#include <QThread>
#include <QWindow>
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

// The main loop runs at this level (the program's QApplication::exec); a
// test that lets events through with processEvents runs below it.
constexpr int kMainLoopLevel = 1;
constexpr int kRetryMs = 50;

// A modal window now on screen keeps input from every window but itself and
// the windows that belong to it.
bool blockedByModalWindow(QObject* receiver)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!modal)
        return false;
    for (auto* w = qobject_cast<const QWindow*>(receiver); w; w = w->transientParent())
        if (w == modal)
            return false;
    return true;
}

QPointer<HeldInput>& theInstance()
{
    static QPointer<HeldInput> holder;
    return holder;
}

} // namespace

// A pointer event's point is shared with the pointing device's own record of
// it until the device's next event, whose making overwrites the positions: a
// held click would land where the next one did. So the positions are kept
// apart when the event is held, and the point is made anew as it goes out,
// as the window system's next event would make it.
std::optional<HeldInput::PointAsHeld> HeldInput::pointOf(const QEvent& event)
{
    const auto* pointer = dynamic_cast<const QSinglePointEvent*>(&event);
    if (!pointer)
        return std::nullopt;
    return PointAsHeld{pointer->position(), pointer->scenePosition(), pointer->globalPosition()};
}

void HeldInput::restorePoint(QEvent& event, const PointAsHeld& p)
{
    if (auto* mouse = dynamic_cast<QMouseEvent*>(&event)) {
        QMouseEvent fresh(mouse->type(), p.position, p.scenePosition, p.globalPosition, mouse->button(),
                                mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        mouse->point(0) = fresh.point(0);
    } else if (auto* wheel = dynamic_cast<QWheelEvent*>(&event)) {
        QWheelEvent fresh(p.position, p.globalPosition, wheel->pixelDelta(), wheel->angleDelta(),
                                wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                Qt::MouseEventNotSynthesized, wheel->pointingDevice());
        wheel->point(0) = fresh.point(0);
    } else {
        return;
    }
    auto& pointer = static_cast<QPointerEvent&>(event);
    pointer.setTimestamp(pointer.timestamp());
}

HeldInput& HeldInput::instance()
{
    QPointer<HeldInput>& holder = theInstance();
    if (!holder) {
        QCoreApplication* app = QCoreApplication::instance();
        Q_ASSERT(qobject_cast<QApplication*>(app));
        holder = new HeldInput(app);
    }
    return *holder;
}

HeldInput::HeldInput(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("HeldInput"));
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, &HeldInput::deliverNext);
    WaitMonitor& waits = WaitMonitor::instance();
    connect(&waits, &WaitMonitor::waitFinished, this, &HeldInput::scheduleDelivery);
    // An application-wide filter sees every event of the user-interface
    // thread before its receiver does.
    parent->installEventFilter(this);
}

bool HeldInput::closeRequestHeld() const
{
    return std::any_of(held_.begin(), held_.end(), [](const Held& h) { return h.event->type() == QEvent::Close; });
}

void HeldInput::dropHeldCloseRequests()
{
    if (std::erase_if(held_, [](const Held& h) { return h.event->type() == QEvent::Close; }) > 0)
        emit closeHandled();
}

void HeldInput::dropHeldInputExceptCloseRequests()
{
    std::erase_if(held_, [](const Held& h) { return h.event->type() != QEvent::Close; });
}

HeldInput::RunScope::RunScope()
{
    if (HeldInput* h = theInstance())
        ++h->runs_;
}

HeldInput::RunScope::~RunScope()
{
    if (HeldInput* h = theInstance()) {
        --h->runs_;
        h->scheduleDelivery();
    }
}

HeldInput::NestedLoopScope::NestedLoopScope()
{
    if (HeldInput* h = theInstance())
        ++h->nestedLoops_;
}

HeldInput::NestedLoopScope::~NestedLoopScope()
{
    if (HeldInput* h = theInstance()) {
        --h->nestedLoops_;
        h->scheduleDelivery();
    }
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event)
{
    // Input enters the program at a window (the widget-level events are made
    // from it), so that is where it is held; and the event being delivered
    // now goes through.
    if (event == replaying_ || !watched->isWindowType() || !event->spontaneous() || !isUserInput(event->type()))
        return false;
    if (!mustHold(*event))
        return false;
    hold(watched, *event);
    if (event->type() == QEvent::Close) {
        event->ignore();
        emit closeRequested();
    }
    return true;
}

bool HeldInput::mustHold(const QEvent& event) const
{
    // A box on screen (the question about stopping a wait, a question of a
    // run) is answered now; its loop delivers nothing that was held.
    if (QApplication::activeModalWidget())
        return false;
    if (WaitMonitor::instance().waiting() || !held_.empty())
        return true;
    return event.type() == QEvent::Close && runs_ > 0;
}

void HeldInput::hold(QObject* receiver, const QEvent& event)
{
    // The event object belongs to its sender; a copy (spontaneous like the
    // original) is delivered later. Of moves in a row, the last one is enough.
    Held copy{receiver, std::unique_ptr<QEvent>(event.clone()), pointOf(event)};
    if (event.type() == QEvent::MouseMove && !held_.empty() && held_.back().receiver == receiver
        && held_.back().event->type() == QEvent::MouseMove)
        held_.back() = std::move(copy);
    else
        held_.push_back(std::move(copy));
}

bool HeldInput::insideSomething() const
{
    return WaitMonitor::instance().waiting() || runs_ > 0 || nestedLoops_ > 0;
}

void HeldInput::scheduleDelivery()
{
    if (held_.empty() || deliveryQueued_ || insideSomething())
        return;
    // Posted: it runs when the handler that is running now has returned to
    // the loop that called it.
    deliveryQueued_ = true;
    QMetaObject::invokeMethod(this, &HeldInput::deliverNext, Qt::QueuedConnection);
}

void HeldInput::deliverNext()
{
    deliveryQueued_ = false;
    if (held_.empty() || insideSomething())
        return; // what ends it schedules the delivery again
    if (QThread::currentThread()->loopLevel() > kMainLoopLevel) {
        retry_.start(); // a loop of its own (a menu, a drag): after it
        return;
    }
    Held next = std::move(held_.front());
    held_.pop_front();
    const bool close = next.event->type() == QEvent::Close;
    if (next.receiver && !blockedByModalWindow(next.receiver)) {
        if (next.point)
            restorePoint(*next.event, *next.point);
        const QScopedValueRollback<const QEvent*> replaying(replaying_, next.event.get());
        QCoreApplication::instance()->notify(next.receiver, next.event.get());
    }
    if (close)
        emit closeHandled();
    scheduleDelivery();
}
