/*
 * Runs a PostgreSQL cluster private to one object through a shell script. The constructor picks a
 * port and starts the cluster; stop and start run the script again on the same folder and port,
 * and the destructor stops it. settings and windowConnection build logins with the same password
 * the script receives in its environment. Every script call blocks for up to two minutes and
 * reports failure as a non-fatal test failure that carries the script's output.
 */
#include "support/OwnServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {
// The same password is handed to the script and used by settings(), so the two must agree.
const QString kPassword = QStringLiteral("quelmar-test");
} // namespace

OwnServer::OwnServer() : dir_(QStringLiteral("/tmp/quelmar-own-pg-XXXXXX"))
{
    // Below the ephemeral range: a client retrying connects to a port in that
    // range can end up connected to itself and hold the port.
    port_ = 23000 + int(QCoreApplication::applicationPid() % 1000);
    // Records only the first start; later stop and start calls report through their own return
    // values.
    ok_ = start();
}

// The body only stops the cluster; the folder goes when the QTemporaryDir member is destroyed
// after the body.
OwnServer::~OwnServer() { script({QStringLiteral("stop"), dir_.path()}); }

bool OwnServer::stop() { return script({QStringLiteral("stop"), dir_.path()}); }

bool OwnServer::start() { return script({QStringLiteral("start"), dir_.path(), QString::number(port_)}); }

ConnectionSettings OwnServer::settings() const
{
    ConnectionSettings s;
    s.protocol = QStringLiteral("postgresql-8");
    s.hostName = QStringLiteral("127.0.0.1");
    s.port = port_;
    s.database = QStringLiteral("postgres");
    s.user = QStringLiteral("quelmar");
    s.password = kPassword;
    return s;
}

std::unique_ptr<TZConnection> OwnServer::windowConnection(int connectTimeout) const
{
    auto c = std::make_unique<TZConnection>();
    c->setObjectName(QStringLiteral("ZConnection1"));
    ConnectionSettings s = settings();
    // Only the timeout differs from settings(); it is in the ConnectionSettings unit, 10 by
    // default.
    s.connectTimeout = connectTimeout;
    c->setSettings(s);
    c->Connect();
    return c;
}

bool OwnServer::script(const QStringList& args)
{
    QProcess p;
    // Merges stderr into stdout so the failure message below shows both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUELMAR_PG_PASSWORD"), kPassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUELMAR_SOURCE_DIR "/scripts/pg-cluster.sh"), args);
    // A script that fails to start or exceeds 120000 ms makes waitForFinished false, and the exit
    // code is then not consulted.
    const bool ok = p.waitForFinished(120000) && p.exitCode() == 0;
    // ADD_FAILURE marks the test failed but lets it continue, so the caller also gets false and
    // decides what to do.
    if (!ok)
        ADD_FAILURE() << "pg-cluster.sh " << args.join(QLatin1Char(' ')).toStdString() << ": "
                      << p.readAll().toStdString();
    return ok;
}
