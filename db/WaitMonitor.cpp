/*
 * Counts the nested server waits on the user-interface thread and announces each start and end; an
 * abandon stays in force until the outermost wait has ended.
 */
#include "db/WaitMonitor.h"

#include <QCoreApplication>
#include <QPointer>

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
}

void WaitMonitor::enter()
{
    // Only the outermost wait clears a leftover abandon flag, so nested waits inherit an abandon
    // already in progress.
    if (depth_++ == 0)
        abandoning_ = false;
    emit waitStarted();
}

void WaitMonitor::leave()
{
    if (--depth_ == 0)
        abandoning_ = false;
    emit waitFinished();
}

void WaitMonitor::abandonWaits()
{
    if (depth_ == 0)
        return;
    abandoning_ = true;
    emit abandonRequested();
}

void WaitMonitor::keepAbandoning(bool on)
{
    keepAbandoning_ = on;
    // Re-announced only while waits run, so those waits end as well.
    if (on && depth_ > 0)
        emit abandonRequested();
}
