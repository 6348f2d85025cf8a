#pragma once
// The deployment file beside the executable (Quelmar2023.ini): the start-up
// connection profile and the default password of the ERP's settings file. It
// keeps these out of the program. The program does not start without it.
//
//   [Connection]  Host, Database, User, Password, LibraryLocation,
//                 Port (default 65432), Protocol (default "postgresql-8"),
//                 ConnectTimeout (seconds, default 10), QueryTimeout (seconds a
//                 statement may wait for the server, default 600; 0: no limit);
//                 a limit given must be a whole number of 0 or more
//   [Settings]    DefaultPassword

#include "db/Connection.h"
#include "platform/Exception.h"

#include <QString>

// The deployment file is missing (or no file is at its place), or lacks a key
// the connection needs.
class EDeploymentError : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EDeploymentError"); }
};

struct DeploymentSettings {
    ConnectionSettings connection; // with where its user and password were read
    QString defaultPassword;
    SettingOrigin defaultPasswordFrom;

    static constexpr int kDefaultPort = 65432;
    static QString defaultProtocol() { return QStringLiteral("postgresql-8"); }

    // The file named after the executable with ".ini", beside it.
    static QString filePath();
    // Throws EDeploymentError, naming the path, when there is no file there
    // or it lacks Host, Database or User, or a time limit is not a whole
    // number of 0 or more (naming the section and the key too), and
    // platform::ProfileReadError when it cannot be read.
    static DeploymentSettings read(const QString& path = filePath());
};
