#pragma once

// The folders in which the ERP's settings file is looked for: the user's
// local application-data folder and the program's own folder.

#include <QString>

#include <optional>

namespace platform {

// The user's local application-data folder (on Windows the one the shell
// calls CSIDL_LOCAL_APPDATA, e.g. C:\Users\x\AppData\Local; elsewhere Qt's
// generic data location, ~/.local/share), with native separators and no
// trailing separator. Created when missing; nullopt when it cannot be
// determined or created.
std::optional<QString> localAppDataFolder();

// The program folder turned into one folder name: every ':' removed, then
// every '\' (and, outside Windows, every '/') replaced by '_'.
// "C:\Apps\Report\" gives "C_Apps_Report_".
QString folderNameFromProgramDir(const QString& programDir);

// The executable's folder with native separators and one trailing separator.
// Needs a QCoreApplication; without one the result is empty.
QString programDirWithSeparator();

} // namespace platform
