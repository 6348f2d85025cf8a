#include "db/ServerWait.h"

#include "db/WaitMonitor.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {

bool onUserInterfaceThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

#ifdef Q_OS_WIN
// Whether the socket is ready for the direction within ms milliseconds (-1:
// no limit). A failed connect shows among the exceptions, which is ready too:
// libpq reads the error.
bool socketReadyWithin(int socket, ServerWait::Direction direction, int ms)
{
    fd_set reads, writes, errors;
    FD_ZERO(&reads);
    FD_ZERO(&writes);
    FD_ZERO(&errors);
    const SOCKET s = SOCKET(socket);
    if (direction != ServerWait::Direction::Write)
        FD_SET(s, &reads);
    if (direction != ServerWait::Direction::Read)
        FD_SET(s, &writes);
    FD_SET(s, &errors);
    timeval limit{ms / 1000, (ms % 1000) * 1000};
    return ::select(0, &reads, &writes, &errors, ms < 0 ? nullptr : &limit) > 0;
}
#endif

// A QTimer takes an int of milliseconds; a deadline may lie further away.
int timerMs(const QDeadlineTimer& deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, 24LL * 3600 * 1000));
}

} // namespace

ServerWait::ServerWait(QDeadlineTimer deadline, bool abandonable)
    : deadline_(deadline), abandonable_(abandonable), onUiThread_(onUserInterfaceThread())
{
    if (onUiThread_)
        WaitMonitor::instance().enter();
}

ServerWait::~ServerWait()
{
    if (onUiThread_)
        WaitMonitor::instance().leave();
}

ServerWait::Outcome ServerWait::forSocket(int socket, Direction direction)
{
    if (!QCoreApplication::instance()) {
#ifndef Q_OS_WIN
        // No application, so no window to keep alive: a plain poll.
        const short events = direction == Direction::Read ? POLLIN
            : direction == Direction::Write                  ? POLLOUT
                                                             : short(POLLIN | POLLOUT);
        pollfd p{socket, events, 0};
        const int ms = deadline_.isForever() ? -1 : timerMs(deadline_);
        return ::poll(&p, 1, ms) > 0 ? Outcome::Ready : Outcome::TimedOut;
#else
        const int ms = deadline_.isForever() ? -1 : timerMs(deadline_);
        return socketReadyWithin(socket, direction, ms) ? Outcome::Ready : Outcome::TimedOut;
#endif
    }
    QEventLoop loop;
    bool ready = false;
    std::optional<QSocketNotifier> reading, writing;
    const auto watch = [&](std::optional<QSocketNotifier>& notifier, QSocketNotifier::Type type) {
        notifier.emplace(qintptr(socket), type);
        QObject::connect(&*notifier, &QSocketNotifier::activated, &loop, [&] {
            ready = true;
            // Level-triggered: once is enough for this wait.
            if (reading)
                reading->setEnabled(false);
            if (writing)
                writing->setEnabled(false);
            loop.quit();
        });
    };
    if (direction != Direction::Write)
        watch(reading, QSocketNotifier::Read);
    if (direction != Direction::Read)
        watch(writing, QSocketNotifier::Write);
#ifdef Q_OS_WIN
    // Windows reports a socket's readiness as a change of state; one reached
    // before the notifier was registered (a connect refused at once) may never
    // be reported (under Wine it is not), and the wait would last to its
    // deadline. So the state is looked at once the notifier is in place.
    if (socketReadyWithin(socket, direction, 0))
        ready = true;
#endif
    return run(loop, [&] { return ready; });
}

ServerWait::Outcome ServerWait::until(const std::function<bool()>& done, int checkEveryMs)
{
    return untilImpl(done, checkEveryMs, {});
}

ServerWait::Outcome ServerWait::untilImpl(const std::function<bool()>& done, int checkEveryMs, const Connector& connect)
{
    if (!QCoreApplication::instance()) {
        while (!done()) {
            if (deadline_.hasExpired())
                return Outcome::TimedOut;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, checkEveryMs)));
        }
        return Outcome::Ready;
    }
    QEventLoop loop;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    if (connect)
        connect(loop, check);
    QTimer poll;
    if (checkEveryMs > 0) {
        QObject::connect(&poll, &QTimer::timeout, &loop, check);
        poll.start(checkEveryMs);
    }
    return run(loop, done);
}

ServerWait::Outcome ServerWait::pause(int ms)
{
    ServerWait wait(QDeadlineTimer(std::max(0, ms)));
    return wait.until([] { return false; }, 0) == Outcome::Abandoned ? Outcome::Abandoned : Outcome::Ready;
}

ServerWait::Outcome ServerWait::run(QEventLoop& loop, const std::function<bool()>& done)
{
    WaitMonitor* monitor = onUiThread_ && abandonable_ ? &WaitMonitor::instance() : nullptr;
    if (done())
        return Outcome::Ready;
    if (monitor && monitor->abandoning())
        return Outcome::Abandoned;
    if (deadline_.hasExpired())
        return Outcome::TimedOut;

    bool timedOut = false, abandoned = false;
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    if (!deadline_.isForever()) {
        QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        deadlineTimer.start(timerMs(deadline_));
    }
    if (monitor) {
        QObject::connect(monitor, &WaitMonitor::abandonRequested, &loop, [&] {
            abandoned = true;
            loop.quit();
        });
    }
    loop.exec();
    // What was waited for wins over a deadline or an abandon that came in the
    // same pass: the work is done.
    if (done())
        return Outcome::Ready;
    if (abandoned)
        return Outcome::Abandoned;
    if (timedOut || deadline_.hasExpired())
        return Outcome::TimedOut;
    // The loop returned for none of its own reasons: it was told to quit from
    // outside (the application is quitting, and from then on every local loop
    // returns at once). Going round again would spin until the deadline; the
    // wait is given up instead, as if the clerk had stopped it.
    return abandonable_ ? Outcome::Abandoned : finishWithoutLoop(done);
}

ServerWait::Outcome ServerWait::finishWithoutLoop(const std::function<bool()>& done)
{
    // A wait that must run to its end (the cleaning up after an abandoned
    // one) runs to its short deadline without a loop, as with no application.
    while (!done()) {
        if (deadline_.hasExpired())
            return Outcome::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Outcome::Ready;
}
