#include "review/SortState.h"

#include <gtest/gtest.h>

namespace {

struct Step {
    const char* click;          // nullptr: the window is shown
    QString field;              // FSortField afterwards
    TSortMarker marker;         // FSortMarker afterwards
    TSortMarker skuTitle, qtyTitle;
};

TEST(InventorySortTest, TitleClicksToggleTheDirectionAndMoveTheMarker)
{
    const Step steps[] = {
        {"sku", QStringLiteral("sku"), smNone, smNone, smNone},   // before the show: no direction yet
        {"sku", QStringLiteral("sku"), smDown, smDown, smNone},   // smNone toggles to smDown
        {nullptr, QStringLiteral("sku"), smDown, smDown, smNone}, // shown: sku, descending
        {"sku", QStringLiteral("sku"), smUp, smUp, smNone},
        {"qty", QStringLiteral("qty"), smUp, smNone, smUp},       // the direction carries over
        {"qty", QStringLiteral("qty"), smDown, smNone, smDown},
        {"qty", QStringLiteral("qty"), smUp, smNone, smUp},
        {"QTY", QStringLiteral("QTY"), smUp, smNone, smNone},     // case-sensitive: another field
        {"sku", QStringLiteral("sku"), smUp, smUp, smNone},
    };
    InventorySort s;
    EXPECT_TRUE(s.FSortField.isEmpty());
    EXPECT_EQ(s.FSortMarker, smNone);
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(n++);
        if (step.click)
            s.titleClicked(QString::fromLatin1(step.click));
        else
            s.windowShown();
        EXPECT_EQ(s.FSortField, step.field);
        EXPECT_EQ(s.FSortMarker, step.marker);
        EXPECT_EQ(s.markerFor(QStringLiteral("sku")), step.skuTitle);
        EXPECT_EQ(s.markerFor(QStringLiteral("qty")), step.qtyTitle);
    }
}

} // namespace
