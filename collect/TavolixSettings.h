#pragma once
// The ERP's settings file Tavolix.ini: where it is looked for and the six
// connection values of its section "DataBase". Read only, never written.
//
// Candidates, the first one that is a file is read (a folder of that name is
// passed over):
//   1. <local app data>/Brenmoor/Tavolix2007/<program folder as one name>/Tavolix.ini
//   2. <program folder>Tavolix.ini
// Neither a file: nothing is read, nothing is reported, and the values stay
// as they were.

#include "db/Errors.h"
#include "platform/SpecialFolders.h"

#include <QString>
#include <functional>
#include <optional>

struct TavolixDbSettings {
    QString FDbHost, FDbDatabase, FDbProtocol, FDbUser, FDbPassword, FDbPort;
    // Where the user and the password were read, for the message of a login
    // the server refuses (the password's from the deployment file when the
    // file has none).
    SettingOrigin userFrom = {}, passwordFrom = {};
};

// The password used when the file has none, and where it was read.
struct DefaultPassword {
    DefaultPassword(QString text, SettingOrigin from = {}) : text(std::move(text)), from(std::move(from)) {}
    QString text;
    SettingOrigin from;
};

struct IniReadOutcome {
    bool ok = true;
    QString errorText; // path + " fájl betöltése megszakadt!" when !ok
};

// The title of the box that shows IniReadOutcome::errorText.
QString tavolixIniErrorTitle();

// The first candidate path; empty when there is no local application-data
// folder.
QString tavolixIniUnderAppData(const std::optional<QString>& localAppData, const QString& programDir);

// Reads the keys Host, Database, Protocol, User, Password and Port, in this
// order, each into its field; an absent key gives its default ("localhost",
// "Tavolix_Data", "postgresql-7.3", "TavUser", defaultPassword, "0"), a key
// with nothing after "=" the empty text. programDir ends with a separator.
// An error stops the reading: the fields read so far keep their new values.
IniReadOutcome readTavolixIni(const QString& programDir, const DefaultPassword& defaultPassword,
                              TavolixDbSettings& fields,
                              const std::function<std::optional<QString>()>& localAppData
                              = platform::localAppDataFolder);
