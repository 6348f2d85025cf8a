/*
 * Tests the statement that the BeforeOpen rewrite builds for ZQuery4. It checks which rows the
 * typed filter admits, that the filter reaches the server only as one bound parameter, that the
 * order line (index 12 of 13) follows the sort state, and that an unknown sort field stops the
 * open with the statement untouched. Each case sets the fixture's filter or sort fields, then
 * closes and opens the dataset so the rewrite runs with them.
 */
#include "InventoryFixture.h"

#include "db/Errors.h"

#include <algorithm>

namespace {

using InventoryStatementTest = InventoryTest;

struct FilterCase {
    const char* why;
    QString filter;
    std::vector<qint64> listed; // kods, ascending
};

TEST_F(InventoryStatementTest, FilterIsACaseInsensitivePrefixMatchOnThreeColumns)
{
    // 104 is missing from every case here: its sku, _nev and _sor2 are all NULL.
    const std::vector<qint64> everyNamedRow{101, 102, 103, 105, 106};
    // The cases expect a case-insensitive prefix match over sku, _nev and _sor2. % and _ act as
    // LIKE wildcards, a quote matches itself, and leading spaces are kept.
    const FilterCase cases[] = {
        {"empty filter: every row but the one whose three columns are NULL", QStringLiteral(""), everyNamedRow},
        {"a null text is an empty filter", QString(), everyNamedRow},
        {"a lone wildcard still skips the all-NULL row", QStringLiteral("%"), everyNamedRow},
        {"sku, other letter case", QStringLiteral("qm-2"), {102}},
        {"_nev, mixed letter case", QStringLiteral("AlPhA"), {101}},
        {"_nev, accented letters", QStringLiteral("ábel"), {103}},
        {"_sor2; 105 holds AB only further in", QStringLiteral("ab"), {101}},
        {"_sor2 alone", QStringLiteral("zz"), {105}},
        {"% matches any run", QStringLiteral("q%2"), {102}},
        {"_ matches one character", QStringLiteral("qm_1"), {101}},
        {"a leading % reaches inside", QStringLiteral("%ab"), {101, 105}},
        {"a quote is itself", QStringLiteral("o'b"), {106}},
        {"the middle of a name is not a prefix", QStringLiteral("gadget"), {}},
        {"the text is not trimmed", QStringLiteral(" qm"), {}},
        {"nothing reaches the SQL text", QStringLiteral("'; DROP TABLE _quelmar_inventory; --"), {}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.why);
        filter = c.filter;
        // Closing first makes each case a fresh open, so BeforeOpen rewrites the statement with
        // that case's filter.
        ZQuery4->Close();
        ZQuery4->Open();
        std::vector<qint64> kods = listedKods();
        // The list comes in sort order, but the cases give kods ascending.
        std::sort(kods.begin(), kods.end());
        EXPECT_EQ(kods, c.listed);
    }
}

TEST_F(InventoryStatementTest, TheFilterTravelsAsOneBoundValue)
{
    filter = QStringLiteral("x' OR 1=1 --");
    ZQuery4->Open();
    // The filter text must not appear in the SQL. It must be the value of the single parameter,
    // unchanged, and as a prefix it matches no row.
    EXPECT_FALSE(ZQuery4->SQL().join(QLatin1Char('\n')).contains(filter));
    ASSERT_EQ(ZQuery4->Params().count(), 1);
    EXPECT_EQ(ZQuery4->Params().at(0).Value().toString(), filter);
    EXPECT_TRUE(listedKods().empty());
}

struct OrderCase {
    QString field;
    TSortMarker marker;
    QString line12;
    std::vector<qint64> listed; // in list order
};

TEST_F(InventoryStatementTest, OrderLineFollowsTheSortStateAndTheServerApplies)
{
    // qty: 101:5 102:7 103:0 105:-2 106:12; sku NULL in 103.
    const OrderCase cases[] = {
        {QString(), smNone, QStringLiteral(" order by sku"), {106, 101, 102, 105, 103}},
        {QString(), smDown, QStringLiteral(" order by sku"), {106, 101, 102, 105, 103}},
        {QStringLiteral("sku"), smDown, QStringLiteral("  order by sku DESC"), {103, 105, 102, 101, 106}},
        {QStringLiteral("sku"), smUp, QStringLiteral("  order by sku ASC"), {106, 101, 102, 105, 103}},
        {QStringLiteral("qty"), smDown, QStringLiteral("  order by qty DESC"), {106, 102, 101, 103, 105}},
        {QStringLiteral("qty"), smUp, QStringLiteral("  order by qty ASC"), {105, 103, 101, 102, 106}},
        {QStringLiteral("qty"), smNone, QStringLiteral("  order by qty ASC"), {105, 103, 101, 102, 106}},
        {QStringLiteral("_qty"), smDown, QStringLiteral("  order by _qty DESC"), {106, 101, 102, 103, 105}},
    };
    // A copy taken before any case runs, so each rewritten statement can be compared with it line
    // by line.
    const QStringList stored = ZQuery4->SQL();
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.line12.toStdString());
        sort.FSortField = c.field;
        sort.FSortMarker = c.marker;
        ZQuery4->Close();
        ZQuery4->Open();
        const QStringList& sql = ZQuery4->SQL();
        ASSERT_EQ(sql.size(), 13);
        EXPECT_EQ(sql[12], c.line12);
        // Only index 5 (the WHERE) and index 12 (the order) may differ from the stored statement.
        EXPECT_TRUE(sql[5].startsWith(QStringLiteral("   WHERE "))) << sql[5].toStdString();
        for (int i = 0; i < 13; ++i) {
            if (i != 5 && i != 12) {
                EXPECT_EQ(sql[i], stored[i]) << "line " << i;
            }
        }
        EXPECT_EQ(listedKods(), c.listed);
    }
}

TEST_F(InventoryStatementTest, ASortFieldOutsideTheFieldListStopsTheOpen)
{
    const QString rejected[] = {
        QStringLiteral("qty; DROP TABLE _quelmar_inventory"),
        QStringLiteral("nincs_ilyen"),
        QStringLiteral("random()"),
    };
    for (const QString& field : rejected) {
        SCOPED_TRACE(field.toStdString());
        const QStringList before = ZQuery4->SQL();
        sort.FSortField = field;
        // The bad field stops the open before the statement is rewritten, and the dataset stays
        // closed.
        EXPECT_THROW(ZQuery4->Open(), EDatabaseError);
        EXPECT_FALSE(ZQuery4->Active());
        EXPECT_EQ(ZQuery4->SQL(), before) << "nothing rewritten";
    }
    // All six rows are still in the table, including 104, which the list never shows.
    EXPECT_EQ(conn->execute(QStringLiteral("SELECT count(*) FROM _quelmar_inventory")).text(0, 0), QStringLiteral("6"));
}

} // namespace
