// The inventory list's refresh (Frissit): the dataset's ReopenKeepingRow on
// ZQuery4, whose statement is rewritten with the filter and order before
// every open.

#include "InventoryFixture.h"

#include "db/Errors.h"

#include <functional>

namespace {

using InventoryRefreshTest = InventoryTest;

TEST_F(InventoryRefreshTest, FromClosedItOpensOnTheFirstRow)
{
    // A closed dataset has no row to keep, so the list opens on record 1. The default order is sku
    // descending, which puts 103, whose sku is NULL, first and leaves out 104.
    ZQuery4->ReopenKeepingRow();
    ASSERT_TRUE(ZQuery4->Active());
    EXPECT_EQ(ZQuery4->RecNo(), 1);
    EXPECT_EQ(listedKods(), (std::vector<qint64>{103, 105, 102, 101, 106})) << "sku descending";
}

TEST_F(InventoryRefreshTest, TheCurrentRowStaysCurrentUnderANewOrder)
{
    ZQuery4->ReopenKeepingRow();
    // Locate makes 101 current, so the reopen has a row to hold on to.
    ASSERT_TRUE(ZQuery4->Locate(QStringLiteral("kod"), 101));
    sort.titleClicked(QStringLiteral("qty")); // qty, still descending
    ZQuery4->ReopenKeepingRow();
    // qty descending is 12, 7, 5, 0, -2, which puts 101 third.
    EXPECT_EQ(listedKods(), (std::vector<qint64>{106, 102, 101, 103, 105}));
    EXPECT_EQ(currentKod(), 101);
    EXPECT_EQ(ZQuery4->RecNo(), 3);
}

TEST_F(InventoryRefreshTest, ARowFilteredAwayLeavesTheFirstRowCurrent)
{
    ZQuery4->ReopenKeepingRow();
    ASSERT_TRUE(ZQuery4->Locate(QStringLiteral("kod"), 106));
    // "qm" keeps 101 and 102 by sku. Clicking the sku title while sku is already the field flips
    // it to ascending. 106 is filtered away, so record 1 becomes current.
    filter = QStringLiteral("qm");
    sort.titleClicked(QStringLiteral("sku")); // typed filter and title click: both apply
    ZQuery4->ReopenKeepingRow();
    EXPECT_EQ(listedKods(), (std::vector<qint64>{101, 102})) << "sku ascending, filtered";
    EXPECT_EQ(ZQuery4->RecNo(), 1);

    // A filter that matches nothing still leaves the dataset open, just empty.
    filter = QStringLiteral("nincs ilyen");
    ZQuery4->ReopenKeepingRow();
    EXPECT_TRUE(ZQuery4->Active());
    EXPECT_TRUE(ZQuery4->IsEmpty());

    // With the filter cleared, five rows come back. The empty list had no current row, so record 1
    // is current.
    filter.clear();
    ZQuery4->ReopenKeepingRow();
    EXPECT_EQ(ZQuery4->RecordCount(), 5);
    EXPECT_EQ(ZQuery4->RecNo(), 1);
}

TEST_F(InventoryRefreshTest, APendingCorrectionIsStoredFirst)
{
    ZQuery4->ReopenKeepingRow();
    ASSERT_TRUE(ZQuery4->Locate(QStringLiteral("kod"), 101));
    // The edit is left pending; the refresh below has to post it before reopening.
    ZQuery4->Edit();
    ZQuery4->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("42"));
    ZQuery4->ReopenKeepingRow();
    EXPECT_EQ(ZQuery4->State(), dsBrowse);
    // storedQty reads through the connection, so 42 there shows the value reached the table and is
    // not only in the buffer.
    EXPECT_DOUBLE_EQ(storedQty(101), 42.0);
    EXPECT_EQ(currentKod(), 101);
    EXPECT_DOUBLE_EQ(ZQuery4->FieldByName(QStringLiteral("qty")).AsFloat(), 42.0);
}

TEST_F(InventoryRefreshTest, ARefusedCorrectionKeepsTheListOpenWithTheRowInEdit)
{
    // The constraint is one the value set below breaks, so the server refuses the post.
    conn->execute(QStringLiteral("ALTER TABLE _quelmar_inventory ADD CONSTRAINT qty_floor CHECK (qty > -1000000)"));
    ZQuery4->ReopenKeepingRow();
    ASSERT_TRUE(ZQuery4->Locate(QStringLiteral("kod"), 101));
    ZQuery4->Edit();
    ZQuery4->FieldByName(QStringLiteral("qty")).setValue(-2000000.0);
    // A new filter is set before the failing refresh. Since the refresh stops at the post, the
    // list must still hold the old five rows.
    filter = QStringLiteral("ab");

    EXPECT_THROW(ZQuery4->ReopenKeepingRow(), EZSQLException);
    ASSERT_TRUE(ZQuery4->Active());
    EXPECT_EQ(ZQuery4->State(), dsEdit);
    EXPECT_EQ(currentKod(), 101);
    EXPECT_DOUBLE_EQ(ZQuery4->FieldByName(QStringLiteral("qty")).AsFloat(), -2000000.0);
    EXPECT_EQ(ZQuery4->RecordCount(), 5) << "not reopened with the new filter";
    // 101 still holds its original 5 in the table.
    EXPECT_DOUBLE_EQ(storedQty(101), 5.0);

    // Cancel drops the edit, so the next refresh applies "ab". Only 101 passes, through the AB-1
    // in _sor2; 105 holds AB only further in.
    ZQuery4->Cancel();
    ZQuery4->ReopenKeepingRow();
    EXPECT_EQ(listedKods(), (std::vector<qint64>{101}));
}

// One way to make the open fail, and the step that undoes it.
struct FailedOpen {
    const char* why;
    std::function<void()> breakIt, mendIt;
};

TEST_F(InventoryRefreshTest, AFailedOpenLeavesTheListClosed)
{
    // The first case renames the table away so the statement names a relation that no longer
    // exists. The second sets a sort field outside the field list. Each mend restores a state that
    // opens again.
    const FailedOpen cases[] = {
        {"the working table is gone",
         [this] { conn->execute(QStringLiteral("ALTER TABLE _quelmar_inventory RENAME TO _qi_away")); },
         [this] { conn->execute(QStringLiteral("ALTER TABLE _qi_away RENAME TO _quelmar_inventory")); }},
        {"a sort field outside the field list",
         [this] { sort.FSortField = QStringLiteral("qty DESC, (SELECT 1)"); },
         [this] { sort.FSortField = QStringLiteral("sku"); }},
    };
    for (const FailedOpen& c : cases) {
        SCOPED_TRACE(c.why);
        ZQuery4->ReopenKeepingRow();
        ASSERT_TRUE(ZQuery4->Locate(QStringLiteral("kod"), 101));
        c.breakIt();
        // Both failures must surface as EDatabaseError and leave the dataset closed and empty.
        EXPECT_THROW(ZQuery4->ReopenKeepingRow(), EDatabaseError);
        EXPECT_FALSE(ZQuery4->Active());
        EXPECT_EQ(ZQuery4->RecordCount(), 0);
        c.mendIt();
        ZQuery4->ReopenKeepingRow();
        // A failed open forgets 101, so after the repair the list starts again on record 1.
        EXPECT_EQ(ZQuery4->RecNo(), 1) << "closed remembers no row";
    }
}

} // namespace
