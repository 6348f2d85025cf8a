#pragma once
// The deployment file beside the executable (Quelmar2023.ini): the start-up
// connection profile and the default password of the ERP's settings file. It
// keeps these out of the program; a missing file means every value is empty.
//
//   [Connection]  Host, Database, User, Password, LibraryLocation,
//                 Port (default 65432), Protocol (default "postgresql-8")
//   [Settings]    DefaultPassword

#include "db/Connection.h"

#include <QString>

struct DeploymentSettings {
    ConnectionSettings connection;
    QString defaultPassword;

    static constexpr int kDefaultPort = 65432;
    static QString defaultProtocol() { return QStringLiteral("postgresql-8"); }

    // The file named after the executable with ".ini", beside it.
    static QString filePath();
    // Throws platform::ProfileReadError when the file exists but cannot be read.
    static DeploymentSettings read(const QString& path = filePath());
};
