#pragma once
// The inventory list as the main window holds it (ZQuery4 with its 13-line
// statement and the rewrite before every open), over a small known working
// table in the test program's database.

#include "collect/ReportQueries.h"
#include "db/Connection.h"
#include "db/ZDataset.h"
#include "review/InventoryStatement.h"
#include "review/SortState.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

class InventoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        conn = TestDatabase::shared().windowConnection();
        // Rows are named by kod; the fixed keys stay clear of the identity's
        // own numbers.
        conn->execute(QStringLiteral(
            "SET client_min_messages = warning;"
            "ALTER TABLE _quelmar_inventory DROP CONSTRAINT IF EXISTS qty_floor;"
            "TRUNCATE _quelmar_inventory;"
            "INSERT INTO _quelmar_inventory (kod, sku, qty, uom, _min_keszlet, _qty, _nev, _sor2) VALUES"
            " (101, 'QM-100', 5, 'pcs', 10, 5, 'Alpha widget', 'AB-1'),"
            " (102, 'QM-200', 7, 'pcs', 3, 4, 'beta gadget', NULL),"
            " (103, NULL, 0, 'kg', 0, 0, 'Ábel ceruza', NULL),"
            " (104, NULL, 9, 'kg', 1, 9, NULL, NULL),"
            " (105, 'X-AB', -2, 'box', 0, -2, 'xab', 'zzAB'),"
            " (106, 'OB-7', 12, 'box', 5, 12, 'O''Brien kft', NULL)"));
        ZQuery4 = std::make_unique<TZQuery>();
        ZQuery4->setObjectName(QStringLiteral("ZQuery4"));
        ZQuery4->setConnection(conn.get());
        inventory::setUpList(*ZQuery4);
        ZQuery4->BeforeOpen = [this](TDataSet& q) {
            rewriteInventoryStatement(q, filter, sort.FSortField, sort.FSortMarker);
        };
        sort.windowShown();
    }

    // kod of every listed row, in list order.
    std::vector<qint64> listedKods() const
    {
        std::vector<qint64> kods;
        const int kod = ZQuery4->FieldByName(QStringLiteral("kod")).Index();
        for (int r = 0; r < ZQuery4->RecordCount(); ++r)
            kods.push_back(ZQuery4->valueAt(r, kod).toLongLong());
        return kods;
    }
    qint64 currentKod() const { return ZQuery4->FieldByName(QStringLiteral("kod")).AsInteger(); }
    double storedQty(qint64 kod) const
    {
        return conn->execute(QStringLiteral("SELECT qty FROM _quelmar_inventory WHERE kod = $1"), {kod})
            .text(0, 0)
            .toDouble();
    }

    std::unique_ptr<TZConnection> conn;
    std::unique_ptr<TZQuery> ZQuery4;
    QString filter;       // what Edit_kereses holds
    InventorySort sort;   // FSortField / FSortMarker
};
