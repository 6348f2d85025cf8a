#pragma once
// A fresh database per test program, made from the template that the test
// command loads with the ERP tables and the program's own tables, and dropped
// when the program ends.

#include "db/Connection.h"

#include <QString>
#include <memory>

struct TestServer {
    QString host, user, password, templateName;
    int port = 0;

    static void captureFromEnvironment();
    static const TestServer& get();
    static bool available();
};

class TestDatabase {
public:
    // Creates the database (once per test program) and returns it.
    static TestDatabase& shared();

    const QString& name() const { return name_; }
    ConnectionSettings settings() const;
    // A new connection to this database (not yet connected).
    std::unique_ptr<TZConnection> connect() const;
    // A connection named as the window's (ZConnection1, which names the debug
    // log), connected unless asked not to be.
    std::unique_ptr<TZConnection> windowConnection(bool connected = true) const;
    // Runs SQL on an administrative connection of its own.
    void exec(const QString& sql) const;
    ~TestDatabase();

private:
    TestDatabase();
    QString name_;
    std::unique_ptr<TZConnection> admin_;
};

// Skips the current test when no server was given.
#define REQUIRE_TEST_SERVER()                                                  \
    do {                                                                       \
        if (!TestServer::available())                                          \
            GTEST_SKIP() << "no test server (run the README's test command)";  \
    } while (0)
