// The export's Windows branches on Windows' own calls: the folder lock as a
// file opened without sharing, and a report file that another program holds
// open (as a spreadsheet holds a CSV file it shows).

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "ExportFixture.h"

#include "export/ExportLock.h"
#include "export/InOutError.h"
#include "export/ReportExport.h"
#include "platform/RegionalSettings.h"

#include <windows.h>

namespace exporttest {
namespace {

using WindowsFilesTest = ExportTest;

TEST_F(WindowsFilesTest, TheFolderLockAdmitsOneExportAtATime)
{
    ASSERT_TRUE(QDir().mkpath(exportDir()));
    {
        ExportLock first(exportDir());
        EXPECT_THROW(ExportLock second(exportDir()), EExportBusyError);
    }
    // Released with its holder: the next export takes it, and no lock file
    // stays behind.
    { ExportLock again(exportDir()); }
    EXPECT_TRUE(listing().isEmpty()) << listing().join(u' ').toStdString();
}

TEST_F(WindowsFilesTest, AReportFileHeldOpenByAnotherProgramLeavesTheEarlierSet)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    Lists lists = collectMarch();
    exportReports(lists.job(programDir(), [](int) {}));
    const QStringList before = listing();
    QList<QByteArray> earlier;
    for (int i = 0; i < 3; ++i)
        earlier << bytesOf(fileName(i));

    const QString held = exportPath(fileName(2));
    HANDLE other = CreateFileW(reinterpret_cast<LPCWSTR>(held.utf16()), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    lists = collectMarch();
    try {
        exportReports(lists.job(programDir(), [](int) {}));
        ADD_FAILURE() << "the export went through a file held without sharing";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.code(), int(ERROR_SHARING_VIOLATION)) << e.message().toStdString();
        EXPECT_EQ(e.fileName(), fileName(2));
    }
    EXPECT_EQ(listing(), before);
    CloseHandle(other);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(fileName(i)), earlier[i]) << fileName(i).toStdString();

    // Let go, the next export goes through.
    lists = collectMarch();
    exportReports(lists.job(programDir(), [](int) {}));
    EXPECT_EQ(listing(), before);
}

TEST_F(WindowsFilesTest, AFolderNamedWithForwardSlashesTakesTheSet)
{
    // As an administrator may type --export-dir C:/Reports.
    platform::ScopedRegionalSettings hungarian(u',', u':');
    const QString typed = QDir::fromNativeSeparators(exportDir());
    ASSERT_TRUE(typed.contains(u'/'));
    // The second over the first's set: every rename and removal takes the
    // folder's name.
    for (int round = 0; round < 2; ++round) {
        Lists lists = collectMarch();
        ExportJob job = lists.job(programDir(), [](int) {});
        job.exportDir = typed;
        exportReports(job);
    }
    QStringList set{fileName(0), fileName(1), fileName(2)};
    set.sort();
    EXPECT_EQ(listing(), set) << listing().join(u' ').toStdString();
}

} // namespace
} // namespace exporttest

#endif
