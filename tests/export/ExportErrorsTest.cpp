// What each failure of the export reports, and what it leaves in the Export
// folder: the earlier set of three files exactly as it was, no temporary
// file, nothing new.

#include "ExportFixture.h"

#include "export/ReportExport.h"
#include "export/ReportWriter.h"
#include "platform/RegionalSettings.h"

#include <QProcess>
#include <QScopeGuard>
#include <iostream>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace exporttest {
namespace {

// Each test starts without the export_test_qty check that the last error case adds, so a check
// left over from an earlier case or run cannot refuse the other cases' writes.
class ExportErrorsTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The database work runs only when the base setup went on; a skipped test touches nothing.
        if (!IsSkipped())
            dropQtyCheck();
    }

    void dropQtyCheck() const
    {
        // IF EXISTS makes this do nothing when the check is absent, so it serves both at setup and
        // as that case's clean-up.
        conn->execute(QStringLiteral("ALTER TABLE _quelmar_inventory DROP CONSTRAINT IF EXISTS export_test_qty"));
    }

    // Runs the chattr tool on one path. It is true only if the process finished normally with exit
    // code 0, so a missing tool or a file system without the flag gives false, and the case using
    // it is reported as not possible.
    static bool chattr(const QString& flag, const QString& path)
    {
        QProcess p;
        p.start(QStringLiteral("chattr"), {flag, path});
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

// One failure to provoke: arrange breaks something, the next fields say which error is expected
// and how far the export got, and check and cleanUp run after the comparisons.
struct ErrorCase {
    const char* what;
    // Breaks something in the collected lists or the folder; false when this
    // system offers no way to.
    std::function<bool(Lists&)> arrange;
    QString className;
    QString message; // exact, unless messagePart
    // When true, the message only has to contain the text; the constraint case uses it because the
    // rest of that wording comes from the server.
    bool messagePart;
    int code; // of EInOutError; 0 for other errors
    int tabs; // tabs brought to the front
    std::function<void()> check;
    std::function<void()> cleanUp;
};

// A value of one list replaced by text the file cannot carry.
std::function<bool(Lists&)> badValue(TZConnection& conn, int list, const QString& value)
{
    // The index picks the UPDATE. The value goes in as parameter $1, so the bad text reaches the
    // table unchanged, and the returned arrange always reports that it could break the data.
    return [&conn, list, value](Lists& l) {
        const char* sql[] = {
            "UPDATE tetel SET sor3 = $1 WHERE kod = 2",                                // both sales lists
            "UPDATE bizonylatszoveg_fej SET partner_adoszam = $1 WHERE fej_kod = 2",  // the indirect list
            "UPDATE _quelmar_inventory SET uom = $1 WHERE sku = 'XAB-2'",             // the inventory list
        };
        // The list index must be 0, 1 or 2; no other index is checked.
        conn.execute(QString::fromLatin1(sql[list]), {value});
        // Every collected list is reopened, not only the one named, because the first UPDATE feeds
        // both sales lists.
        for (TDataSet* ds : l.all()) {
            ds->Close();
            ds->Open();
        }
        return true;
    };
}

// For each case the Export folder is rebuilt with the three old files, the March lists are
// collected, and the failure is arranged before the export runs. The test then checks the error's
// class and text and the count of tabs. It also checks that the folder holds exactly what it held
// after arranging, with every old file byte for byte as written.
TEST_F(ExportErrorsTest, AnyErrorLeavesTheEarlierSetAsItWas)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    // Written before collecting and compared byte for byte after the failed export, CR LF endings
    // included.
    const QByteArray old[] = {"old sell-out\r\n", "old indirect\r\n", "old inventory\r\n"};
    const QString textError = QStringLiteral("EReportTextError");

    // The tabs count shows how far the export went before failing. For example, a closed sell-out
    // list stops at the first tab (1), a bad indirect value stops at the second (2), and anything
    // in the inventory list stops at the third (3).
    const ErrorCase cases[] = {
        {"sell-out list not open (nothing collected)",
         [&](Lists& l) { l.sellOut->Close(); return true; },
         QStringLiteral("EDatabaseError"), QStringLiteral("ZQuery1: Cannot perform this operation on a closed dataset"),
         false, 0, 1, {}, {}},
        {"inventory list not open (a failed collection)",
         [&](Lists& l) { l.inventory->Close(); return true; },
         QStringLiteral("EDatabaseError"), QStringLiteral("ZQuery4: Cannot perform this operation on a closed dataset"),
         false, 0, 3, {}, {}},
        // A report file is a regular file or nothing; holds for root too.
        {"inventory file name taken by a folder",
         [&](Lists&) {
             // The old inventory file goes first so that the folder can take its name; if mkdir
             // fails, the case counts as not possible here.
             QFile::remove(exportPath(fileName(2)));
             return QDir(exportDir()).mkdir(fileName(2));
         },
         QStringLiteral("EReportTargetError"),
         QStringLiteral("7300048126_Inventory_2025_03.csv is not a regular file but a folder; it was left as it is"),
         false, 0, 3, [&] { EXPECT_TRUE(QDir(exportPath(fileName(2))).isEmpty()); }, {}},
        // The immutable flag stops root too; needs a file system that has it.
        {"existing indirect file immutable",
         [&](Lists&) { return chattr(QStringLiteral("+i"), exportPath(fileName(1))); },
         QStringLiteral("EInOutError"), QStringLiteral("File access denied"), false, 5, 2, {},
         [&] { chattr(QStringLiteral("-i"), exportPath(fileName(1))); }},
        {"Export folder immutable",
         [&](Lists&) { return chattr(QStringLiteral("+i"), exportDir()); },
         QStringLiteral("EInOutError"), QStringLiteral("File access denied"), false, 5, 1, {},
         [&] { chattr(QStringLiteral("-i"), exportDir()); }},
        {"character outside Windows-1250 in the sell-out list", badValue(*conn, 0, QStringLiteral("Señor")),
         textError,
         QStringLiteral("7300048126_SellOut_2025_03.csv, data row 3, column SKU: the character “ñ” (U+00F1) "
                        "cannot be written in Windows-1250"),
         false, 0, 1, {}, {}},
        {"character outside Windows-1250 in the indirect list", badValue(*conn, 1, QStringLiteral("2222ñ")),
         textError,
         QStringLiteral("7300048126_Indirect_2025_03.csv, data row 1, column IND_TAX: the character “ñ” (U+00F1) "
                        "cannot be written in Windows-1250"),
         false, 0, 2, {}, {}},
        {"character outside Windows-1250 in the inventory list", badValue(*conn, 2, QStringLiteral("pcs™ñ")),
         textError,
         QStringLiteral("7300048126_Inventory_2025_03.csv, data row 1, column UOM: the character “ñ” (U+00F1) "
                        "cannot be written in Windows-1250"),
         false, 0, 3, {}, {}},
        {"CR LF inside an item code", badValue(*conn, 0, QStringLiteral("XYZ\r\n1")), textError,
         QStringLiteral("7300048126_SellOut_2025_03.csv, data row 3, column SKU: a line break (CR, U+000D) would "
                        "split the record"),
         false, 0, 1, {}, {}},
        {"a bare LF inside a tax number", badValue(*conn, 1, QStringLiteral("2222\n2")), textError,
         QStringLiteral("7300048126_Indirect_2025_03.csv, data row 1, column IND_TAX: a line break (LF, U+000A) "
                        "would split the record"),
         false, 0, 2, {}, {}},
        {"a bare CR inside a unit", badValue(*conn, 2, QStringLiteral("pcs\r")), textError,
         QStringLiteral("7300048126_Inventory_2025_03.csv, data row 1, column UOM: a line break (CR, U+000D) would "
                        "split the record"),
         false, 0, 3, {}, {}},
        // No quoting in the files: a ";" would give the line one field more.
        {"a \";\" inside an item code", badValue(*conn, 0, QStringLiteral("XYZ;1")), textError,
         QStringLiteral("7300048126_SellOut_2025_03.csv, data row 3, column SKU: the value “XYZ;1” holds the field "
                        "separator \";\" (U+003B), which would give the line one field more than its header"),
         false, 0, 1, {}, {}},
        {"a \";\" inside a tax number", badValue(*conn, 1, QStringLiteral("2222;2")), textError,
         QStringLiteral("7300048126_Indirect_2025_03.csv, data row 1, column IND_TAX: the value “2222;2” holds the "
                        "field separator \";\" (U+003B), which would give the line one field more than its header"),
         false, 0, 2, {}, {}},
        {"a \";\" at the end of a unit", badValue(*conn, 2, QStringLiteral("pcs;")), textError,
         QStringLiteral("7300048126_Inventory_2025_03.csv, data row 1, column UOM: the value “pcs;” holds the field "
                        "separator \";\" (U+003B), which would give the line one field more than its header"),
         false, 0, 3, {}, {}},
        {"pending inventory correction refused by the database",
         [&](Lists& l) {
             // NOT VALID adds the check without testing the rows already stored, so only the
             // pending -5 on ABC-1 can be refused when the export sends it; the case's check then
             // confirms the stored 5 stayed.
             conn->execute(QStringLiteral(
                 "ALTER TABLE _quelmar_inventory ADD CONSTRAINT export_test_qty CHECK (qty >= 0) NOT VALID"));
             l.inventory->Locate(QStringLiteral("sku"), QStringLiteral("ABC-1"));
             l.inventory->Edit();
             l.inventory->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("-5"));
             return true;
         },
         QStringLiteral("EZSQLException"), QStringLiteral("export_test_qty"), true, 0, 3,
         [&] { EXPECT_EQ(qtyOf(QStringLiteral("ABC-1")), QStringLiteral("5")); }, [&] { dropQtyCheck(); }},
    };

    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is removed and made anew for each case, and the ASSERT stops the test if a
        // previous case left something that blocks the new folder.
        QDir(exportDir()).removeRecursively();
        ASSERT_TRUE(QDir(programDir()).mkdir(QStringLiteral("Export")));
        for (int i = 0; i < 3; ++i)
            writeFile(fileName(i), old[i]);
        Lists lists = collectMarch();
        const QStringList before = listing();
        // A case that cannot be arranged on this system still runs its cleanUp, since arrange may
        // have done part of its work before failing, and the loop goes on to the next case.
        if (!c.arrange(lists)) {
            std::cout << "[   NOTE   ] not possible here: " << c.what << std::endl;
            if (c.cleanUp)
                c.cleanUp();
            continue;
        }
        // Taken after arrange, because arrange may itself change the folder (the inventory name
        // made into a folder).
        const QStringList arranged = listing();

        std::vector<int> tabs;
        try {
            // The callback records each tab the export brings to the front; their number is
            // compared with the case's count.
            exportReports(lists.job(programDir(), [&](int i) { tabs.push_back(i); }));
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.className(), c.className);
            if (c.messagePart) {
                EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            } else {
                EXPECT_EQ(e.message(), c.message);
            }
            // Only an I/O error carries a code, for example 5 for the immutable file and the
            // immutable folder.
            if (const auto* io = dynamic_cast<const EInOutError*>(&e)) {
                EXPECT_EQ(io->code(), c.code);
            }
        }

        EXPECT_EQ(int(tabs.size()), c.tabs);
        EXPECT_EQ(listing(), arranged) << "no new file, no temporary file";
        for (int i = 0; i < 3; ++i) {
            // Only names that are still regular files are compared; in the folder case the
            // inventory name is a directory with no bytes to read.
            if (QFileInfo(exportPath(fileName(i))).isFile()) {
                EXPECT_EQ(bytesOf(fileName(i)), old[i]) << fileName(i).toStdString() << " is as it was";
            }
        }
        if (c.check)
            c.check();
        // cleanUp runs last; clearing the immutable flag lets the next case remove and rebuild the
        // folder.
        if (c.cleanUp)
            c.cleanUp();
    }
}

#ifdef Q_OS_LINUX
// A disk that fills up while a file is written: the program folder on a file
// system of its own, just large enough for the earlier set.
TEST_F(ExportErrorsTest, AFullDiskIsReportedWithItsErrorNumber)
{
    // Without root the mount below cannot succeed, so the test is skipped instead of failing.
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    platform::ScopedRegionalSettings hungarian(u',', u':');
    Lists lists = collectMarch();
    const QString folder = exportDir();
    auto run = [](const QStringList& args) {
        QProcess p;
        p.start(args.first(), args.mid(1));
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // A 64 KiB tmpfs with 64 inodes is mounted over the Export folder, and the guard unmounts it
    // at scope exit, also when an ASSERT returns early.
    ASSERT_TRUE(run({QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=64k,nr_inodes=64"), QStringLiteral("quelmar-full"), folder}));
    const auto unmount = qScopeGuard([&] { EXPECT_TRUE(run({QStringLiteral("umount"), folder})); });
    const QByteArray old[] = {"old sell-out\r\n", "old indirect\r\n", "old inventory\r\n"};
    // Written after mounting, so the old files live on the small file system and take part of its
    // space.
    for (int i = 0; i < 3; ++i)
        writeFile(fileName(i), old[i]);
    // What is left of the disk taken by a file of someone else's.
    {
        // Unbuffered 512-byte writes go on until one comes up short, which leaves no free space
        // before the export starts.
        QFile filler(exportPath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
    }
    // The listing includes the filler; the export must add nothing beside it.
    const QStringList before = listing();
    try {
        exportReports(lists.job(programDir()));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        // On Linux, 28 is the errno ENOSPC (no space left on device), passed through as the
        // error's code.
        EXPECT_EQ(e.message(), QStringLiteral("I/O error 28"));
        EXPECT_EQ(e.code(), 28);
        // The sell-out file, index 0, is the first one written, so the full disk stops the export
        // there.
        EXPECT_EQ(e.fileName(), fileName(0));
    }
    EXPECT_EQ(listing(), before) << "nothing else written";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bytesOf(fileName(i)), old[i]);
}
#endif

} // namespace
} // namespace exporttest
