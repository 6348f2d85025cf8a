/*
 * Tests how a program directory is turned into one folder name and where localAppDataFolder
 * points. The parameterized table expects each slash or backslash to become an underscore and each
 * colon to vanish, while spaces, parentheses and accented letters are kept. On Linux,
 * XDG_DATA_HOME is pointed into a temporary directory: the folder must be created, must lose a
 * trailing slash, and must come back empty when a file is in the way. On Windows it must equal the
 * shell's local application data path.
 */
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <shlobj.h>
#include <windows.h>
#endif

using platform::folderNameFromProgramDir;
using platform::localAppDataFolder;

namespace {

struct ProgramDir
{
    const char* dir;
    const char* folderName;
};

// Every directory ends in a separator, which shows up as a trailing underscore: "D:\\" loses its
// colon and gives "D_". The two Unix paths are compiled only off Windows.
const ProgramDir kProgramDirs[] = {
    {"C:\\Apps\\Report\\", "C_Apps_Report_"},
    {"\\\\srv\\tools\\report\\", "__srv_tools_report_"},
    {"D:\\", "D_"},
    {"C:\\Program Files (x86)\\Quelmar 2023\\", "C_Program Files (x86)_Quelmar 2023_"},
    {"C:\\Árvíztűrő\\", "C_Árvíztűrő_"},
    {"weird:name:\\", "weirdname_"},
#ifndef Q_OS_WIN
    {"/opt/report/", "_opt_report_"},
    {"/", "_"},
#endif
};

class FolderNameTest : public ::testing::TestWithParam<ProgramDir>
{
};

TEST_P(FolderNameTest, TurnsProgramDirIntoOneName)
{
    const ProgramDir& p = GetParam();
    EXPECT_EQ(folderNameFromProgramDir(QString::fromUtf8(p.dir)).toStdString(), std::string(p.folderName));
}

INSTANTIATE_TEST_SUITE_P(Dirs, FolderNameTest, ::testing::ValuesIn(kProgramDirs));

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
// On Linux the folder follows XDG_DATA_HOME, which lets the test point it at
// places that do not exist yet.
TEST(SpecialFolders, LocalAppDataFolderIsCreatedAndHasNoTrailingSeparator)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Both the old value and whether the variable was set are kept, so an unset variable is unset
    // again at the end rather than left empty.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");

    // The first path does not exist yet, so localAppDataFolder has to create it. The second path
    // must come back without its trailing slash.
    const struct
    {
        QString xdgDataHome;
        QString expected;
    } cases[] = {
        {home.path() + QStringLiteral("/new/share"), home.path() + QStringLiteral("/new/share")},
        {home.path() + QStringLiteral("/trailing/"), home.path() + QStringLiteral("/trailing")},
    };
    for (const auto& c : cases) {
        qputenv("XDG_DATA_HOME", QFile::encodeName(c.xdgDataHome));
        const std::optional<QString> folder = localAppDataFolder();
        ASSERT_TRUE(folder.has_value()) << c.xdgDataHome.toStdString();
        EXPECT_EQ(folder->toStdString(), c.expected.toStdString());
        // isDir shows the folder exists on disk, not merely that a path was returned.
        EXPECT_TRUE(QFileInfo(*folder).isDir());
    }

    // A regular file in the way: the folder cannot be created.
    QFile blocker(home.filePath(QStringLiteral("file")));
    // An empty regular file is enough: nothing below it can be a directory, so creating the folder
    // fails and the optional must be empty.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName() + QStringLiteral("/share")));
    EXPECT_FALSE(localAppDataFolder().has_value());

    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
}
#endif

#ifdef Q_OS_WIN
// The folder the program looks in is the one the shell names for the user's
// local application data.
TEST(SpecialFolders, LocalAppDataFolderIsTheShells)
{
    wchar_t path[MAX_PATH] = {};
    // SHGFP_TYPE_CURRENT asks for the folder where it is now rather than its default location; the
    // path must fit in MAX_PATH.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    const std::optional<QString> folder = localAppDataFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->toStdString(), QString::fromWCharArray(path).toStdString());
}
#endif

} // namespace
