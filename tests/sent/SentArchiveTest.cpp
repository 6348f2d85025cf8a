// The archive of sent sets: a folder per set with the files as sent and a
// manifest, written whole or not at all, and read back newest first.

#include "SentFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace senttest {
namespace {

// Both sets in the archive test belong to this month: its folder is "2025_03", the manifest writes
// it as "2025-03", and the file names end in "_2025_03.csv".
const Period kMarch{2025, 3};
// The send time is two hours east of UTC (7200 s). The folder name "2025-04-02_143005" comes from
// its wall-clock time, and the manifest writes it with "+02:00".
const QDateTime kSent(QDate(2025, 4, 2), QTime(14, 30, 5), QTimeZone(7200));

// A file that cannot be opened reads as the marker text rather than as empty, so it never matches
// expected bytes.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every March set has one sell-out row, no indirect rows and the given stock. Two calls differ
// only in the inventory bytes, so files[2] tells which set was read back.
SentSet march(const Rows& stock)
{
    return makeSet(kMarch, kSent, sellOutFile({{"A", "1"}}), indirectFile({}), inventoryFile(stock));
}

TEST(SentArchiveTest, EachSetGetsAFolderOfItsOwnWithTheFilesAndAManifest)
{
    QTemporaryDir root;
    const SentSet first = march({{"A", "5"}});
    const SentSet second = march({{"A", "6"}});
    // Both sets carry the same time to the second, so their folder names would clash without a
    // suffix.
    const QString a = sent::archiveSet(root.path(), first);
    const QString b = sent::archiveSet(root.path(), second); // the same second

    // The month folder is the period with an underscore, under the root.
    const QString monthDir = root.path() + QStringLiteral("/2025_03");
    // The second set gets "_2" appended to its folder name instead of overwriting the first.
    EXPECT_EQ(QDir(monthDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("2025-04-02_143005"), QStringLiteral("2025-04-02_143005_2")}));
    // The returned folder may use native separators, so it is compared after conversion.
    EXPECT_EQ(QDir::fromNativeSeparators(a), monthDir + QStringLiteral("/2025-04-02_143005"));
    EXPECT_EQ(QDir::fromNativeSeparators(b), monthDir + QStringLiteral("/2025-04-02_143005_2"));
    // Every file of each set is written byte for byte under its own name in its own folder.
    for (const auto& [folder, set] : {std::pair{a, first}, std::pair{b, second}})
        for (const SentFile& f : set.files)
            EXPECT_EQ(bytesOf(folder + QDir::separator() + f.name), f.bytes) << f.name.toStdString();

    // The manifest records each file's SHA-256 as lowercase hex.
    auto sha = [](const QByteArray& bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    // The manifest's row counts are the SentFile rows, header excluded. The time is ISO 8601 with
    // its offset, and the month is written with a hyphen.
    EXPECT_EQ(bytesOf(b + QStringLiteral("/manifest.txt")),
              "Quelmar2023 sent set\n"
              "time: 2025-04-02T14:30:05+02:00\n"
              "user: kati\n"
              "month: 2025-03\n"
              "export folder: C:\\Quelmar2023\\Export\n"
              "corrected rows: 1\n"
              "sell-out: 7300048126_SellOut_2025_03.csv; 1 rows; sha256 " + sha(second.files[0].bytes) + "\n"
              "indirect: 7300048126_Indirect_2025_03.csv; 0 rows; sha256 " + sha(second.files[1].bytes) + "\n"
              "inventory: 7300048126_Inventory_2025_03.csv; 1 rows; sha256 " + sha(second.files[2].bytes) + "\n");

    // Read back: the newest set, whole.
    const std::optional<SentSet> last = sent::lastSentSet(root.path(), kMarch);
    // Stops the test before the empty optional would be dereferenced.
    ASSERT_TRUE(last.has_value());
    // The inventory of the second set (stock 6) comes back, so of two same-second folders the one
    // suffixed "_2" counts as newest.
    EXPECT_EQ(last->files[2].bytes, second.files[2].bytes);
    // The time parsed from the manifest equals the one that was archived.
    EXPECT_EQ(last->time, kSent);
    EXPECT_EQ(last->correctedRows, 1);
    // Across the whole root, the latest folder is the "_2" one.
    EXPECT_EQ(QDir::fromNativeSeparators(sent::lastArchiveFolder(root.path())), QDir::fromNativeSeparators(b));
    // A month with no folder yields an empty optional.
    EXPECT_FALSE(sent::lastSentSet(root.path(), Period{2025, 2}).has_value());
}

TEST(SentArchiveTest, AFolderCutShortOrUnreadableIsPassedOver)
{
    struct Case {
        const char* name;
        // Receives the folder path that archiveSet returned for the newer set.
        std::function<void(const QString& newest)> spoil;
    };
    const Case cases[] = {
        {"no manifest", [](const QString& f) { QFile::remove(f + QStringLiteral("/manifest.txt")); }},
        {"a file missing", [](const QString& f) { QFile::remove(f + QStringLiteral("/7300048126_Inventory_2025_03.csv")); }},
        {"not a manifest", [](const QString& f) {
             // Overwrites the manifest with a single unrelated line.
             QFile m(f + QStringLiteral("/manifest.txt"));
             ASSERT_TRUE(m.open(QIODevice::WriteOnly));
             m.write("something else\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh root, so a spoiled folder from an earlier case cannot affect the
        // next one.
        QTemporaryDir root;
        const SentSet older = march({{"A", "5"}});
        sent::archiveSet(root.path(), older);
        SentSet newer = march({{"A", "6"}});
        // One minute later gives the folder "2025-04-02_143105", which sorts after the older one
        // and would be read first.
        newer.time = kSent.addSecs(60);
        // Spoils the newer folder right after it is written.
        c.spoil(sent::archiveSet(root.path(), newer));
        const std::optional<SentSet> last = sent::lastSentSet(root.path(), kMarch);
        ASSERT_TRUE(last.has_value());
        // The older set's inventory (stock 5) is read back: the spoiled newer folder is skipped
        // rather than reported.
        EXPECT_EQ(last->files[2].bytes, older.files[2].bytes);
    }
}

// Root ignores file modes, so a place under a regular file is what cannot be
// written for every user.
TEST(SentArchiveTest, ARootThatCannotBeWrittenRaisesAndLeavesNothing)
{
    QTemporaryDir dir;
    QFile blocker(dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path goes through a regular file, so no folder can be created along it.
    const QString root = blocker.fileName() + QStringLiteral("/sent");
    try {
        sent::archiveSet(root, march({{"A", "5"}}));
        FAIL() << "no error";
    } catch (const ESentArchiveError& e) {
        // The error names the month folder that could not be made (native root, separator,
        // "2025_03"), followed by a fixed message text.
        EXPECT_EQ(e.message(), QDir::toNativeSeparators(root) + QDir::separator()
                                   + QStringLiteral("2025_03: a mappa nem hozható létre"));
    }
    // Nothing besides the blocker exists afterwards.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("blocker")});

    // A file that cannot be written after the first ones were: the set's
    // folder goes again, so no half set is left to be read back.
    QTemporaryDir other;
    // Renaming only the third file lets the sell-out and indirect files be written before the
    // write fails.
    SentSet set = march({{"A", "5"}});
    set.files[2].name = QString(300, u'x'); // longer than a file name may be
    EXPECT_THROW(sent::archiveSet(other.path(), set), ESentArchiveError);
    // The month folder holds nothing afterwards; entryList on a folder that does not exist would
    // also be empty.
    EXPECT_EQ(QDir(other.path() + QStringLiteral("/2025_03")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{});
}

TEST(SentArchiveTest, TheRootIsTheEnvironmentsOrUnderTheLocalApplicationData)
{
    // Both variables are saved so the process environment can be put back for later tests.
    const QByteArray saved = qgetenv(sent::kRootVariable);
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    QTemporaryDir data;
    // Points the local application data at a temporary folder, so the derived root is predictable.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qunsetenv(sent::kRootVariable);
    // With the root variable unset, the root is a fixed subfolder path under the data home.
    EXPECT_EQ(sent::archiveRoot(), data.path() + QStringLiteral("/Quelmar2023/sent"));
    qputenv(sent::kRootVariable, QFile::encodeName(data.path() + QStringLiteral("/elsewhere")));
    // When the variable is set, its value is used as the root unchanged.
    EXPECT_EQ(sent::archiveRoot(), data.path() + QStringLiteral("/elsewhere"));
    qputenv(sent::kRootVariable, saved);
    qputenv("XDG_DATA_HOME", savedData);
    // qputenv with a null value would leave the variable set but empty, so a variable that was
    // absent before is removed again.
    if (saved.isNull())
        qunsetenv(sent::kRootVariable);
    if (savedData.isNull())
        qunsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace senttest
