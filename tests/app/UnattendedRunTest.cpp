// The monthly run without a window, started as a scheduled task starts it: a
// copy of the executable in a folder of its own, no display, against a real
// server. Its files and working table are compared with what the window's two
// buttons leave for the same month on the report fixture.

#include "ProgramCopy.h"
#include "WindowFixture.h"

#include "db/PgResult.h"
#include "support/OwnServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

namespace {

const QString kLockMessage = QStringLiteral(
    "Quelmar2023: ERebuildFailed: A készlet táblát most egy másik adatgyűjtés vagy program írja; "
    "a tábla változatlan maradt. Próbálja újra később.");

// A file's bytes, as a string gtest prints readably when two differ.
std::string readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<unreadable>");
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The working table without its keys.
QString tableFingerprint(const ConnectionSettings& s)
{
    TZConnection c;
    c.setSettings(s);
    c.Connect();
    const PgResult r = c.execute(QStringLiteral(
        "SELECT count(*), md5(coalesce(string_agg(concat_ws('|', do_id, dopos_id, do_co, sku, ean, qty, uom,"
        " rep_date, _min_keszlet, _qty, _nev, _sor2), E'\\n' ORDER BY sku, _sor2, _nev, qty), ''))"
        " FROM _quelmar_inventory"));
    return r.text(0, 0) + QStringLiteral(" rows, md5 ") + r.text(0, 1);
}

void exec(const ConnectionSettings& s, const QString& sql)
{
    TZConnection c;
    c.setSettings(s);
    c.Connect();
    c.execute(sql);
}

// Another session holding the working table, as a run's rebuild holds it.
class TableLock {
public:
    explicit TableLock(const ConnectionSettings& s)
    {
        c_.setSettings(s);
        c_.Connect();
        c_.execute(QStringLiteral("BEGIN; LOCK TABLE _quelmar_inventory IN EXCLUSIVE MODE"));
    }
    ~TableLock()
    {
        try {
            c_.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The server went away: so did the lock.
        }
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    TZConnection c_;
};

// Until count sessions wait for the working table's lock (false when they
// do not within two minutes).
bool waitForLockWaiters(const ConnectionSettings& s, int count)
{
    TZConnection c;
    c.setSettings(s);
    c.Connect();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000) {
        const PgResult r = c.execute(QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
            " AND wait_event_type = 'Lock' AND query LIKE 'LOCK TABLE _quelmar_inventory%'"));
        if (r.text(0, 0).toInt() >= count)
            return true;
        QThread::msleep(50);
    }
    return false;
}

QStringList exportLines(const Period& month, int sellOut, int indirect, int inventory)
{
    const QString part = month.fileNamePart();
    return {QStringLiteral("Fájlok létrehozása: 7300048126_SellOut_%1.csv: %2 sor").arg(part).arg(sellOut),
            QStringLiteral("Fájlok létrehozása: 7300048126_Indirect_%1.csv: %2 sor").arg(part).arg(indirect),
            QStringLiteral("Fájlok létrehozása: 7300048126_Inventory_%1.csv: %2 sor").arg(part).arg(inventory)};
}

using UnattendedRunTest = CollectingWindowTest;

TEST_F(UnattendedRunTest, WritesTheFilesAndLeavesTheTableOfTheWindowsButtons)
{
    struct Case {
        const char* name;
        Period month;
        bool windowAnswersYes;
        QStringList args;
        bool ownFolder; // --export-dir, relative to the current folder
    };
    const Case cases[] = {
        {"collect and export", {2025, 3}, true, {"--collect", "2025-03", "--export", "2025-03"}, false},
        {"the No of the question keeps the corrected table", {2025, 3}, false,
         {"--collect", "2025-03", "--no-rebuild", "--export", "2025-03"}, false},
        {"export alone, after the window's collection", {2025, 3}, true, {"--export", "2025-03"}, false},
        {"into a folder of its own", {2025, 3}, true, {"--collect", "2025-03", "--export", "2025-03"}, true},
        {"the window's first month", {2023, 1}, true, {"--collect", "2023-01", "--export", "2023-01"}, false},
        {"the window's last month, without sales", {2100, 12}, true,
         {"--collect", "2100-12", "--export", "2100-12"}, false},
    };
    const ConnectionSettings db = TestDatabase::shared().settings();
    open();
    collect(2025, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool collects = c.args.contains(QStringLiteral("--collect"));
        const bool rebuilds = collects && !c.args.contains(QStringLiteral("--no-rebuild"));
        // A clerk's correction: a rebuild drops it, the No keeps it.
        TestDatabase::shared().exec(QStringLiteral(
            "UPDATE _quelmar_inventory SET qty = qty + 7 WHERE sku = (SELECT max(sku) FROM _quelmar_inventory)"));

        answerYes = c.windowAnswersYes;
        boxes.clear();
        collect(c.month.year, c.month.month);
        QTemporaryDir window;
        QDir(window.path()).mkdir(QStringLiteral("Export"));
        form->FProgramDir = window.path() + QLatin1Char('/');
        form->BitBtn1->click();
        ASSERT_EQ(boxes.size(), 1u) << "the question alone: " << boxes.back().text.toStdString();
        const QString windowDir = window.path() + QStringLiteral("/Export");
        const QStringList windowFiles = filesIn(windowDir);
        ASSERT_EQ(windowFiles.size(), 3) << windowFiles.join(QLatin1Char(' ')).toStdString();
        const QString windowTable = tableFingerprint(db);

        QStringList expectedLines;
        if (collects)
            expectedLines << QStringLiteral("\"Sell Out\" előkészítés: %1 sor").arg(form->ZQuery1->RecordCount())
                          << QStringLiteral("\"Indirect report\" előkészítés: %1 sor").arg(form->ZQuery2->RecordCount());
        if (rebuilds) {
            const int stock = form->ZQuery3->RecordCount();
            expectedLines << QStringLiteral("\"Inventory\" előkészítés: %1 sor").arg(stock)
                          << QStringLiteral("\"Inventory\" tábla létrehozása: %1 sor").arg(stock);
            // Something for the program's own rebuild to put right.
            TestDatabase::shared().exec(QStringLiteral(
                "DELETE FROM _quelmar_inventory WHERE kod = (SELECT min(kod) FROM _quelmar_inventory);"
                "UPDATE _quelmar_inventory SET qty = qty + 1000"));
        }
        expectedLines << exportLines(c.month, form->ZQuery1->RecordCount(), form->ZQuery2->RecordCount(),
                                     form->ZQuery4->RecordCount());

        ProgramCopy program(db, db);
        ASSERT_TRUE(program.ok());
        QStringList args = c.args;
        QString filesDir = program.exportDir();
        if (c.ownFolder) {
            QDir(program.dir()).mkdir(QStringLiteral("Monthly"));
            args << QStringLiteral("--export-dir") << QStringLiteral("Monthly");
            filesDir = program.path(QStringLiteral("Monthly"));
        }
        const ProgramResult r = program.run(args);
        EXPECT_EQ(r.exitCode, 0) << r;
        EXPECT_EQ(r.errLines, expectedLines) << r;
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(tableFingerprint(db), windowTable);
        EXPECT_EQ(filesIn(filesDir), windowFiles);
        for (const QString& name : windowFiles)
            EXPECT_EQ(readBytes(filesDir + QLatin1Char('/') + name), readBytes(windowDir + QLatin1Char('/') + name))
                << name.toStdString();
        if (c.ownFolder) {
            EXPECT_TRUE(filesIn(program.exportDir()).isEmpty());
        }
    }
}

TEST(UnattendedArgumentsTest, BadArgumentsEndWithExitCode2AndOneLine)
{
    struct Case {
        QStringList args;
        const char* named; // what the line names
    };
    const Case cases[] = {
        {{"--collect", "2025-13"}, "\"2025-13\""},
        {{"--collect", "x"}, "\"x\""},
        {{"--collect", "2025-3"}, "\"2025-3\""},
        {{"--collect", "2022-12"}, "\"2022-12\""}, // before the window's first year
        {{"--export", "2101-01"}, "\"2101-01\""},  // after its last
        {{"--collect"}, "collect"},
        {{"--frobnicate"}, "frobnicate"},
        {{"2025-03"}, "\"2025-03\""},
        {{"--collect", "2025-03", "--collect", "2025-04"}, "--collect"},
        {{"--no-rebuild", "--export", "2025-03"}, "--no-rebuild"},
        {{"--collect", "2025-03", "--export-dir", "Export"}, "--export-dir"},
        {{"--export", "2025-03", "--export-dir", ""}, "--export-dir"},
        {{"--export-dir", "Export"}, "--collect"},
        {{"--summary", "2025-13"}, "\"2025-13\""},
        {{"--summary", "2025-03", "--summary", "2025-04"}, "--summary"},
    };
    ProgramCopy program({}, {});
    ASSERT_TRUE(program.ok());
    const QStringList untouched = program.contents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProgramResult r = program.run(c.args);
        EXPECT_EQ(r.exitCode, 2) << r;
        ASSERT_EQ(r.errLines.size(), 1) << r;
        EXPECT_TRUE(r.errLines[0].startsWith(QStringLiteral("Quelmar2023: "))) << r;
        EXPECT_TRUE(r.errLines[0].contains(QString::fromUtf8(c.named))) << r;
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(program.contents(), untouched);
}

TEST(UnattendedArgumentsTest, HelpAndVersionGoToStandardOutput)
{
    ProgramCopy program({}, {});
    ASSERT_TRUE(program.ok());
    const ProgramResult help = program.run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help;
    EXPECT_TRUE(help.errLines.isEmpty()) << help;
    for (const char* option : {"--collect <ÉÉÉÉ-HH>", "--no-rebuild", "--export <ÉÉÉÉ-HH>", "--export-dir <mappa>"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(option))) << option << "\n" << help.out.toStdString();

    const ProgramResult version = program.run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quelmar2023 \\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch())
        << version.out.toStdString();
}

// A task set up in the wrong folder: the deployment file is not beside the
// executable.
TEST(UnattendedArgumentsTest, WithoutTheDeploymentFileTheRunEndsWithExit1NamingIt)
{
    ProgramCopy program({}, {});
    ASSERT_TRUE(program.ok());
    ASSERT_TRUE(QFile::remove(program.path(QStringLiteral("Quelmar2023.ini"))));
    const ProgramResult r = program.run({QStringLiteral("--export"), QStringLiteral("2025-03")});
    EXPECT_EQ(r.exitCode, 1) << r;
    ASSERT_EQ(r.errLines.size(), 1) << r;
    EXPECT_TRUE(r.errLines[0].startsWith(QStringLiteral("Quelmar2023: EDeploymentError: "))) << r;
    EXPECT_TRUE(r.errLines[0].endsWith(program.path(QStringLiteral("Quelmar2023.ini")) + QLatin1Char('.'))) << r;
}

// The report fixture on the shared test server, and programs pointed at it.
class UnattendedDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        TestDatabase::shared().exec(readAll(QStringLiteral(QUELMAR_SOURCE_DIR "/tests/collect/report_fixture.sql")));
    }
    const ConnectionSettings db = TestServer::available() ? TestDatabase::shared().settings() : ConnectionSettings{};
};

// The scheduled run and the window's run, or two scheduled runs, at once.
TEST_F(UnattendedDbTest, RunsStartedWhileTheTableIsHeldWaitAndNeverDoubleARow)
{
    ProgramCopy first(db, db), second(db, db);
    ASSERT_TRUE(first.ok() && second.ok());
    ASSERT_EQ(first.run({QStringLiteral("--collect"), QStringLiteral("2025-03")}).exitCode, 0);
    const QString once = tableFingerprint(db);
    TestDatabase::shared().exec(QStringLiteral("DELETE FROM _quelmar_inventory"));

    const QStringList args = {QStringLiteral("--collect"), QStringLiteral("2025-03"), QStringLiteral("--export"),
                              QStringLiteral("2025-03")};
    std::unique_ptr<QProcess> a, b;
    {
        TableLock lock(db);
        a = first.start(args);
        b = second.start(args);
        ASSERT_TRUE(waitForLockWaiters(db, 2));
    }
    const ProgramResult ra = ProgramCopy::finish(*a);
    const ProgramResult rb = ProgramCopy::finish(*b);
    EXPECT_EQ(ra.exitCode, 0) << ra;
    EXPECT_EQ(rb.exitCode, 0) << rb;
    EXPECT_EQ(tableFingerprint(db), once);
    const QStringList names = filesIn(first.exportDir());
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(filesIn(second.exportDir()), names);
    for (const QString& name : names)
        EXPECT_EQ(readBytes(first.exportDir() + QLatin1Char('/') + name),
                  readBytes(second.exportDir() + QLatin1Char('/') + name))
            << name.toStdString();
}

TEST_F(UnattendedDbTest, ARunGivesUpOnATableHeldLongerThanTheWindowWaits)
{
    ProgramCopy program(db, db);
    ASSERT_TRUE(program.ok());
    ASSERT_EQ(program.run({QStringLiteral("--collect"), QStringLiteral("2025-03")}).exitCode, 0);
    const QString before = tableFingerprint(db);
    const QStringList contents = program.contents();
    ProgramResult r;
    {
        TableLock lock(db);
        r = program.run({QStringLiteral("--collect"), QStringLiteral("2025-03"), QStringLiteral("--export"),
                         QStringLiteral("2025-03")});
    }
    EXPECT_EQ(r.exitCode, 1) << r;
    ASSERT_FALSE(r.errLines.isEmpty());
    EXPECT_EQ(r.errLines.last(), kLockMessage);
    EXPECT_EQ(tableFingerprint(db), before);
    EXPECT_EQ(program.contents(), contents) << "no file written";
}

TEST_F(UnattendedDbTest, AnExportIntoAMissingFolderEndsWithExit1AndNoFile)
{
    struct Case {
        const char* name;
        QStringList args;
        bool collects; // the table is then the collected one, as the window leaves it
    };
    const Case cases[] = {
        {"the Export folder beside the program", {"--export", "2025-03"}, false},
        {"a folder named on the command line", {"--export", "2025-03", "--export-dir", "Monthly"}, false},
        {"after a collection", {"--collect", "2025-03", "--export", "2025-03"}, true},
    };
    ProgramCopy program(db, db);
    ASSERT_TRUE(program.ok());
    ASSERT_EQ(program.run({QStringLiteral("--collect"), QStringLiteral("2025-03")}).exitCode, 0);
    const QString collected = tableFingerprint(db);
    ASSERT_TRUE(QDir(program.exportDir()).removeRecursively());
    const QStringList contents = program.contents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase::shared().exec(QStringLiteral("UPDATE _quelmar_inventory SET qty = qty + 1"));
        const QString before = tableFingerprint(db);
        const ProgramResult r = program.run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r;
        ASSERT_FALSE(r.errLines.isEmpty());
        EXPECT_TRUE(r.errLines.last().startsWith(QStringLiteral("Quelmar2023: EInOutError: "))) << r;
        EXPECT_EQ(program.contents(), contents) << "no file, no folder";
        EXPECT_EQ(tableFingerprint(db), c.collects ? collected : before);
    }
}

// The ERP server of a clerk's office goes down for the night: before the run
// starts, or while the run waits for the table.
TEST(UnattendedServerTest, AStoppedServerEndsTheRunWithExit1AndLeavesTheTable)
{
    OwnServer server;
    ASSERT_TRUE(server.ok());
    const ConnectionSettings s = server.settings();
    for (const char* file : {"/tests/sql/erp_schema.sql", "/sql/quelmar_extension_tables.sql",
                             "/tests/collect/report_fixture.sql"})
        exec(s, readAll(QStringLiteral(QUELMAR_SOURCE_DIR) + QString::fromLatin1(file)));
    ProgramCopy program(s, s);
    ASSERT_TRUE(program.ok());
    ASSERT_EQ(program.run({QStringLiteral("--collect"), QStringLiteral("2025-03")}).exitCode, 0);
    const QString collected = tableFingerprint(s);
    const QStringList contents = program.contents();
    const QStringList args = {QStringLiteral("--collect"), QStringLiteral("2025-03"), QStringLiteral("--export"),
                              QStringLiteral("2025-03")};
    {
        SCOPED_TRACE("stopped before the run");
        ASSERT_TRUE(server.stop());
        const ProgramResult r = program.run(args);
        EXPECT_EQ(r.exitCode, 1) << r;
        ASSERT_EQ(r.errLines.size(), 1) << r;
        EXPECT_TRUE(r.errLines[0].startsWith(QStringLiteral("Quelmar2023: EZSQLException: "))) << r;
        ASSERT_TRUE(server.start());
        EXPECT_EQ(tableFingerprint(s), collected);
        EXPECT_EQ(program.contents(), contents);
    }
    {
        SCOPED_TRACE("stopped while the run waits for the table");
        std::unique_ptr<QProcess> p;
        {
            TableLock lock(s);
            p = program.start(args);
            ASSERT_TRUE(waitForLockWaiters(s, 1));
            ASSERT_TRUE(server.stop());
        }
        const ProgramResult r = ProgramCopy::finish(*p);
        EXPECT_EQ(r.exitCode, 1) << r;
        ASSERT_FALSE(r.errLines.isEmpty());
        EXPECT_EQ(r.errLines.last(),
                  QStringLiteral("Quelmar2023: ERebuildFailed: Megszakadt az adatbázis-kapcsolat a készlet tábla "
                                 "feltöltése közben; a tábla változatlan maradt."));
        ASSERT_TRUE(server.start());
        EXPECT_EQ(tableFingerprint(s), collected);
        EXPECT_EQ(program.contents(), contents);
    }
}

} // namespace
