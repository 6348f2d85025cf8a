#include "collect/TavolixSettings.h"

#include "platform/ProfileReader.h"

#include <QDir>
#include <QFileInfo>

QString tavolixIniErrorTitle() { return QStringLiteral("Betöltési hiba"); }

QString tavolixIniUnderAppData(const std::optional<QString>& localAppData, const QString& programDir)
{
    if (!localAppData)
        return {};
    const QString sep = QDir::separator();
    return *localAppData + sep + QStringLiteral("Brenmoor") + sep + QStringLiteral("Tavolix2007") + sep
        + platform::folderNameFromProgramDir(programDir) + sep + QStringLiteral("Tavolix.ini");
}

IniReadOutcome readTavolixIni(const QString& programDir, const QString& defaultPassword,
                              TavolixDbSettings& fields,
                              const std::function<std::optional<QString>()>& localAppData)
{
    QString path; // the candidate as it stands when an error strikes
    try {
        path = tavolixIniUnderAppData(localAppData(), programDir);
        // Only a file counts at the first place: a folder of that name does
        // not hide the file beside the program (as the Windows file test
        // passes over it). At the last place, anything there is read, so a
        // folder in the way is reported rather than silently ignored.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            path = programDir + QStringLiteral("Tavolix.ini");
        if (!QFileInfo::exists(path))
            return {};

        // One read of the file per key, as the Windows profile reader does: a
        // file that goes away midway leaves the earlier keys read.
        const QString section = QStringLiteral("DataBase");
        auto read = [&](const char* key, const QString& fallback) {
            return platform::readProfileString(path, section, QLatin1String(key), fallback);
        };
        fields.FDbHost = read("Host", QStringLiteral("localhost"));
        fields.FDbDatabase = read("Database", QStringLiteral("Tavolix_Data"));
        fields.FDbProtocol = read("Protocol", QStringLiteral("postgresql-7.3"));
        fields.FDbUser = read("User", QStringLiteral("TavUser"));
        fields.FDbPassword = read("Password", defaultPassword);
        fields.FDbPort = read("Port", QStringLiteral("0"));
        return {};
    } catch (...) {
        return {false, path + QStringLiteral(" fájl betöltése megszakadt!")};
    }
}
