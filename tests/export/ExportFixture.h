/*
 * Sets up each export test against the shared test database: a temporary program folder with an
 * empty Export folder, and helpers to read, write and list the files there. collectMarch loads the
 * month of ERP rows below and opens the three lists the export reads. kSellOutFile, kIndirectFile
 * and kInventoryFile hold the exact bytes those lists should give. Lists::job wraps the opened
 * lists into an ExportJob for kMarch2025, so a test calls collectMarch before job and before
 * checking any file bytes.
 */
#pragma once
// A program folder with an Export folder, a connection to the test database,
// and a small month of ERP data (March 2025) with the report files it gives
// under Hungarian settings.

#include "collect/ReportQueries.h"
#include "db/Connection.h"
#include "db/ZDataset.h"
#include "export/ReportExport.h"
#include "export/ReportFiles.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace exporttest {

// The one period that both sales lists are bound to and that fileName and Lists::job put into
// every name and job.
inline const Period kMarch2025{2025, 3};

// Two invoices; the second one's customer is on the indirect list. Item
// "XYZ-ő" carries a letter outside ASCII into both sales files.
inline const char* const kErpMonth = R"(
DELETE FROM raktar_mozgas; DELETE FROM raktar_mozgas_fej; DELETE FROM bizonylatszoveg_fej;
DELETE FROM tetel; DELETE FROM partner; DELETE FROM mennyisegi_egyseg;
DELETE FROM _quelmar_customer_indirekt; DELETE FROM _quelmar_inventory;
INSERT INTO mennyisegi_egyseg (kod, megnevezes, lang_00000409) VALUES (1, 'db', 'pcs');
INSERT INTO tetel (kod, sor3, mennyisegi_egyseg, fajta1) VALUES (1, 'ABC-1', 1, 18), (2, 'XYZ-ő', 1, 18);
INSERT INTO partner (kod, nev, adoszam, quelmar_customer_type, partner_iszam)
  VALUES (1, 'Kovács Kft', '11111111-2-42', 'A1', '1118'), (2, 'Bolt Bt', '22222222-2-13', 'B2', '6720');
INSERT INTO raktar_mozgas_fej (kod, kelte, datum, bizonylatszam, bizonylat_fajta, forras_raktar_kod, partner_kod)
  VALUES (1, '2025-03-05', '2025-03-05', 'SZ-0012', 5, 1, 1), (2, '2025-03-31', '2025-03-31', 'SZ-0013', 5, 1, 2);
INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg) VALUES (1, 1, 2.5), (2, 2, -1), (2, 1, 3);
INSERT INTO bizonylatszoveg_fej (fej_kod, partner_adoszam) VALUES (1, '11111111-2-42'), (2, '22222222-2-13');
INSERT INTO _quelmar_customer_indirekt (adoszam, nev) VALUES ('22222222-2-13', 'Bolt Bt');
INSERT INTO _quelmar_inventory (do_id, dopos_id, do_co, sku, ean, qty, uom, rep_date) VALUES
  ('7300048126', '1', 'Hungary', 'ABC-1', '', 5, 'pcs', '31/03/2025'),
  ('7300048126', '1', 'Hungary', 'XAB-2', '', 1.5, 'pcs', '31/03/2025'),
  ('7300048126', '1', 'Hungary', 'ZZZ-9', '', 0, 'pcs', '31/03/2025'),
  ('7300048126', '1', 'Hungary', 'AB-3', '', NULL, 'pcs', '31/03/2025');
)";

// The inventory list as the grid last opened it: filter "AB", sorted by qty.
inline const char* const kInventoryAbByQty =
    "SELECT * FROM _quelmar_inventory WHERE sku ILIKE '%AB%' ORDER BY qty";

// Two invoices give three rows, one from SZ-0012 and two from SZ-0013. For SZ-0013, ABC-1 comes
// before XYZ-ő although its movements were inserted the other way round. Quantities carry a
// decimal comma, so 2.5 in the movement table is written as "2,5".
inline const QByteArray kSellOutFile =
    "DO_ID;DOPOS_ID;DO_CO;DOCUST_POST;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM;E-COM\r\n"
    "7300048126;1;Hungary;1;A1;05/03/2025;SZ-0012;;ABC-1;;2,5;pcs;N\r\n"
    "7300048126;1;Hungary;6;B2;31/03/2025;SZ-0013;;ABC-1;;3;pcs;N\r\n"
    "7300048126;1;Hungary;6;B2;31/03/2025;SZ-0013;;XYZ-\xF5;;-1;pcs;N\r\n";

// Only the rows of SZ-0013 appear, because only partner 2's tax number is in the indirect-customer
// table; that number fills IND_TAX.
inline const QByteArray kIndirectFile =
    "DO_ID;DO_CO;IND_TAX;DOCUST_TYPE;INV_DATE;INV_NO;INV_LINE_POS;SKU;EAN;QTY;UOM\r\n"
    "7300048126;Hungary;22222222-2-13;B2;31/03/2025;SZ-0013;;ABC-1;;3;pcs\r\n"
    "7300048126;Hungary;22222222-2-13;B2;31/03/2025;SZ-0013;;XYZ-\xF5;;-1;pcs\r\n";

// kInventoryAbByQty matches ABC-1, XAB-2 and AB-3 but not ZZZ-9. It orders them by qty as 1.5, 5
// and then the NULL row, which is written with an empty QTY field.
inline const QByteArray kInventoryFile =
    "DO_ID;DOPOS_ID;DO_CO;SKU;EAN;QTY;UOM;REP_DATE\r\n"
    "7300048126;1;Hungary;XAB-2;;1,5;pcs;31/03/2025\r\n"
    "7300048126;1;Hungary;ABC-1;;5;pcs;31/03/2025\r\n"
    "7300048126;1;Hungary;AB-3;;;pcs;31/03/2025\r\n";

// Index 0, 1 and 2 give the sell-out, indirect and inventory file names, the same order in which
// Lists::all returns the lists.
inline QString fileName(int index) { return reportFileName(*reportFiles()[size_t(index)], kMarch2025); }

// The three lists of the window.
struct Lists {
    // The queries are owned here, while an ExportJob built from them holds only their raw
    // pointers, so a Lists must outlive every job made from it.
    std::unique_ptr<TZQuery> sellOut, indirect, inventory;
    std::array<TDataSet*, 3> all() const { return {sellOut.get(), indirect.get(), inventory.get()}; }
    // The export of these lists into programDir's Export folder.
    ExportJob job(const QString& programDir, std::function<void(int)> activateTab = {},
                  const ReportPlacement* placement = nullptr) const
    {
        // activateTab defaults to an empty function and placement to null, so a test that passes
        // neither leaves both unset in the job.
        ExportJob j;
        j.programDir = programDir;
        j.period = kMarch2025;
        j.sellOut = sellOut.get();
        j.indirect = indirect.get();
        j.inventory = inventory.get();
        j.activateTab = std::move(activateTab);
        j.placement = placement;
        return j;
    }
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        ASSERT_TRUE(dir.isValid());
        // An ASSERT failure here ends SetUp and the test body does not run.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Export")));
        conn = TestDatabase::shared().windowConnection();
    }

    QString programDir() const { return QDir::toNativeSeparators(dir.path()) + QDir::separator(); }
    QString exportDir() const { return programDir() + QStringLiteral("Export"); }
    QString exportPath(const QString& name) const { return exportDir() + QDir::separator() + name; }

    std::unique_ptr<TZQuery> query(const QString& name, const QString& sql = {})
    {
        auto q = std::make_unique<TZQuery>();
        q->setObjectName(name);
        q->setConnection(conn.get());
        q->setSQL(sql);
        return q;
    }

    // Every entry of the Export folder, hidden ones included, sorted; the
    // program folder's entries when there is no Export folder.
    QStringList listing() const
    {
        const QString folder = QDir(exportDir()).exists() ? exportDir() : programDir();
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    QByteArray bytesOf(const QString& name) const
    {
        QFile f(exportPath(name));
        // The "<missing>" marker makes a missing file fail a comparison with a readable value, so
        // it is never taken for an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    void writeFile(const QString& name, const QByteArray& bytes) const
    {
        QFile f(exportPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QString qtyOf(const QString& sku) const
    {
        // Reads the text of the first column of the first row as the database returns it, so a
        // saved 0,25 reads back as "0.25".
        return conn->execute(QStringLiteral("SELECT qty FROM _quelmar_inventory WHERE sku = $1"), {sku}).text(0, 0);
    }

    // The lists after a collection of March 2025.
    Lists collectMarch()
    {
        // The script empties the ERP and working tables before inserting, so each call starts from
        // the same month whatever an earlier test left in the shared database.
        conn->execute(QString::fromUtf8(kErpMonth));
        Lists l{query(QStringLiteral("ZQuery1")), query(QStringLiteral("ZQuery2")),
                query(QStringLiteral("ZQuery4"), QString::fromLatin1(kInventoryAbByQty))};
        // Only the sales lists get their SQL and period from the collection code; the inventory
        // list keeps the fixed query it was made with. All three are opened only after this.
        reports::setUpSellOut(*l.sellOut);
        reports::bindSalesPeriod(*l.sellOut, kMarch2025);
        reports::setUpIndirectSales(*l.indirect);
        reports::bindSalesPeriod(*l.indirect, kMarch2025);
        for (TDataSet* ds : l.all())
            ds->Open();
        return l;
    }

    QTemporaryDir dir;
    std::unique_ptr<TZConnection> conn;
};

} // namespace exporttest
