#pragma once
// ServerWait: the one place where the program waits for the database server.
//
// A wait runs a local event loop until what it waits for has happened (the
// session's socket is ready, a condition holds, a pause is over), its deadline
// has passed, or the waits are abandoned (WaitMonitor::abandonWaits, or the
// loop told to quit from outside, as when the application quits). On the
// user-interface thread the window keeps repainting and timers keep firing
// meanwhile; every wait there is announced by WaitMonitor, whose signals the
// window's floor follows (it holds the user's input back meanwhile).
//
// Callers never wait by themselves: libpq is used without blocking
// (PqSession), and whenever it needs the server it asks one of these.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <functional>

class ServerWait {
public:
    enum class Outcome { Ready, TimedOut, Abandoned };
    enum class Direction { Read, Write, ReadOrWrite };

    // abandonable: false for the short waits of cleaning up after an
    // abandoned one (sending the cancel request), which must run to their end.
    explicit ServerWait(QDeadlineTimer deadline, bool abandonable = true);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // Until the socket can be read, written, or either.
    Outcome forSocket(int socket, Direction direction);
    // Until done() holds; it is checked at the start, whenever sender emits
    // signal, and every checkEveryMs milliseconds (0: only on the signal).
    template <typename Sender, typename Signal>
    Outcome until(const std::function<bool()>& done, const Sender* sender, Signal signal, int checkEveryMs = 0)
    {
        return untilImpl(done, checkEveryMs, [&](QEventLoop& loop, const std::function<void()>& wake) {
            return QObject::connect(sender, signal, &loop, wake);
        });
    }
    Outcome until(const std::function<bool()>& done, int checkEveryMs);

    // A pause of the given length that keeps the window alive (abandonable).
    static Outcome pause(int ms);

private:
    using Connector = std::function<QMetaObject::Connection(QEventLoop&, const std::function<void()>&)>;
    Outcome untilImpl(const std::function<bool()>& done, int checkEveryMs, const Connector& connect);
    Outcome run(QEventLoop& loop, const std::function<bool()>& done);
    Outcome finishWithoutLoop(const std::function<bool()>& done);

    QDeadlineTimer deadline_;
    bool abandonable_;
    bool onUiThread_;
};
