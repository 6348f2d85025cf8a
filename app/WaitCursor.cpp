/*
 * Handles two cursors. The connection's hour-glass is set and cleared on that connection's signal.
 * A busy cursor is set by the WaitMonitor singleton's wait signals once a single-shot timer of
 * kDelayMs has run out. waitCursorShown_ records whether the busy cursor is on the override stack,
 * so that it is popped only once.
 */
#include "app/WaitCursor.h"

#include "db/Connection.h"
#include "db/WaitMonitor.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor(QObject* parent) : QObject(parent)
{
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, [this] {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        waitCursorShown_ = true;
    });
    WaitMonitor& monitor = WaitMonitor::instance();
    connect(&monitor, &WaitMonitor::waitStarted, this, &WaitCursor::waitStarted);
    connect(&monitor, &WaitMonitor::waitFinished, this, &WaitCursor::waitFinished);
}

void WaitCursor::follow(TZConnection& connection)
{
    connect(&connection, &TZConnection::hourGlass, this, &WaitCursor::hourGlass);
}

void WaitCursor::hourGlass(bool busy)
{
    if (busy) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    // Pops every override, the busy cursor included, so waitCursorShown_ is reset to match the now
    // empty stack.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    waitCursorShown_ = false;
}

void WaitCursor::waitStarted()
{
    if (!delay_.isActive() && !waitCursorShown_)
        delay_.start();
}

void WaitCursor::waitFinished()
{
    // While another wait is still running, the delay and the cursor stay as they are.
    if (WaitMonitor::instance().waiting())
        return;
    delay_.stop();
    if (waitCursorShown_) {
        waitCursorShown_ = false;
        QGuiApplication::restoreOverrideCursor();
    }
}
