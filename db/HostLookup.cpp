#include "db/HostLookup.h"

// The system's resolver first: Winsock must come before anything that may
// bring in windows.h.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include "db/Errors.h"
#include "db/HelperThreads.h"
#include "db/ServerWait.h"

#include <QRegularExpression>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

// What the helper thread found; shared with it, since a wait cut short
// leaves it running.
struct Outcome {
    std::atomic_bool done{false};
    std::mutex mutex;
    QStringList addresses;
    QString failure; // the resolver's words, when it failed
};

#ifdef _WIN32
// libpq for Windows words a failed lookup with its own table, not the
// system's (gai_strerror there says "Host not found. ", with a blank).
const char* libpqResolverText(int rc)
{
    switch (rc) {
    case EAI_NONAME:
        return "Unknown host";
    case EAI_AGAIN:
        return "Host name lookup failure";
    case EAI_BADFLAGS:
        return "Invalid argument";
    case EAI_FAMILY:
        return "Address family not supported";
    case EAI_MEMORY:
        return "Not enough memory";
#if EAI_NODATA != EAI_NONAME
    case EAI_NODATA:
        return "No host data of that type was found";
#endif
    case EAI_SERVICE:
        return "Class type not found";
    case EAI_SOCKTYPE:
        return "Socket type not supported";
    default:
        return "Unknown server error";
    }
}

// Winsock must be started before getaddrinfo, once per process (libpq does
// the same for its own connects).
bool winsockStarted()
{
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}
#endif

void lookUp(const QByteArray& name, Outcome& out)
{
    QStringList found;
    QString failure;
#ifdef _WIN32
    if (!winsockStarted()) {
        std::lock_guard lock(out.mutex);
        out.failure = QStringLiteral("could not start Winsock");
        return;
    }
#endif
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const int rc = getaddrinfo(name.constData(), nullptr, &hints, &list);
    if (rc != 0) {
#ifdef _WIN32
        failure = QString::fromLatin1(libpqResolverText(rc));
#else
        failure = QString::fromLocal8Bit(gai_strerror(rc));
#endif
    } else {
        for (const addrinfo* a = list; a; a = a->ai_next) {
            char text[NI_MAXHOST] = {};
            if ((a->ai_family == AF_INET || a->ai_family == AF_INET6)
                && getnameinfo(a->ai_addr, int(a->ai_addrlen), text, sizeof text, nullptr, 0, NI_NUMERICHOST) == 0) {
                const QString address = QString::fromLatin1(text);
                if (!found.contains(address))
                    found << address;
            }
        }
        freeaddrinfo(list);
    }
    std::lock_guard lock(out.mutex);
    out.addresses = found;
    out.failure = failure;
}

} // namespace

namespace hostLookup {

bool needsLookup(const QString& host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')) || host.contains(QLatin1Char(',')))
        return false;
    // An address needs no lookup: IPv6 has colons, which no name has; IPv4
    // is digits and dots, which no name is.
    static const QRegularExpression ipv4(QStringLiteral("^[0-9.]+$"));
    return !host.contains(QLatin1Char(':')) && !ipv4.match(host).hasMatch();
}

QByteArray addressesOf(const QString& host, const QDeadlineTimer& deadline)
{
    auto out = std::make_shared<Outcome>();
    helperThreads::start([name = host.toUtf8(), out] {
        lookUp(name, *out);
        out->done.store(true);
    });
    ServerWait wait(deadline);
    const ServerWait::Outcome waited = wait.until([&] { return out->done.load(); }, 5);
    if (waited != ServerWait::Outcome::Ready) {
        // libpq's own words for a connect that ran out of time.
        EZSQLException error(QStringLiteral("timeout expired"));
        throw waited == ServerWait::Outcome::TimedOut ? error.markTimedOut() : error.markAbandoned();
    }
    std::lock_guard lock(out->mutex);
    if (out->addresses.isEmpty()) {
        // As libpq words a lookup that failed, so the clerk reads the same.
        throw EZSQLException(QStringLiteral("could not translate host name \"%1\" to address: %2")
                                 .arg(host, out->failure));
    }
    return out->addresses.join(QLatin1Char(',')).toLatin1();
}

} // namespace hostLookup
