/*
 * Works out the folders used to locate the settings file: a per-user data folder, created on
 * demand, and the executable's folder, both with native separators. It also flattens a folder path
 * into a single folder name.
 */
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {

std::optional<QString> localAppDataFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // mkpath also succeeds when the folder already exists, so nullopt comes only from an empty
    // location or a failed creation.
    if (path.isEmpty() || !QDir().mkpath(path))
        return std::nullopt;
    // cleanPath drops a trailing separator (a bare root keeps its own).
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString folderNameFromProgramDir(const QString& programDir)
{
    QString name = programDir;
    name.remove(u':');
    name.replace(u'\\', u'_');
#ifndef Q_OS_WIN
    name.replace(u'/', u'_');
#endif
    return name;
}

QString programDirWithSeparator()
{
    // applicationDirPath needs an application object, hence the early empty result.
    if (!QCoreApplication::instance())
        return {};
    QString dir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (dir.isEmpty())
        return {};
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

} // namespace platform
