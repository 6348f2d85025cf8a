/*
 * Finds and reads the deployment profile that sits beside the executable, and turns its
 * [Connection] and [Settings] keys into one DeploymentSettings value. read first checks that the
 * file exists and that the three required keys are present, and only then fills the connection
 * fields. Port and the two time limits handle bad input differently: an unreadable port falls back
 * quietly to the default, while a time limit that is present but not a plain count of seconds
 * stops the start with an error.
 */
#include "app/DeploymentSettings.h"

#include "platform/ProfileReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString DeploymentSettings::filePath()
{
    // completeBaseName drops only the last suffix, so "a.b.exe" gives "a.b.ini" in the same
    // folder.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
}

DeploymentSettings DeploymentSettings::read(const QString& path)
{
    // A directory at the path also fails this check, so it is reported as missing.
    if (!QFileInfo(path).isFile())
        throw EDeploymentError(QStringLiteral("A program telepítési beállításait tartalmazó fájl nem található: %1")
                                   .arg(QDir::toNativeSeparators(path)));
    const platform::ProfileFile file(path);
    const QString section = QStringLiteral("Connection");
    // Without these the connection would quietly fall back to the client
    // library's own defaults (the local socket, the system user) and fail
    // naming neither the file nor the key.
    for (const char* key : {"Host", "Database", "User"}) {
        // The keys are checked in the order Host, Database, User, so the error names the first one
        // missing.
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
    // An empty or non-numeric port, for example "abc", leaves ok false and gives 65432; " 5432 "
    // trims to 5432.
    const int port = value("Port").trimmed().toInt(&ok);
    s.connection.port = ok ? port : kDefaultPort;
    // A limit that is no number would otherwise quietly become the default,
    // and the wait the user asked for would not be the one the program keeps.
    auto seconds = [&](const char* key, int def) {
        // An absent key keeps the struct's own default, but a key that is present and empty fails
        // the pattern below.
        if (!file.contains(section, QLatin1String(key)))
            return def;
        const QString text = value(key).trimmed();
        // At most nine digits keeps the value below 1,000,000,000, so toInt cannot overflow an
        // int.
        static const QRegularExpression wholeNumber(QStringLiteral("^\\d{1,9}$"));
        if (!wholeNumber.match(text).hasMatch())
            throw EDeploymentError(QStringLiteral("A(z) %1 fájl [%2] szakaszában a %3 kulcs értéke („%4”) nem "
                                                  "nemnegatív egész szám (másodperc; 0: nincs korlát)")
                                       .arg(QDir::toNativeSeparators(path), section, QLatin1String(key), value(key)));
        return text.toInt();
    };
    s.connection.connectTimeout = seconds("ConnectTimeout", s.connection.connectTimeout);
    s.connection.queryTimeout = seconds("QueryTimeout", s.connection.queryTimeout);
    // These record where the user and password came from (file, section, key), so later messages
    // can point at that entry.
    s.connection.userFrom = {path, section, QStringLiteral("User")};
    s.connection.passwordFrom = {path, section, QStringLiteral("Password")};
    // No presence check here: a missing DefaultPassword reads as an empty string.
    s.defaultPassword = file.value(QStringLiteral("Settings"), QStringLiteral("DefaultPassword"), QString());
    s.defaultPasswordFrom = {path, QStringLiteral("Settings"), QStringLiteral("DefaultPassword")};
    return s;
}
