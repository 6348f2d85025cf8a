/*
 * Takes the server's details out of the environment once, then creates one database per test
 * program by copying a template over an admin connection to "postgres", and drops it when the
 * program exits. captureFromEnvironment has to run before the first shared(), because the
 * constructor reads the captured details. Every connection handed out is built from settings(),
 * which points at the created database.
 */
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdlib>

namespace {
TestServer g_server;
bool g_available = false;

// Reads a variable and then removes it, so the client library cannot fall back on it later.
QString takeEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    qunsetenv(name);
    return value;
}
} // namespace

void TestServer::captureFromEnvironment()
{
    g_server.host = takeEnv("PGHOST");
    g_server.port = takeEnv("PGPORT").toInt();
    g_server.user = takeEnv("PGUSER");
    g_server.password = takeEnv("PGPASSWORD");
    g_server.templateName = takeEnv("QUELMAR_TEST_TEMPLATE");
    // These two are removed without being kept; nothing here uses them.
    qunsetenv("PGDATABASE");
    qunsetenv("PGSERVICE");
    // Host, a positive port and a template are required; user and password may be empty.
    g_available = !g_server.host.isEmpty() && g_server.port > 0 && !g_server.templateName.isEmpty();
}

const TestServer& TestServer::get() { return g_server; }
bool TestServer::available() { return g_available; }

TestDatabase& TestDatabase::shared()
{
    // Created on the first call and destroyed at program exit, which drops the database.
    static TestDatabase db;
    return db;
}

TestDatabase::TestDatabase()
{
    const TestServer& s = TestServer::get();
    // For example, pid 4321 and a draw of 567 give "qt_4321_567". The random part keeps apart two
    // runs that happen to share a pid, and the name contains only letters, digits and underscores
    // because it goes into SQL unquoted.
    name_ = QStringLiteral("qt_%1_%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QRandomGenerator::global()->generate() % 100000);
    admin_ = std::make_unique<TZConnection>();
    ConnectionSettings a = settings();
    a.database = QStringLiteral("postgres");
    admin_->setSettings(a);
    admin_->Connect();
    // The template name is placed into the statement exactly as given.
    admin_->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name_, s.templateName));
}

TestDatabase::~TestDatabase()
{
    // Any failure to drop is swallowed, so the destructor never throws at exit. WITH (FORCE) ends
    // other sessions still on the database first.
    try {
        admin_->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    } catch (...) {
    }
}

ConnectionSettings TestDatabase::settings() const
{
    const TestServer& s = TestServer::get();
    ConnectionSettings c;
    c.protocol = QStringLiteral("postgresql-8");
    c.hostName = s.host;
    c.port = s.port;
    c.database = name_;
    c.user = s.user;
    c.password = s.password;
    return c;
}

std::unique_ptr<TZConnection> TestDatabase::connect() const
{
    auto c = std::make_unique<TZConnection>();
    // The connection is returned without calling Connect; the caller connects it.
    c->setObjectName(QStringLiteral("TestConnection"));
    c->setSettings(settings());
    return c;
}

std::unique_ptr<TZConnection> TestDatabase::windowConnection(bool connected) const
{
    auto c = connect();
    c->setObjectName(QStringLiteral("ZConnection1"));
    if (connected)
        c->Connect();
    return c;
}

void TestDatabase::exec(const QString& sql) const
{
    // Every call opens a connection of its own to this test database and drops it when the call
    // returns.
    TZConnection c;
    c.setSettings(settings());
    c.Connect();
    c.execute(sql);
}
