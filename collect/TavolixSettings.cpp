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

IniReadOutcome readTavolixIni(const QString& programDir, const DefaultPassword& defaultPassword,
                              TavolixDbSettings& fields,
                              const std::function<std::optional<QString>()>& localAppData)
{
    QString path; // the candidate as it stands when an error strikes
    try {
        path = tavolixIniUnderAppData(localAppData(), programDir);
        // Only a file counts, at either place, as the Windows file test
        // passes over a folder: a folder of that name under the application
        // data does not hide the file beside the program, and a folder beside
        // the program is no file to read either.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            path = programDir + QStringLiteral("Tavolix.ini");
        if (!QFileInfo(path).isFile())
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
        fields.FDbPassword = read("Password", defaultPassword.text);
        fields.FDbPort = read("Port", QStringLiteral("0"));
        fields.userFrom = {path, section, QStringLiteral("User")};
        fields.passwordFrom = platform::ProfileFile(path).contains(section, QStringLiteral("Password"))
            ? SettingOrigin{path, section, QStringLiteral("Password")}
            : defaultPassword.from;
        return {};
    } catch (...) {
        return {false, path + QStringLiteral(" fájl betöltése megszakadt!")};
    }
}
