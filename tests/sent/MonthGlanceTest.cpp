// The month at a glance: a set against the last one of the month before, from
// the files alone.

#include "SentFixtures.h"

#include "platform/RegionalSettings.h"
#include "sent/MonthGlance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace senttest {
namespace {

// Each month's set is sent early in the following month.
const Period kMarch{2025, 3};
const Period kApril{2025, 4};
const QDateTime kSentMarch(QDate(2025, 4, 2), QTime(14, 30, 5));
const QDateTime kSentApril(QDate(2025, 5, 2), QTime(9, 0, 0));

// The heading names the month compared, the month before it, and when the earlier set was sent, to
// the minute: 14:30:05 shows as 14:30.
const char* const kHeading = "A 2025-04 hónap összevetése az előző hónappal (2025-03, elküldve 2025-04-02 14:30).";

TEST(MonthGlanceTest, NamesWhatChangedSinceTheMonthBefore)
{
    // A comma for decimals, so quantities in the expected lines are written as 12,5.
    platform::ScopedRegionalSettings hungarian(u',', u':');
    // Only the stock rows and the current sales change from case to case; the indirect files are
    // empty.
    struct Case {
        const char* name;
        Rows stockBefore, stockNow, soldNow;
        // Index 0 is the heading and 1 to 3 are the counts, so the flags start at index 4.
        QStringList flags; // the lines after the three counts
    };
    // Flagged: a new quantity more than three times the old one, or under a third of it (100 ->
    // 30), when the gap is 10 or more; 0 -> 12,5 counts too. A change of sign (-6 -> 6) is
    // flagged. Not flagged: 3 -> 12 (gap 9), 10 -> 30 (exactly three times), and an empty
    // quantity. Every negative current quantity is listed even if unchanged, and an item sold
    // twice without a stock row is named once.
    const Case cases[] = {
        {"nothing worth a look", {{"A", "5"}}, {{"A", "6"}}, {{"A", "1"}}, {"Nincs figyelmet kérő eltérés."}},
        {"a new item", {{"A", "5"}}, {{"A", "5"}, {"B", "1"}}, {}, {"Új tétel a készletfájlban (1): B"}},
        {"a gone item", {{"A", "5"}, {"B", "1"}}, {{"A", "5"}}, {}, {"Eltűnt tétel a készletfájlból (1): B"}},
        {"more than three times, by 10 units at least", {{"A", "5"}, {"B", "100"}, {"C", "0"}},
         {{"A", "50"}, {"B", "30"}, {"C", "12,5"}}, {},
         {"Háromszorosnál nagyobb (legalább 10 egységnyi) változás (3): A: 5 -> 50, B: 100 -> 30, C: 0 -> 12,5"}},
        // 3 -> 12 is four times but 9 units; 10 -> 30 is three times exactly;
        // an empty quantity compares with nothing.
        {"too small or not more than three times", {{"A", "3"}, {"B", "10"}, {"C", ""}},
         {{"A", "12"}, {"B", "30"}, {"C", "500"}}, {}, {"Nincs figyelmet kérő eltérés."}},
        {"a change of sign", {{"A", "-6"}}, {{"A", "6"}}, {}, {"Háromszorosnál nagyobb (legalább 10 egységnyi) változás (1): A: -6 -> 6"}},
        {"negative quantities", {{"A", "-1"}, {"B", "2"}}, {{"A", "-1"}, {"B", "-2,5"}}, {},
         {"Negatív mennyiség (2): A: -1, B: -2,5"}},
        {"sold without a stock row", {{"A", "5"}}, {{"A", "5"}}, {{"A", "1"}, {"Q-1", "2"}, {"Q-1", "1"}},
         {"Eladva, de nincs készletsora (1): Q-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The earlier set has no sales, so only its stock feeds the flags.
        const SentSet before = makeSet(kMarch, kSentMarch, sellOutFile({}), indirectFile({}), inventoryFile(c.stockBefore));
        const SentSet now = makeSet(kApril, kSentApril, sellOutFile(c.soldNow), indirectFile({}), inventoryFile(c.stockNow));
        // kMarch tells the function which month the earlier set stands for.
        const QStringList lines = sent::monthAtAGlance(now, before, kMarch);
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0], QString::fromUtf8(kHeading));
        EXPECT_EQ(lines.mid(4), c.flags);
    }
}

TEST(MonthGlanceTest, CountsAndTotalsStandBesideTheMonthBefore)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    // March sales total 2,5 + 1 = 3,5 over 2 rows.
    const SentSet before = makeSet(kMarch, kSentMarch, sellOutFile({{"A", "2,5"}, {"A", "1"}}), indirectFile({{"A", "1"}}),
                                   inventoryFile({{"A", "5"}}));
    // Written under English settings: read the same.
    const SentSet now = makeSet(kApril, kSentApril, sellOutFile({{"A", "4.5"}}), indirectFile({}),
                                inventoryFile({{"A", "7"}}));
    // Each count line gives rows and total, then the same for the month before. April's 4.5, read
    // with a dot, is written back as 4,5 under the current settings.
    EXPECT_EQ(sent::monthAtAGlance(now, before, kMarch),
              (QStringList{QString::fromUtf8(kHeading),
                           QStringLiteral("Eladás: 1 sor, összesen 4,5 (előző hónap: 2 sor, összesen 3,5)"),
                           QStringLiteral("Indirekt eladás: 0 sor, összesen 0 (előző hónap: 1 sor, összesen 1)"),
                           QStringLiteral("Készlet: 1 sor, összesen 7 (előző hónap: 1 sor, összesen 5)"),
                           QStringLiteral("Nincs figyelmet kérő eltérés.")}));
}

TEST(MonthGlanceTest, WithoutAnEarlierSetItSaysSoAndTellsWhatNeedsNone)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    const SentSet now = makeSet(kApril, kSentApril, sellOutFile({{"Q-1", "1"}}), indirectFile({}),
                                inventoryFile({{"A", "-3"}}));
    // Without an earlier set, the heading says there is nothing to compare, and the count lines
    // have no month-before part. Only the checks that need no earlier set remain, the negative
    // quantity and the sale with no stock row, so the no-difference line does not appear.
    EXPECT_EQ(sent::monthAtAGlance(now, std::nullopt, kMarch),
              (QStringList{QStringLiteral("A 2025-04 hónap összevetése: a 2025-03 hónapra nincs korábbi elküldött "
                                          "fájlcsomag, nincs mihez hasonlítani."),
                           QStringLiteral("Eladás: 1 sor, összesen 1"), QStringLiteral("Indirekt eladás: 0 sor, összesen 0"),
                           QStringLiteral("Készlet: 1 sor, összesen -3"), QStringLiteral("Negatív mennyiség (1): A: -3"),
                           QStringLiteral("Eladva, de nincs készletsora (1): Q-1")}));
}

TEST(MonthGlanceTest, LongListsNameTheFirstItemsAndCountTheRest)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    std::vector<QByteArray> skus;
    Rows stock;
    // Thirteen new items, N10 to N22.
    for (int i = 0; i < 13; ++i)
        skus.push_back(QByteArray("N") + QByteArray::number(10 + i));
    for (const QByteArray& s : skus)
        stock.emplace_back(s.constData(), "1");
    const SentSet before = makeSet(kMarch, kSentMarch, sellOutFile({}), indirectFile({}), inventoryFile({}));
    const SentSet now = makeSet(kApril, kSentApril, sellOutFile({}), indirectFile({}), inventoryFile(stock));
    // Ten items are named and the rest counted: 13 - 10 = 3.
    EXPECT_EQ(sent::monthAtAGlance(now, before, kMarch).mid(4),
              QStringList{QStringLiteral("Új tétel a készletfájlban (13): N10, N11, N12, N13, N14, N15, N16, N17, "
                                         "N18, N19, és még 3")});
}

TEST(MonthGlanceTest, FromTheArchiveTheLastSetOfEachMonthCounts)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    QTemporaryDir root;
    // March sent twice: the second set, with B, is the one compared.
    sent::archiveSet(root.path(), makeSet(kMarch, kSentMarch, sellOutFile({}), indirectFile({}), inventoryFile({{"A", "5"}})));
    sent::archiveSet(root.path(), makeSet(kMarch, kSentMarch, sellOutFile({}), indirectFile({}),
                                          inventoryFile({{"A", "5"}, {"B", "1"}})));
    sent::archiveSet(root.path(), makeSet(kApril, kSentApril, sellOutFile({}), indirectFile({}), inventoryFile({{"A", "5"}})));
    // Given only the folder, the function finds the month before in the archive itself. Against
    // the March set with B, the April set shows B as gone.
    EXPECT_EQ(sent::monthAtAGlance(root.path(), kApril).mid(4),
              QStringList{QStringLiteral("Eltűnt tétel a készletfájlból (1): B")});
    // February was never archived, so comparing March has nothing to compare with.
    EXPECT_EQ(sent::monthAtAGlance(root.path(), kMarch).first(),
              QStringLiteral("A 2025-03 hónap összevetése: a 2025-02 hónapra nincs korábbi elküldött fájlcsomag, "
                             "nincs mihez hasonlítani."));
    // May has no set at all: a single line names the archive folder.
    EXPECT_EQ(sent::monthAtAGlance(root.path(), Period{2025, 5}),
              QStringList{QStringLiteral("A 2025-05 hónapra nincs elküldött fájlcsomag az archívumban (%1).").arg(root.path())});
}

} // namespace
} // namespace senttest
