// The export of the three files from the window's lists: order, names, bytes,
// the pending inventory correction, and a second run replacing the files.

#include "ExportFixture.h"

#include "export/ReportExport.h"
#include "platform/RegionalSettings.h"

namespace exporttest {
namespace {

using ReportExportTest = ExportTest;

TEST_F(ReportExportTest, WritesTheThreeFilesFromTheListsAsTheyStand)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    Lists lists = collectMarch();
    // A correction typed into the grid but not yet confirmed.
    ASSERT_TRUE(lists.inventory->Locate(QStringLiteral("sku"), QStringLiteral("ABC-1")));
    lists.inventory->Edit();
    lists.inventory->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("0,25"));

    std::vector<int> tabs;
    // Records each tab the export activates, expected once per list in the order sell-out,
    // indirect, inventory.
    exportReports(lists.job(programDir(), [&](int i) { tabs.push_back(i); }));

    EXPECT_EQ(tabs, (std::vector<int>{0, 1, 2}));
    // listing sorts by name, so Indirect comes before Inventory and SellOut.
    EXPECT_EQ(listing(), (QStringList{QStringLiteral("7300048126_Indirect_2025_03.csv"),
                                      QStringLiteral("7300048126_Inventory_2025_03.csv"),
                                      QStringLiteral("7300048126_SellOut_2025_03.csv")}));
    EXPECT_EQ(bytesOf(fileName(0)), kSellOutFile);
    EXPECT_EQ(bytesOf(fileName(1)), kIndirectFile);
    // The correction is saved and written where the row stood in the list.
    QByteArray inventory = kInventoryFile;
    inventory.replace("ABC-1;;5;", "ABC-1;;0,25;");
    EXPECT_EQ(bytesOf(fileName(2)), inventory);
    EXPECT_EQ(qtyOf(QStringLiteral("ABC-1")), QStringLiteral("0.25"));
    // After the export each list stands past its last record with no edit pending.
    for (TDataSet* ds : lists.all()) {
        EXPECT_TRUE(ds->Eof()) << ds->Name().toStdString();
        EXPECT_EQ(ds->RecNo(), ds->RecordCount()) << ds->Name().toStdString();
        EXPECT_EQ(ds->State(), dsBrowse) << ds->Name().toStdString();
    }
}

TEST_F(ReportExportTest, ExportingAgainReplacesTheFiles)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    Lists lists = collectMarch();
    // One job serves both runs, so the second run reads the reopened inventory list through the
    // same pointer.
    const ExportJob job = lists.job(programDir());
    exportReports(job);

    lists.inventory->Close();
    lists.inventory->setSQL(QStringLiteral("SELECT * FROM _quelmar_inventory WHERE sku = 'XAB-2'"));
    lists.inventory->Open();
    exportReports(job);

    // Three entries mean the second run replaced the files in place with nothing of the first run
    // beside them. The inventory file now holds only the XAB-2 row.
    EXPECT_EQ(listing().size(), 3);
    EXPECT_EQ(bytesOf(fileName(0)), kSellOutFile);
    EXPECT_EQ(bytesOf(fileName(1)), kIndirectFile);
    EXPECT_EQ(bytesOf(fileName(2)), QByteArray("DO_ID;DOPOS_ID;DO_CO;SKU;EAN;QTY;UOM;REP_DATE\r\n"
                                               "7300048126;1;Hungary;XAB-2;;1,5;pcs;31/03/2025\r\n"));
}

// A collection answered "No" keeps the working table of an earlier month: its
// file is named after the month its rows were collected for (their report
// date), the sales files after theirs.
TEST_F(ReportExportTest, TheInventoryFileIsNamedAfterTheMonthItsRowsWereCollectedFor)
{
    struct Case {
        const char* name;
        const char* inventoryFilter; // which working-table rows the list shows
        const char* repDate;
        const char* inventoryFile;
    };
    const Case cases[] = {
        {"the kept rows of February", "true", "28/02/2025", "7300048126_Inventory_2025_02.csv"},
        {"rows of this month", "true", "31/03/2025", "7300048126_Inventory_2025_03.csv"},
        {"an empty list: the sales lists' month", "false", "28/02/2025", "7300048126_Inventory_2025_03.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(exportDir()).removeRecursively();
        ASSERT_TRUE(QDir(programDir()).mkdir(QStringLiteral("Export")));
        Lists lists = collectMarch();
        // Every working-table row gets the case's report date. The filter "true" shows every row
        // and "false" none, so the empty list has no row to take a month from and its file takes
        // March from the sales lists.
        conn->execute(QStringLiteral("UPDATE _quelmar_inventory SET rep_date = $1"), {QString::fromLatin1(c.repDate)});
        lists.inventory->Close();
        lists.inventory->setSQL(QStringLiteral("SELECT * FROM _quelmar_inventory WHERE %1 ORDER BY kod")
                                    .arg(QLatin1String(c.inventoryFilter)));
        lists.inventory->Open();
        exportReports(lists.job(programDir()));
        QStringList expected{QStringLiteral("7300048126_SellOut_2025_03.csv"),
                             QStringLiteral("7300048126_Indirect_2025_03.csv"), QLatin1String(c.inventoryFile)};
        expected.sort();
        EXPECT_EQ(listing(), expected);
    }
}

// Needs no database or fixture. Month 3 must be padded to "03", while year 2100 and month 12 pass
// unchanged.
TEST(ReportFileNames, CarryTheYearAndTheTwoDigitMonth)
{
    struct Case {
        Period period;
        const char* sellOut;
        const char* indirect;
        const char* inventory;
    };
    const Case cases[] = {
        {{2025, 3}, "7300048126_SellOut_2025_03.csv", "7300048126_Indirect_2025_03.csv",
         "7300048126_Inventory_2025_03.csv"},
        {{2100, 12}, "7300048126_SellOut_2100_12.csv", "7300048126_Indirect_2100_12.csv",
         "7300048126_Inventory_2100_12.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportFileName(sellOutReport(), c.period), QLatin1String(c.sellOut));
        EXPECT_EQ(reportFileName(indirectReport(), c.period), QLatin1String(c.indirect));
        EXPECT_EQ(reportFileName(inventoryReport(), c.period), QLatin1String(c.inventory));
    }
    // The file goes under the Export folder of a program folder that is given with its trailing
    // separator.
    EXPECT_EQ(reportFilePath(QStringLiteral("prog") + QDir::separator(), sellOutReport(), {2025, 3}),
              QStringLiteral("prog") + QDir::separator() + QStringLiteral("Export") + QDir::separator() +
                  QStringLiteral("7300048126_SellOut_2025_03.csv"));
}

} // namespace
} // namespace exporttest
