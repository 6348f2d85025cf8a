#pragma once
// The addresses of the server's host name, looked up before libpq sees them.
//
// libpq resolves a host name itself with a blocking call, on the thread that
// connects: for as long as the system's resolver takes, the window would
// neither repaint nor answer. So the name is looked up here, on a helper
// thread (getaddrinfo; HelperThreads.h), while the caller waits in a
// ServerWait within the connect's deadline, abandonable; libpq then gets the
// addresses (hostaddr) beside the name (host, still used for the password
// file, SSL and messages) and connects to them in their order, as it does
// with the addresses it looks up itself.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

namespace hostLookup {

// Whether a host setting needs a lookup: a name, not an address, not empty
// (libpq's default), not a Unix socket folder, not a list of several hosts
// (left to libpq, which pairs each with its own settings).
bool needsLookup(const QString& host);

// The numeric addresses of the name, comma-separated as libpq's hostaddr
// takes them. Throws EZSQLException: with libpq's own words when the name
// cannot be resolved ("could not translate host name ..."), timedOut() when
// the deadline passed first, abandoned() when the clerk stopped the wait.
QByteArray addressesOf(const QString& host, const QDeadlineTimer& deadline);

} // namespace hostLookup
