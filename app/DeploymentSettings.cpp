#include "app/DeploymentSettings.h"

#include "platform/ProfileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString DeploymentSettings::filePath()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

DeploymentSettings DeploymentSettings::read(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw EDeploymentError(QStringLiteral("A program telepítési beállításait tartalmazó fájl nem található: %1")
                                   .arg(QDir::toNativeSeparators(path)));
    const platform::ProfileFile file(path);
    const QString section = QStringLiteral("Connection");
    // Without these the connection would quietly fall back to the client
    // library's own defaults (the local socket, the system user) and fail
    // naming neither the file nor the key.
    for (const char* key : {"Host", "Database", "User"}) {
        if (!file.contains(section, QLatin1String(key)))
            throw EDeploymentError(QStringLiteral("A %1 fájl [%2] szakaszából hiányzik a %3 kulcs")
                                       .arg(QDir::toNativeSeparators(path), section, QLatin1String(key)));
    }
    auto value = [&](const char* key, const QString& def = QString()) {
        return file.value(section, QString::fromLatin1(key), def);
    };
    DeploymentSettings s;
    s.connection.hostName = value("Host");
    s.connection.database = value("Database");
    s.connection.user = value("User");
    s.connection.password = value("Password");
    s.connection.libraryLocation = value("LibraryLocation");
    s.connection.protocol = value("Protocol", defaultProtocol());
    bool ok = false;
    const int port = value("Port").trimmed().toInt(&ok);
    s.connection.port = ok ? port : kDefaultPort;
    const int timeout = value("ConnectTimeout").trimmed().toInt(&ok);
    if (ok && timeout >= 0)
        s.connection.connectTimeout = timeout;
    const int queryTimeout = value("QueryTimeout").trimmed().toInt(&ok);
    if (ok && queryTimeout >= 0)
        s.connection.queryTimeout = queryTimeout;
    s.defaultPassword = file.value(QStringLiteral("Settings"), QStringLiteral("DefaultPassword"), QString());
    return s;
}
