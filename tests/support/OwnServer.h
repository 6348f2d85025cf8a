#pragma once
// A PostgreSQL server of the test's own (a throwaway cluster, made by
// scripts/pg-cluster.sh), so that a test can stop it and start it again while
// the program holds a session: the real thing a clerk meets when the ERP
// server restarts. Slower than the shared test server (a cluster per object),
// so only for what needs a server that goes away.

#include "db/Connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class OwnServer {
public:
    OwnServer();  // creates and starts the cluster; ok() tells whether it did
    ~OwnServer(); // stops it and removes its folder
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    bool ok() const { return ok_; }
    bool stop();
    bool start();
    int port() const { return port_; }
    // Login to its maintenance database "postgres".
    ConnectionSettings settings() const;
    // A connection named as the window's (ZConnection1), connected.
    std::unique_ptr<TZConnection> windowConnection(int connectTimeout = 10) const;

private:
    bool script(const QStringList& args);

    QTemporaryDir dir_;
    int port_ = 0;
    bool ok_ = false;
};
