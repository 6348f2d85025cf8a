// What the window tells and keeps: the log box after a collection, an export
// and a rebuild over corrections; every exported set archived as written; an
// archive that cannot be written costs the export nothing; "--summary" prints
// the comparison the log box showed.

#include "ProgramCopy.h"
#include "WindowFixture.h"

#include "platform/RegionalSettings.h"
#include "sent/SentArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The fixed clock for every test here: the archive folder name 2025-04-02_143005 and the log's
// 14:30:05 prefix both come from it.
const QDateTime kNow(QDate(2025, 4, 2), QTime(14, 30, 5));

// Reads a whole file. A file that cannot be opened yields the text "<missing>" rather than empty
// bytes, so a comparison with a missing file fails and shows why.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The window with the archive root and the program folder of the test's own,
// its clock at kNow.
class SentLogTest : public CollectingWindowTest {
protected:
    // The base SetUp may skip the test, and then the environment is left untouched. Otherwise the
    // archive root variable is saved for TearDown and pointed at archive_. The Export folder is
    // made beforehand because exportFiles writes into program_/Export.
    void SetUp() override
    {
        CollectingWindowTest::SetUp();
        if (IsSkipped())
            return;
        savedRoot_ = qgetenv(sent::kRootVariable);
        setRoot(archive_.path());
        ASSERT_TRUE(QDir(program_.path()).mkdir(QStringLiteral("Export")));
    }
    // qgetenv gives a null array for an unset variable, so a null savedRoot_ removes the variable
    // again instead of setting it to an empty value.
    void TearDown() override
    {
        CollectingWindowTest::TearDown();
        if (savedRoot_.isNull())
            qunsetenv(sent::kRootVariable);
        else
            qputenv(sent::kRootVariable, savedRoot_);
    }
    // Later calls replace the root, as the tests with a blocked archive do after SetUp.
    static void setRoot(const QString& path) { qputenv(sent::kRootVariable, QFile::encodeName(path)); }

    // The window's Now is replaced by a lambda that returns the given time, so every time stamp
    // the window writes, in the log and in folder names, is that time.
    void openAt(const QDateTime& now)
    {
        open([now](TForm1& f) { f.Now = [now] { return now; }; });
    }
    // "Fájlok létrehozása" into the test's program folder (a collection
    // points FProgramDir back at the executable's).
    void exportFiles()
    {
        // The trailing slash is needed because FProgramDir is used as a prefix.
        form->FProgramDir = program_.path() + QLatin1Char('/');
        form->BitBtn1->click();
    }
    QString exportDir() const { return program_.path() + QStringLiteral("/Export"); }
    // Empty lines are dropped, so a cleared memo gives an empty list.
    QStringList log() const { return form->NaploMemo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // Full paths of the set folders under one month folder, sorted by name, for example
    // archive/2025_03/2025-04-02_143005.
    QStringList setFolders(const char* month) const
    {
        const QDir dir(archive_.path() + QLatin1Char('/') + QLatin1String(month));
        QStringList out;
        for (const QString& n : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            out << dir.filePath(n);
        return out;
    }
    // The expected export log line without its time stamp. The part, such as "2025_03", fills all
    // three file names, and the row counts are read from the three queries at the moment of the
    // call.
    QString exportedLine(const char* part) const
    {
        return QStringLiteral("Fájlok létrehozva: 7300048126_SellOut_%1.csv (%2 sor), 7300048126_Indirect_%1.csv "
                              "(%3 sor), 7300048126_Inventory_%1.csv (%4 sor), mappa: %5")
            .arg(QLatin1String(part))
            .arg(form->ZQuery1->RecordCount())
            .arg(form->ZQuery2->RecordCount())
            .arg(form->ZQuery4->RecordCount())
            .arg(exportDir());
    }

    // Both folders are temporary, so each test starts with an empty archive and an empty program
    // folder.
    QTemporaryDir archive_, program_;
    QByteArray savedRoot_;
};

// Both exports run at the same second.
TEST_F(SentLogTest, ASetExportedTwiceIsArchivedTwiceAsWritten)
{
    openAt(kNow);
    collect(2025, 3);
    exportFiles();
    exportFiles();
    // Exactly one message box across both exports.
    ASSERT_EQ(boxes.size(), 1u) << "the question alone: " << boxes.back().text.toStdString();

    const QStringList folders = setFolders("2025_03");
    // The second set at the same second gets the suffix "_2" rather than overwriting the first
    // set.
    ASSERT_EQ(folders, (QStringList{archive_.path() + QStringLiteral("/2025_03/2025-04-02_143005"),
                                    archive_.path() + QStringLiteral("/2025_03/2025-04-02_143005_2")}));
    const QStringList names = QDir(exportDir()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 3);
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        QStringList kept = QDir(folder).entryList(QDir::Files, QDir::Name);
        // Each set holds the three exported files, sorted by name, followed by manifest.txt.
        EXPECT_EQ(kept, QStringList(names) << QStringLiteral("manifest.txt"));
        // Every archived copy must match the exported file byte for byte.
        for (const QString& n : names)
            EXPECT_EQ(bytesOf(folder + QLatin1Char('/') + n), bytesOf(exportDir() + QLatin1Char('/') + n)) << n.toStdString();
        // One manifest line: role, file name, row count, and the lowercase hex SHA-256 of the
        // exported file's bytes.
        auto fileLine = [&](const char* role, const char* name, int rows) {
            const QString file = QString::fromLatin1(name);
            return QStringLiteral("%1: %2; %3 rows; sha256 %4\n")
                .arg(QLatin1String(role), file)
                .arg(rows)
                .arg(QString::fromLatin1(
                    QCryptographicHash::hash(bytesOf(exportDir() + QLatin1Char('/') + file), QCryptographicHash::Sha256)
                        .toHex()));
        };
        // kNow is turned into a time with a fixed offset equal to its local one, so ISODate prints
        // the offset. In a zone two hours ahead of UTC this gives 2025-04-02T14:30:05+02:00.
        const QString offset = kNow.toOffsetFromUtc(kNow.offsetFromUtc()).toString(Qt::ISODate);
        // The header holds the time, user, month, export folder and corrected-row count, followed
        // by one line per file in the order sell-out, indirect, inventory.
        EXPECT_EQ(QString::fromUtf8(bytesOf(folder + QStringLiteral("/manifest.txt"))),
                  QStringLiteral("Quelmar2023 sent set\ntime: %1\nuser: %2\nmonth: 2025-03\nexport folder: %3\n"
                                 "corrected rows: 0\n")
                          .arg(offset, sent::currentUserName(), exportDir())
                      + fileLine("sell-out", "7300048126_SellOut_2025_03.csv", form->ZQuery1->RecordCount())
                      + fileLine("indirect", "7300048126_Indirect_2025_03.csv", form->ZQuery2->RecordCount())
                      + fileLine("inventory", "7300048126_Inventory_2025_03.csv", form->ZQuery4->RecordCount()));
    }
}

// Root ignores file modes: a place under a regular file cannot be written by
// anyone.
TEST_F(SentLogTest, AnArchiveThatCannotBeWrittenLeavesTheExportAndIsTold)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    // A regular file named blocker. A root under it cannot be created, so the archive fails while
    // the Export folder stays writable.
    QFile blocker(archive_.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setRoot(blocker.fileName() + QStringLiteral("/sent"));
    openAt(kNow);
    collect(2025, 3);
    exportFiles();

    // One box in all, so the archive failure adds no box of its own.
    EXPECT_EQ(boxes.size(), 1u) << "no error box: " << boxes.back().text.toStdString();
    EXPECT_EQ(QDir(exportDir()).entryList(QDir::Files).size(), 3);
    const QStringList lines = log();
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("14:30:05 ") + exportedLine("2025_03"));
    EXPECT_EQ(lines[2], QStringLiteral("14:30:05 Az archívum nem írható (%1/sent/2025_03: a mappa nem hozható létre); "
                                       "a fájlok elkészültek.")
                            .arg(blocker.fileName()));
    // The comparison still comes, from the files in the export folder.
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("14:30:05 A 2025-03 hónap összevetése: "))) << lines[3].toStdString();
}

TEST_F(SentLogTest, TheLogTellsTheCollectionTheExportAndARebuildOverCorrections)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    openAt(kNow);
    collect(2025, 3);
    const int sellOut = form->ZQuery1->RecordCount(), indirect = form->ZQuery2->RecordCount(),
              stock = form->ZQuery4->RecordCount();
    // Two inventory rows are corrected below, so at least three are needed.
    ASSERT_GT(stock, 2);
    const QString collected = QStringLiteral("14:30:05 Adatgyűjtés 2025-03: eladás %1 sor, indirekt eladás %2 sor, "
                                             "készlet %3 sor (újragyűjtve).")
                                  .arg(sellOut)
                                  .arg(indirect)
                                  .arg(stock);
    EXPECT_EQ(log(), QStringList{collected});

    exportFiles();
    // The log prints the folder with native separators. value(0) gives an empty string if no set
    // was archived.
    const QString folder = QDir::toNativeSeparators(setFolders("2025_03").value(0));
    QStringList lines = log();
    ASSERT_GE(lines.size(), 8);
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{collected, QStringLiteral("14:30:05 ") + exportedLine("2025_03"),
                           QStringLiteral("14:30:05 Archiválva: %1 (javított készletsor: 0)").arg(folder),
                           QStringLiteral("14:30:05 A 2025-03 hónap összevetése: a 2025-02 hónapra nincs korábbi "
                                          "elküldött fájlcsomag, nincs mihez hasonlítani.")}));
    // Only the prefixes are checked, since the totals depend on the data.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("14:30:05 Eladás: %1 sor, összesen ").arg(sellOut)));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("14:30:05 Indirekt eladás: %1 sor, összesen ").arg(indirect)));
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("14:30:05 Készlet: %1 sor, összesen ").arg(stock)));

    // Two corrections, then a collection answered No keeps them, a Yes replaces them.
    TestDatabase::shared().exec(QStringLiteral(
        "UPDATE _quelmar_inventory SET qty = coalesce(qty, 0) + 7 WHERE kod IN (SELECT kod FROM _quelmar_inventory "
        "ORDER BY kod LIMIT 2)"));
    // Cleared so that the next check sees only the new collection's lines.
    form->NaploMemo->clear();
    // One minute later, so the new lines carry 14:31:05.
    const QDateTime later = kNow.addSecs(60);
    form->Now = [later] { return later; };
    // With No, the inventory table and its two corrections are kept, and the log says the earlier
    // table remained.
    answerYes = false;
    collect(2025, 3);
    EXPECT_EQ(log(), QStringList{QStringLiteral("14:31:05 Adatgyűjtés 2025-03: eladás %1 sor, indirekt eladás %2 sor, "
                                                "készlet %3 sor (a korábbi készlet tábla maradt).")
                                     .arg(sellOut)
                                     .arg(indirect)
                                     .arg(stock)});
    form->NaploMemo->clear();
    // With Yes, the table is collected again, and a second line counts the 2 overwritten
    // quantities and names the last sent set.
    answerYes = true;
    collect(2025, 3);
    EXPECT_EQ(log(), (QStringList{QString(collected).replace(QStringLiteral("14:30:05"), QStringLiteral("14:31:05")),
                                  QStringLiteral("14:31:05 A készlet tábla újragyűjtése 2 javított mennyiséget írt "
                                                 "felül. Az utoljára elküldött fájlok: %1")
                                      .arg(folder)}));
}

// Two months in turn, a quantity corrected before the second export: the
// comparison names the item, and "--summary" prints what the log box showed.
TEST_F(SentLogTest, TheComparisonNamesACorrectedItemAndTheSummaryPrintsIt)
{
    // February is exported first, so March's comparison has a previous sent set to compare with.
    openAt(kNow);
    collect(2025, 2);
    exportFiles();
    collect(2025, 3);
    form->NaploMemo->clear();
    // S10, the one item February's file has: its quantity typed over, as the
    // clerk would, and saved by the export.
    form->Edit_kereses->setText(QStringLiteral("S10"));
    // With S10 as the search text, the refresh leaves only that inventory row.
    form->Frissit();
    ASSERT_EQ(form->ZQuery4->RecordCount(), 1);
    const QString sku = typeCorrection(QStringLiteral("5"));
    ASSERT_EQ(sku, QStringLiteral("S10"));
    exportFiles();
    // One box for each of the two exports.
    ASSERT_EQ(boxes.size(), 2u) << boxes.back().text.toStdString();

    QStringList comparison;
    for (const QString& line : log().mid(2)) // after the export and the archive lines
        comparison << line.section(QLatin1Char(' '), 1);
    ASSERT_FALSE(comparison.isEmpty());
    EXPECT_TRUE(comparison[0].startsWith(QStringLiteral("A 2025-03 hónap összevetése az előző hónappal (2025-02, ")))
        << comparison[0].toStdString();
    // The change line shows S10's quantity going from February's 1111 to the typed 5.
    EXPECT_TRUE(comparison.filter(QStringLiteral("változás")).join(QString()).contains(QStringLiteral("S10: 1111 -> 5")))
        << comparison.join(QLatin1Char('\n')).toStdString();
    // The archive line counts the one corrected row.
    EXPECT_TRUE(log()[1].endsWith(QStringLiteral("(javított készletsor: 1)"))) << log()[1].toStdString();

    // The test database serves as both the deployment connection and the ERP named in Tavolix.ini.
    const ConnectionSettings db = TestDatabase::shared().settings();
    ProgramCopy program(db, db);
    ASSERT_TRUE(program.ok());
    // The summary run prints the comparison on standard output without time stamps, so it must
    // equal the log lines with their stamps cut off.
    const ProgramResult r = program.run({QStringLiteral("--summary"), QStringLiteral("2025-03")});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_TRUE(r.errLines.isEmpty()) << r;
    EXPECT_EQ(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts), comparison);
}

// The run without a window: the files stay sent, exit 0, and the error
// stream says why there is no archive.
TEST_F(SentLogTest, TheUnattendedExportTellsAnArchiveThatCannotBeWrittenOnItsErrorStream)
{
    // The child starts from the system environment, so the root variable set here reaches it.
    QFile blocker(archive_.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setRoot(blocker.fileName() + QStringLiteral("/sent"));
    const ConnectionSettings db = TestDatabase::shared().settings();
    ProgramCopy program(db, db);
    ASSERT_TRUE(program.ok());
    // The month is collected and then exported in the same run.
    const ProgramResult r = program.run({QStringLiteral("--collect"), QStringLiteral("2025-03"), QStringLiteral("--export"),
                                         QStringLiteral("2025-03")});
    // The archive failure does not change the exit code.
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(QDir(program.exportDir()).entryList(QDir::Files).size(), 3);
    ASSERT_FALSE(r.errLines.isEmpty());
    // The last line of the error stream is the same text the window logs.
    EXPECT_EQ(r.errLines.last(), QStringLiteral("Az archívum nem írható (%1/sent/2025_03: a mappa nem hozható létre); "
                                                "a fájlok elkészültek.")
                                     .arg(blocker.fileName()))
        << r;
}

} // namespace
