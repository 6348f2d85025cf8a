/*
 * Checks the font and background cues of inventory rows, first from bare values and then from the
 * row ZQuery4 holds. Each table row pairs qty, collected and minimum stock with the expected
 * strike-out, bold and background. Each row is run twice, because a cell drawn as current keeps
 * its font cues but never gets a background. The fixture test then edits qty in the open dataset,
 * so the cues must follow the edit buffer.
 */
#include "InventoryFixture.h"

#include "review/InventoryCues.h"

namespace {

const QColor kRed(255, 0, 0), kYellow(255, 255, 0), kFuchsia(255, 0, 255);

struct CueRow {
    QVariant qty, collected, minStock;
    bool strikeOut, bold;
    std::optional<QColor> background;
};

TEST(InventoryCuesTest, TheCueTableRowByRow)
{
    const QVariant null;
    // The rows expect the following. A qty of 0 or NULL is struck out. Bold means qty and
    // collected differ. A negative qty is fuchsia even when below the minimum (-2 against 3).
    // Otherwise a qty below the minimum is red (0 against 5), and a qty of zero that is not below
    // the minimum is yellow.
    const CueRow rows[] = {
        {0.0, 0.0, 0.0, true, false, kYellow},
        {0.0, 0.0, 5.0, true, false, kRed},
        {5.0, 5.0, 10.0, false, false, kRed},
        {5.0, 5.0, 5.0, false, false, std::nullopt},
        {7.0, 4.0, 3.0, false, true, std::nullopt},
        {-2.0, -2.0, 0.0, false, false, kFuchsia},
        {-2.0, -2.0, 3.0, false, false, kFuchsia},
        {null, null, null, true, false, kYellow},
        // NULL beside a value counts as 0 on each side.
        {null, 3.0, null, true, true, kYellow},
        {4.0, null, 4.0, false, true, std::nullopt},
    };
    int n = 0;
    for (const CueRow& r : rows) {
        // n numbers the table row in any failure message.
        SCOPED_TRACE(n++);
        const InventoryCue other = inventoryCue(r.qty, r.collected, r.minStock, false);
        EXPECT_EQ(other.strikeOut, r.strikeOut);
        EXPECT_EQ(other.bold, r.bold);
        EXPECT_EQ(other.background, r.background);

        const InventoryCue current = inventoryCue(r.qty, r.collected, r.minStock, true);
        EXPECT_EQ(current.strikeOut, r.strikeOut) << "the current cell keeps the font cues";
        EXPECT_EQ(current.bold, r.bold);
        EXPECT_FALSE(current.background.has_value()) << "the current cell keeps its highlight";
    }
}

using InventoryRowCuesTest = InventoryTest;

TEST_F(InventoryRowCuesTest, CuesFollowTheRowBeingDrawnAndTheEditBuffer)
{
    sort.titleClicked(QStringLiteral("qty")); // qty descending: 106 first
    ZQuery4->ReopenKeepingRow();
    ASSERT_EQ(currentKod(), 106);
    // In qty-descending order, row 0 is 106 (qty 12, collected 12, minimum 5), which has no cue
    // and so equals a default cue. Row 4 is 105.
    EXPECT_EQ(inventoryCue(*ZQuery4, 0, false), InventoryCue{});
    EXPECT_EQ(inventoryCue(*ZQuery4, 4, false).background, kFuchsia) << "105: qty -2";

    // A corrected qty turns the row bold as soon as it is in the row, and back.
    ZQuery4->Edit();
    ZQuery4->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("11"));
    // 11 differs from the row's other value of 12, so the row is bold; 12 matches it, so bold goes
    // away.
    EXPECT_TRUE(inventoryCue(*ZQuery4, 0, false).bold);
    ZQuery4->FieldByName(QStringLiteral("qty")).setAsString(QStringLiteral("12"));
    EXPECT_FALSE(inventoryCue(*ZQuery4, 0, false).bold);
    // An empty string leaves qty NULL, which counts as 0.
    ZQuery4->FieldByName(QStringLiteral("qty")).setAsString(QString());
    EXPECT_TRUE(inventoryCue(*ZQuery4, 0, false).strikeOut) << "an emptied qty is NULL, drawn struck through";
}

} // namespace
