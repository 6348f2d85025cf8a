// What each failure of the export reports, and what it leaves in the Export
// folder: the files finished before it complete, nothing of the failing file
// (or its previous version untouched), no temporary file, nothing later.

#include "ExportFixture.h"

#include "export/ReportExport.h"
#include "export/ReportWriter.h"
#include "platform/RegionalSettings.h"

#include <QProcess>
#include <iostream>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace exporttest {
namespace {

class ExportErrorsTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        if (!IsSkipped())
            dropQtyCheck();
    }

    void dropQtyCheck() const
    {
        conn->execute(QStringLiteral("ALTER TABLE _quelmar_inventory DROP CONSTRAINT IF EXISTS export_test_qty"));
    }

    static bool chattr(const QString& flag, const QString& path)
    {
        QProcess p;
        p.start(QStringLiteral("chattr"), {flag, path});
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

struct ErrorCase {
    const char* what;
    // Breaks something in the collected lists or the folder; false when this
    // system offers no way to.
    std::function<bool(Lists&)> arrange;
    QString className;
    QString message; // exact, unless messagePart
    bool messagePart;
    int code;             // of EInOutError; 0 for other errors
    int tabs;             // tabs brought to the front
    int completeFiles;    // files written in full before the failure
    QStringList leftOver; // further entries of the Export folder
    std::function<void()> check;
    std::function<void()> cleanUp;
};

TEST_F(ExportErrorsTest, TheFirstErrorEndsTheExportLeavingEarlierFilesComplete)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    const QByteArray complete[] = {kSellOutFile, kIndirectFile, kInventoryFile};
    const QByteArray old = "old\r\n";

    const ErrorCase cases[] = {
        {"sell-out list not open (nothing collected)",
         [&](Lists& l) { l.sellOut->Close(); return true; },
         QStringLiteral("EDatabaseError"), QStringLiteral("ZQuery1: Cannot perform this operation on a closed dataset"),
         false, 0, 1, 0, {}, {}, {}},
        {"no Export folder",
         [&](Lists&) { return QDir(exportDir()).removeRecursively(); },
         QStringLiteral("EInOutError"), QStringLiteral("Invalid filename"), false, 3, 1, 0, {},
         [&] { EXPECT_FALSE(QDir(exportDir()).exists()) << "the export creates no folder"; }, {}},
        // Holds for root too, who may write into read-only files and folders.
        {"inventory file name taken by a folder",
         [&](Lists&) { return QDir(exportDir()).mkdir(fileName(2)); },
         QStringLiteral("EInOutError"), QStringLiteral("File access denied"), false, 5, 3, 2, {fileName(2)},
         [&] { EXPECT_TRUE(QDir(exportPath(fileName(2))).isEmpty()); }, {}},
        // The immutable flag stops root too; needs a file system that has it.
        {"existing indirect file immutable",
         [&](Lists&) {
             writeFile(fileName(1), old);
             return chattr(QStringLiteral("+i"), exportPath(fileName(1)));
         },
         QStringLiteral("EInOutError"), QStringLiteral("File access denied"), false, 5, 2, 1, {fileName(1)},
         [&] { EXPECT_EQ(bytesOf(fileName(1)), old); },
         [&] { chattr(QStringLiteral("-i"), exportPath(fileName(1))); }},
        {"Export folder immutable",
         [&](Lists&) { return chattr(QStringLiteral("+i"), exportDir()); },
         QStringLiteral("EInOutError"), QStringLiteral("File access denied"), false, 5, 1, 0, {}, {},
         [&] { chattr(QStringLiteral("-i"), exportDir()); }},
#ifdef Q_OS_LINUX
        {"indirect file on a full disk",
         [&](Lists&) { return QFile::link(QStringLiteral("/dev/full"), exportPath(fileName(1))); },
         QStringLiteral("EInOutError"), QStringLiteral("I/O error 28"), false, 28, 2, 1, {fileName(1)},
         [&] {
             struct stat st {};
             EXPECT_TRUE(stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) << "the device is not replaced";
             EXPECT_TRUE(QFileInfo(exportPath(fileName(1))).isSymLink());
         },
         {}},
#endif
        {"character outside Windows-1250 in the indirect list",
         [&](Lists& l) {
             writeFile(fileName(1), old);
             conn->execute(QStringLiteral("UPDATE bizonylatszoveg_fej SET partner_adoszam = '2222ñ' WHERE fej_kod = 2"));
             l.indirect->Close();
             l.indirect->Open();
             return true;
         },
         QStringLiteral("EReportTextError"),
         QStringLiteral("A(z) 7300048126_Indirect_2025_03.csv fájl 1. adatsorának IND_TAX oszlopában álló „ñ” "
                        "karakter (U+00F1) nem írható a Windows-1250 kódlappal"),
         false, 0, 2, 1, {fileName(1)}, [&] { EXPECT_EQ(bytesOf(fileName(1)), old) << "the old file stays whole"; },
         {}},
        {"pending inventory correction refused by the database",
         [&](Lists& l) {
             conn->execute(QStringLiteral(
                 "ALTER TABLE _quelmar_inventory ADD CONSTRAINT export_test_qty CHECK (qty >= 0) NOT VALID"));
             l.inventory->Locate(QStringLiteral("sku"), QStringLiteral("ABC-1"));
             l.inventory->Edit();
             l.inventory->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("-5"));
             return true;
         },
         QStringLiteral("EZSQLException"), QStringLiteral("export_test_qty"), true, 0, 3, 2, {},
         [&] { EXPECT_EQ(qtyOf(QStringLiteral("ABC-1")), QStringLiteral("5")); }, [&] { dropQtyCheck(); }},
    };

    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(exportDir()).removeRecursively();
        ASSERT_TRUE(QDir(programDir()).mkdir(QStringLiteral("Export")));
        Lists lists = collectMarch();
        if (!c.arrange(lists)) {
            std::cout << "[   NOTE   ] not possible here: " << c.what << std::endl;
            if (c.cleanUp)
                c.cleanUp();
            continue;
        }

        std::vector<int> tabs;
        try {
            exportReports({programDir(), kMarch2025, lists.all(), [&](int i) { tabs.push_back(i); }});
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.className(), c.className);
            if (c.messagePart) {
                EXPECT_TRUE(e.message().contains(c.message)) << e.message().toStdString();
            } else {
                EXPECT_EQ(e.message(), c.message);
            }
            if (const auto* io = dynamic_cast<const EInOutError*>(&e)) {
                EXPECT_EQ(io->code(), c.code);
            }
        }

        EXPECT_EQ(int(tabs.size()), c.tabs);
        QStringList expected = c.leftOver;
        for (int i = 0; i < c.completeFiles; ++i) {
            expected << fileName(i);
            EXPECT_EQ(bytesOf(fileName(i)), complete[i]) << fileName(i).toStdString();
        }
        expected.sort();
        EXPECT_EQ(listing(), expected);
        if (c.check)
            c.check();
        if (c.cleanUp)
            c.cleanUp();
    }
}

} // namespace
} // namespace exporttest
