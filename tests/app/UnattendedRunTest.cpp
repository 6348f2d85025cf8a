// The monthly run without a window, started as a scheduled task starts it: a
// copy of the executable in a folder of its own, no display, against a real
// server. Its files and working table are compared with what the window's two
// buttons leave for the same month on the report fixture.

#include "ProgramCopy.h"
#include "WindowFixture.h"

#include "db/PgResult.h"
#include "export/ReportSet.h"
#include "support/OwnServer.h"
#include "support/SilentListener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <csignal>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// This is the whole stderr line of a run that gave up waiting for the working table: the program's
// prefix, the exception's class and its message. It is compared as a whole.
const QString kLockMessage = QStringLiteral(
    "Quelmar2023: ERebuildFailed: A készlet táblát most egy másik adatgyűjtés vagy program írja; "
    "a tábla változatlan maradt. Próbálja újra később.");

// A file's bytes, as a string gtest prints readably when two differ.
std::string readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields a fixed placeholder text instead of throwing, so the
    // comparison still prints something.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<unreadable>");
}

QStringList filesIn(const QString& dir)
{
    // Only files are listed, hidden ones included and folders excluded, sorted by name so two
    // listings compare element by element.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The working table without its keys.
QString tableFingerprint(const ConnectionSettings& s)
{
    // The fingerprint opens its own connection. string_agg with its own ORDER BY makes the md5
    // independent of physical row order. coalesce turns an empty table into the md5 of '', so an
    // empty table reads "0 rows, md5 " followed by that hash.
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
    // Each call opens a fresh connection, so statements here share no session or transaction with
    // the program under test.
    TZConnection c;
    c.setSettings(s);
    c.Connect();
    c.execute(sql);
}

// Another session holding the working table, as a run's rebuild holds it.
class TableLock {
public:
    // BEGIN and LOCK run in one call and the transaction stays open for the object's lifetime.
    // PostgreSQL's EXCLUSIVE mode blocks writers and other LOCK TABLE requests of that mode, but
    // still lets tableFingerprint's plain SELECT through.
    explicit TableLock(const ConnectionSettings& s)
    {
        c_.setSettings(s);
        c_.Connect();
        c_.execute(QStringLiteral("BEGIN; LOCK TABLE _quelmar_inventory IN EXCLUSIVE MODE"));
    }
    // Rolling back ends the transaction and releases the lock. Any exception is swallowed because
    // a destructor must not throw.
    ~TableLock()
    {
        try {
            c_.execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The server went away: so did the lock.
        }
    }
    // Copying is deleted so that exactly one object owns the session that holds the lock.
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    TZConnection c_;
};

// Until count sessions wait for the working table's lock (false when they
// do not within two minutes).
bool waitForLockWaiters(const ConnectionSettings& s, int count)
{
    // This polls pg_stat_activity every 50 ms for up to 120000 ms. It counts sessions of this
    // database that are waiting on a lock and whose statement begins with the working table's LOCK
    // TABLE, so unrelated waits do not count. It returns true once at least count are waiting.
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
    // The three lines are the export's progress lines in the program's order (sell-out, indirect,
    // inventory), each with the month's part of the file name and its row count.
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
        // When ownFolder is set, --export-dir Monthly is appended and the files are looked for in
        // the copy's Monthly folder.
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
    // The window collects March once before any case, so the "export alone" case finds a table to
    // export.
    const ConnectionSettings db = TestDatabase::shared().settings();
    open();
    collect(2025, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A rebuild happens only with --collect and without --no-rebuild. For example, "--collect
        // 2025-03 --no-rebuild --export 2025-03" collects but does not rebuild.
        const bool collects = c.args.contains(QStringLiteral("--collect"));
        const bool rebuilds = collects && !c.args.contains(QStringLiteral("--no-rebuild"));
        // A clerk's correction: a rebuild drops it, the No keeps it.
        TestDatabase::shared().exec(QStringLiteral(
            "UPDATE _quelmar_inventory SET qty = qty + 7 WHERE sku = (SELECT max(sku) FROM _quelmar_inventory)"));

        // The window's question gets Yes or No according to the case, and the window's table then
        // becomes the program's target.
        answerYes = c.windowAnswersYes;
        boxes.clear();
        // The window collects and then exports through BitBtn1 into a temporary folder.
        // FProgramDir is set to that folder, with a trailing slash, so its Export subfolder
        // receives the window's files.
        collect(c.month.year, c.month.month);
        QTemporaryDir window;
        QDir(window.path()).mkdir(QStringLiteral("Export"));
        form->FProgramDir = window.path() + QLatin1Char('/');
        form->BitBtn1->click();
        // Exactly one box, the collection's question, is expected. boxes.back() is evaluated only
        // if the count is wrong.
        ASSERT_EQ(boxes.size(), 1u) << "the question alone: " << boxes.back().text.toStdString();
        const QString windowDir = window.path() + QStringLiteral("/Export");
        const QStringList windowFiles = filesIn(windowDir);
        ASSERT_EQ(windowFiles.size(), 3) << windowFiles.join(QLatin1Char(' ')).toStdString();
        // This is the table as the window's buttons left it. The program's run must end with the
        // same fingerprint.
        const QString windowTable = tableFingerprint(db);

        QStringList expectedLines;
        // The expected progress lines take their counts from the window's own queries: ZQuery1 for
        // sell-out and ZQuery2 for indirect.
        if (collects)
            expectedLines << QStringLiteral("\"Sell Out\" előkészítés: %1 sor").arg(form->ZQuery1->RecordCount())
                          << QStringLiteral("\"Indirect report\" előkészítés: %1 sor").arg(form->ZQuery2->RecordCount());
        // Only a rebuild adds the two inventory lines, both with the same stock count.
        if (rebuilds) {
            const int stock = form->ZQuery3->RecordCount();
            expectedLines << QStringLiteral("\"Inventory\" előkészítés: %1 sor").arg(stock)
                          << QStringLiteral("\"Inventory\" tábla létrehozása: %1 sor").arg(stock);
            // Something for the program's own rebuild to put right.
            TestDatabase::shared().exec(QStringLiteral(
                "DELETE FROM _quelmar_inventory WHERE kod = (SELECT min(kod) FROM _quelmar_inventory);"
                "UPDATE _quelmar_inventory SET qty = qty + 1000"));
        }
        // The export lines are always expected. The inventory count comes from ZQuery4, the
        // window's listing of the working table.
        expectedLines << exportLines(c.month, form->ZQuery1->RecordCount(), form->ZQuery2->RecordCount(),
                                     form->ZQuery4->RecordCount());

        // One settings value serves both the deployment file and the ERP file of the copy, so
        // collection and export use the same database.
        ProgramCopy program(db, db);
        ASSERT_TRUE(program.ok());
        QStringList args = c.args;
        QString filesDir = program.exportDir();
        // The relative name is expected to resolve inside the copy's folder, where filesDir is
        // pointed.
        if (c.ownFolder) {
            QDir(program.dir()).mkdir(QStringLiteral("Monthly"));
            args << QStringLiteral("--export-dir") << QStringLiteral("Monthly");
            filesDir = program.path(QStringLiteral("Monthly"));
        }
        const ProgramResult r = program.run(args);
        EXPECT_EQ(r.exitCode, 0) << r;
        // The whole stderr must equal the expected progress lines, and stdout must stay empty.
        EXPECT_EQ(r.errLines, expectedLines) << r;
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(tableFingerprint(db), windowTable);
        // The run must produce the same file names with the same bytes as the window's export.
        EXPECT_EQ(filesIn(filesDir), windowFiles);
        for (const QString& name : windowFiles)
            EXPECT_EQ(readBytes(filesDir + QLatin1Char('/') + name), readBytes(windowDir + QLatin1Char('/') + name))
                << name.toStdString();
        // With --export-dir given, the copy's default Export folder must receive nothing.
        if (c.ownFolder) {
            EXPECT_TRUE(filesIn(program.exportDir()).isEmpty());
        }
    }
}

// Every rejected command line exits with 2 and writes one stderr line. The line starts with the
// program's prefix, names the offending piece and ends pointing to --help. The cases cover invalid
// months, years outside the window's range, missing values, unknown options, repeated options and
// options that need another option alongside.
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
    // The copy gets empty settings. These runs must stop at the arguments, before any file or
    // server is used.
    ProgramCopy program({}, {});
    ASSERT_TRUE(program.ok());
    // This snapshot of the copy's folder, compared after all cases, shows that no rejected run
    // created or changed anything.
    const QStringList untouched = program.contents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProgramResult r = program.run(c.args);
        EXPECT_EQ(r.exitCode, 2) << r;
        ASSERT_EQ(r.errLines.size(), 1) << r;
        EXPECT_TRUE(r.errLines[0].startsWith(QStringLiteral("Quelmar2023: "))) << r;
        EXPECT_TRUE(r.errLines[0].contains(QString::fromUtf8(c.named))) << r;
        EXPECT_TRUE(r.errLines[0].endsWith(QStringLiteral(". A kapcsolók leírása: Quelmar2023 --help"))) << r;
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(program.contents(), untouched);
}

TEST(UnattendedArgumentsTest, HelpAndVersionGoToStandardOutput)
{
    ProgramCopy program({}, {});
    ASSERT_TRUE(program.ok());
    // Help goes to stdout with exit code 0 and nothing on stderr, and lists each option with its
    // placeholder.
    const ProgramResult help = program.run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help;
    EXPECT_TRUE(help.errLines.isEmpty()) << help;
    for (const char* option : {"--collect <ÉÉÉÉ-HH>", "--no-rebuild", "--export <ÉÉÉÉ-HH>", "--export-dir <mappa>"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(option))) << option << "\n" << help.out.toStdString();
    // Hungarian like the rest, Qt's English headings and texts included.
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Használat: Quelmar2023 [kapcsolók]\n"))) << help.out.toStdString();
    // None of Qt's English parser texts may remain, so Qt's own texts must be translated as well.
    for (const char* english : {"Usage", "Options", "Displays"})
        EXPECT_FALSE(help.out.contains(QLatin1String(english))) << english << "\n" << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("kézi javítások elvesznek"))) << "--collect warns of the rebuild";

    const ProgramResult version = program.run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version;
    // The regex is anchored at both ends. The output must be exactly the program's name, a space,
    // three dot-separated numbers and one newline.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quelmar2023 \\d+\\.\\d+\\.\\d+\\n$")).match(version.out).hasMatch())
        << version.out.toStdString();
}

// A task set up in the wrong folder: the deployment file is not beside the
// executable.
TEST(UnattendedArgumentsTest, WithoutTheDeploymentFileTheRunEndsWithExit1NamingIt)
{
    ProgramCopy program({}, {});
    ASSERT_TRUE(program.ok());
    // Removing the deployment file is the only change to the copy.
    ASSERT_TRUE(QFile::remove(program.path(QStringLiteral("Quelmar2023.ini"))));
    const ProgramResult r = program.run({QStringLiteral("--export"), QStringLiteral("2025-03")});
    EXPECT_EQ(r.exitCode, 1) << r;
    ASSERT_EQ(r.errLines.size(), 1) << r;
    EXPECT_TRUE(r.errLines[0].startsWith(QStringLiteral("Quelmar2023: EDeploymentError: "))) << r;
    // The line ends with the full path of the missing file and a period.
    EXPECT_TRUE(r.errLines[0].endsWith(program.path(QStringLiteral("Quelmar2023.ini")) + QLatin1Char('.'))) << r;
}

// Settings that keep the run from connecting: the line says where to fix
// them (the file, section and key of a refused login; the server and limit
// of one that does not answer; a limit that is no whole number).
TEST(UnattendedSettingsTest, ASettingThatKeepsTheRunFromConnectingIsNamedWithItsPlace)
{
    REQUIRE_TEST_SERVER();
    // The silent listener's port serves the case of a server that does not answer within
    // ConnectTimeout=2.
    SilentListener silent;
    ASSERT_GT(silent.port(), 0);
    const ConnectionSettings db = TestDatabase::shared().settings();
    // Wrong differs from the working settings only in its password.
    ConnectionSettings wrong = db;
    wrong.password = QStringLiteral("not-the-password");
    struct Case {
        const char* name;
        ConnectionSettings deployment, erp;
        QString deploymentExtra; // lines added to [Connection]
        bool erpHasPassword;
        QStringList args;
        QString lineStart;
        QString lineEnd;
    };
    // The three login cases share this prefix naming host, port and user. Each differs in the end
    // naming where the password comes from.
    const QString refused = QStringLiteral("Quelmar2023: EZSQLException: Az adatbázis-szerver (gép: %1, port: %2) "
                                           "nem fogadta el a(z) „%3” felhasználó bejelentkezését: ")
                                .arg(db.hostName)
                                .arg(db.port)
                                .arg(db.user);
    const QString collect[] = {QStringLiteral("--collect"), QStringLiteral("2025-03")};
    const QString exportArgs[] = {QStringLiteral("--export"), QStringLiteral("2025-03")};
    // Export reads the deployment file's connection and collection the ERP file's, so the args
    // pick which file's password is tested. Where the ERP file has no password, the deployment
    // file's [Settings] DefaultPassword is used, and rewrite replaces it with the wrong one. The
    // {ini} and {erp} markers are replaced with the copy's paths below.
    const Case cases[] = {
        {"the deployment file's password", wrong, db, QString(), true, {exportArgs[0], exportArgs[1]}, refused,
         QStringLiteral("A felhasználó nevét a(z) {ini} fájl [Connection] szakaszának User kulcsa adja. A jelszót "
                        "a(z) {ini} fájl [Connection] szakaszának Password kulcsa adja. Ott javítsa.")},
        {"the ERP file's password", db, wrong, QString(), true, {collect[0], collect[1]}, refused,
         QStringLiteral("A felhasználó nevét a(z) {erp} fájl [DataBase] szakaszának User kulcsa adja. A jelszót "
                        "a(z) {erp} fájl [DataBase] szakaszának Password kulcsa adja. Ott javítsa.")},
        {"the default password, the ERP file having none", db, wrong, QString(), false, {collect[0], collect[1]},
         refused,
         QStringLiteral("A felhasználó nevét a(z) {erp} fájl [DataBase] szakaszának User kulcsa adja. A jelszót "
                        "a(z) {ini} fájl [Settings] szakaszának DefaultPassword kulcsa adja. Ott javítsa.")},
        {"a server that does not answer", db, db,
         QStringLiteral("Host=127.0.0.1\nPort=%1\nConnectTimeout=2\n").arg(silent.port()), true,
         {exportArgs[0], exportArgs[1]},
         QStringLiteral("Quelmar2023: EZSQLException: Az adatbázis-szerver (gép: 127.0.0.1, port: %1) 2 "
                        "másodpercen belül nem válaszolt a kapcsolódásra. ")
             .arg(silent.port()),
         QStringLiteral("Ellenőrizze, hogy a szerver fut-e, és hogy a gép neve és a port helyes-e; a várakozás "
                        "határa a ConnectTimeout beállítás.")},
        {"a QueryTimeout that is no number", db, db, QStringLiteral("QueryTimeout=abc\n"), true,
         {exportArgs[0], exportArgs[1]},
         QStringLiteral("Quelmar2023: EDeploymentError: "),
         QStringLiteral("A(z) {ini} fájl [Connection] szakaszában a QueryTimeout kulcs értéke („abc”) nem "
                        "nemnegatív egész szám (másodperc; 0: nincs korlát).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramCopy program(c.deployment, c.erp);
        ASSERT_TRUE(program.ok());
        const QString deploymentFile = program.path(QStringLiteral("Quelmar2023.ini"));
        const QString erpFile = program.path(QStringLiteral("Tavolix.ini"));
        // Later lines of a key do not count: the extra lines go first.
        const auto rewrite = [](const QString& path, const std::function<QString(QString)>& change) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QString text = change(QString::fromUtf8(f.readAll()));
            f.close();
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text.toUtf8());
        };
        // The extra lines go right after the "[Connection]\n" header, ahead of the copy's own
        // keys. DefaultPassword is set to the wrong password in every case, but it matters only
        // where the ERP file lacks a Password.
        rewrite(deploymentFile, [&](QString t) {
            return t.replace(QStringLiteral("[Connection]\n"), QStringLiteral("[Connection]\n") + c.deploymentExtra)
                .replace(QStringLiteral("DefaultPassword=") + db.password,
                         QStringLiteral("DefaultPassword=") + wrong.password);
        });
        if (!c.erpHasPassword)
            rewrite(erpFile, [](QString t) {
                return t.remove(QRegularExpression(QStringLiteral("Password=[^\r]*\r\n")));
            });

        const ProgramResult r = program.run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r;
        ASSERT_FALSE(r.errLines.isEmpty()) << r;
        // The failure is the last stderr line, since lines before it may report progress.
        const QString line = r.errLines.constLast();
        EXPECT_TRUE(line.startsWith(c.lineStart)) << r;
        QString end = c.lineEnd;
        // The markers become the copy's actual file paths, which the message names in full.
        end.replace(QStringLiteral("{ini}"), deploymentFile).replace(QStringLiteral("{erp}"), erpFile);
        EXPECT_TRUE(line.endsWith(end)) << r << "\nexpected the end: " << end.toStdString();
    }
}

// The report fixture on the shared test server, and programs pointed at it.
class UnattendedDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_SERVER();
        // Before each test the report fixture is loaded into the shared database, so every test
        // starts from the same data.
        TestDatabase::shared().exec(readAll(QStringLiteral(QUELMAR_SOURCE_DIR "/tests/collect/report_fixture.sql")));
    }
    // This member is initialised when the fixture is built, before SetUp. Without a test server it
    // is a default ConnectionSettings and the shared database is not touched.
    const ConnectionSettings db = TestServer::available() ? TestDatabase::shared().settings() : ConnectionSettings{};
};

// The scheduled run and the window's run, or two scheduled runs, at once.
TEST_F(UnattendedDbTest, RunsStartedWhileTheTableIsHeldWaitAndNeverDoubleARow)
{
    ProgramCopy first(db, db), second(db, db);
    ASSERT_TRUE(first.ok() && second.ok());
    // One unhindered collection records the fingerprint a single rebuild gives. The table is then
    // emptied, so only the concurrent runs can refill it.
    ASSERT_EQ(first.run({QStringLiteral("--collect"), QStringLiteral("2025-03")}).exitCode, 0);
    const QString once = tableFingerprint(db);
    TestDatabase::shared().exec(QStringLiteral("DELETE FROM _quelmar_inventory"));

    const QStringList args = {QStringLiteral("--collect"), QStringLiteral("2025-03"), QStringLiteral("--export"),
                              QStringLiteral("2025-03")};
    std::unique_ptr<QProcess> a, b;
    {
        // Both processes start while the lock is held and queue at their LOCK TABLE.
        // waitForLockWaiters confirms both are waiting before the lock is released at this scope's
        // end.
        TableLock lock(db);
        a = first.start(args);
        b = second.start(args);
        ASSERT_TRUE(waitForLockWaiters(db, 2));
    }
    const ProgramResult ra = ProgramCopy::finish(*a);
    const ProgramResult rb = ProgramCopy::finish(*b);
    EXPECT_EQ(ra.exitCode, 0) << ra;
    EXPECT_EQ(rb.exitCode, 0) << rb;
    // Matching one rebuild's fingerprint means the later run replaced the table's rows rather than
    // adding to them.
    EXPECT_EQ(tableFingerprint(db), once);
    const QStringList names = filesIn(first.exportDir());
    EXPECT_EQ(names.size(), 3);
    EXPECT_EQ(filesIn(second.exportDir()), names);
    // Both copies must write the same three files with identical bytes.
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
    // r is declared outside the block, so the lock is released before the checks run.
    ProgramResult r;
    {
        TableLock lock(db);
        // The lock is held for the whole run, so only the program's own wait limit can end it.
        r = program.run({QStringLiteral("--collect"), QStringLiteral("2025-03"), QStringLiteral("--export"),
                         QStringLiteral("2025-03")});
    }
    EXPECT_EQ(r.exitCode, 1) << r;
    ASSERT_FALSE(r.errLines.isEmpty());
    EXPECT_EQ(r.errLines.last(), kLockMessage);
    EXPECT_EQ(tableFingerprint(db), before);
    // Giving up leaves both the table and the copy's folder exactly as they were.
    EXPECT_EQ(program.contents(), contents) << "no file written";
}

// A folder that cannot take the files is named with what is wrong with it,
// before anything is collected: the working table stays as it was.
TEST_F(UnattendedDbTest, ABadExportFolderIsNamedBeforeTheTableIsRebuilt)
{
    struct Case {
        const char* name;
        QStringList args;
        // The folder is resolved against the copy's folder. arrange prepares it and returns false
        // when the system will not allow that.
        QString folder; // relative to the program's folder
        std::function<bool(const QString& path)> arrange;
        QString problem;
    };
    // Every refusal line ends with this tail, which says the working table and the files are
    // unchanged.
    const QString tail = QStringLiteral(" Az adatgyűjtés nem kezdődött el: a készlet tábla és a fájlok változatlanok.");
    // The cases cover a removed default Export folder, an uncreated Monthly folder, a file named
    // notes in place of a folder, and a folder made immutable.
    const Case cases[] = {
        {"the Export folder beside the program missing", {"--export", "2025-03"}, QStringLiteral("Export"),
         [](const QString& p) { return QDir(p).removeRecursively(); },
         QStringLiteral("nem létezik (a program nem hozza létre). Hozza létre a mappát, vagy adjon meg egy létezőt.")},
        {"a folder named on the command line missing",
         {"--collect", "2025-03", "--export", "2025-03", "--export-dir", "Monthly"}, QStringLiteral("Monthly"),
         [](const QString&) { return true; },
         QStringLiteral("nem létezik (a program nem hozza létre). Hozza létre a mappát, vagy adjon meg egy létezőt.")},
        {"a file named on the command line", {"--collect", "2025-03", "--export", "2025-03", "--export-dir", "notes"},
         QStringLiteral("notes"),
         [](const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly);
         },
         QStringLiteral("nem mappa, hanem fájl. Adjon meg egy mappát.")},
        // Root ignores a read-only mode; the immutable flag stops it too.
        {"a read-only folder", {"--collect", "2025-03", "--export", "2025-03", "--export-dir", "ReadOnly"},
         QStringLiteral("ReadOnly"),
         [](const QString& p) {
             QProcess chattr;
             chattr.start(QStringLiteral("chattr"), {QStringLiteral("+i"), p});
             return QDir().mkdir(p) && chattr.waitForFinished() && chattr.exitStatus() == QProcess::NormalExit
                 && chattr.exitCode() == 0;
         },
         QStringLiteral("nem írható (File access denied). Adjon a mappára írási jogot annak a felhasználónak, aki a "
                        "programot futtatja, vagy adjon meg egy másik mappát.")},
    };
    ProgramCopy program(db, db);
    ASSERT_TRUE(program.ok());
    // One collection gives the table a state the refused runs must leave untouched.
    ASSERT_EQ(program.run({QStringLiteral("--collect"), QStringLiteral("2025-03")}).exitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = program.path(c.folder);
        if (!c.arrange(path)) {
            std::cout << "[   NOTE   ] not possible here: " << c.name << std::endl;
            continue;
        }
        // The guard clears the immutable flag when each iteration ends, early ASSERT returns
        // included, so the temporary folder can be removed. For paths without the flag, its result
        // is ignored.
        const auto writable = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
        });
        // A correction that a rebuild would drop.
        TestDatabase::shared().exec(QStringLiteral("UPDATE _quelmar_inventory SET qty = qty + 1"));
        const QString before = tableFingerprint(db);
        const QStringList contents = program.contents();
        const ProgramResult r = program.run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r;
        ASSERT_EQ(r.errLines.size(), 1) << r;
        // The line is built as prefix, class, folder path, the case's problem and the shared tail,
        // and must match in full.
        EXPECT_EQ(r.errLines[0],
                  QStringLiteral("Quelmar2023: EExportFolderError: A fájlok mappája, %1, %2").arg(path, c.problem) + tail)
            << r;
        EXPECT_EQ(program.contents(), contents) << "no file, no folder";
        EXPECT_EQ(tableFingerprint(db), before);
    }
}

// After a collection for one month, an export of another: the inventory file
// would carry the table's month. Nothing is written, and the line says what
// to run.
TEST_F(UnattendedDbTest, AnExportOfAMonthTheTableDoesNotHoldWritesNothing)
{
    // Per its own text, the line states the month the table holds, the month asked for, and the
    // two command lines to run instead.
    const QString line = QStringLiteral(
        "Quelmar2023: EInventoryMonthError: A készlet tábla a 2025-03 hónap készletét tartalmazza, nem a 2025-02 "
        "hónapét, ezért a program egyik fájlt sem hozta létre. A 2025-02 hónap fájljai: --collect 2025-02 --export "
        "2025-02 (ez a készlet táblát a hónapra újraépíti, a tábla javításai elvesznek); a tábla hónapjáé: --export "
        "2025-03.");
    struct Case {
        const char* name;
        QStringList args;
        QStringList linesBefore; // the collection's lines
    };
    // The first case exports alone. The second collects February's sales without rebuilding, which
    // prints two one-row lines, while the table still holds March.
    const Case cases[] = {
        {"export alone", {"--export", "2025-02"}, {}},
        {"the month's sales collected, the table kept",
         {"--collect", "2025-02", "--no-rebuild", "--export", "2025-02"},
         {"\"Sell Out\" előkészítés: 1 sor", "\"Indirect report\" előkészítés: 1 sor"}},
    };
    ProgramCopy program(db, db);
    ASSERT_TRUE(program.ok());
    // A full March run makes March the table's month and leaves March's files, which must stay as
    // they are.
    ASSERT_EQ(program.run({QStringLiteral("--collect"), QStringLiteral("2025-03"), QStringLiteral("--export"),
                           QStringLiteral("2025-03")})
                  .exitCode,
              0);
    const QString table = tableFingerprint(db);
    const QStringList contents = program.contents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult r = program.run(c.args);
        EXPECT_EQ(r.exitCode, 1) << r;
        // The collection's lines come first, then the refusal.
        EXPECT_EQ(r.errLines, c.linesBefore + QStringList{line}) << r;
        EXPECT_EQ(program.contents(), contents) << "March's files stay, no February file";
        EXPECT_EQ(tableFingerprint(db), table);
    }
}

// Kills the process after the n-th file was put in place.
class KillAfterRename : public ReportPlacement {
public:
    // n is the count of completed replacements after which the process kills itself.
    explicit KillAfterRename(int n) : n_(n) {}
    void replace(const QString& from, const QString& to, const QString& fileName) const override
    {
        // The real replacement runs first, then the count goes up. The n-th replacement is
        // therefore on disk before SIGKILL, which runs no handlers, so the journal is left behind.
        // renames_ is mutable because replace is const.
        ReportPlacement::replace(from, to, fileName);
        if (++renames_ == n_)
            raise(SIGKILL);
    }

private:
    int n_;
    mutable int renames_ = 0;
};

// An export into a folder of the run's own killed midway: the next run's
// start finds the folder in the user's list and finishes the set, before it
// does anything else.
TEST(UnattendedRecoveryTest, TheNextRunFinishesASetKilledInAFolderOfItsOwn)
{
    // earlier and fresh are indexed by position in order, so index 0 is the sell-out in both.
    const QByteArray earlier[] = {"old sell-out\r\n", "old indirect\r\n", "old inventory\r\n"};
    const QByteArray fresh[] = {"new sell-out\r\n", "new indirect\r\n", "new inventory\r\n"};
    // Names are in name order, as filesIn returns them.
    const QStringList names = {QStringLiteral("7300048126_Indirect_2025_03.csv"),
                               QStringLiteral("7300048126_Inventory_2025_03.csv"),
                               QStringLiteral("7300048126_SellOut_2025_03.csv")};
    struct Case {
        const char* name;
        int killAfter;
        bool newSet;
    };
    // A kill after two renames expects the earlier files back. A kill after all three expects the
    // new set kept.
    const Case cases[] = {
        {"killed after the second rename", 2, false},
        {"killed after the third rename", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No server at that port: the run fails at its connect, after the
        // start's recovery.
        ConnectionSettings nowhere;
        nowhere.hostName = QStringLiteral("127.0.0.1");
        nowhere.port = 1;
        nowhere.database = nowhere.user = QStringLiteral("quelmar");
        ProgramCopy program(nowhere, nowhere);
        ASSERT_TRUE(program.ok());
        const QString folder = program.path(QStringLiteral("Monthly"));
        ASSERT_TRUE(QDir().mkdir(folder));
        // The set is written in this order: sell-out, indirect, inventory.
        const QStringList order = {names[2], names[0], names[1]};
        for (int i = 0; i < 3; ++i) {
            QFile f(folder + QLatin1Char('/') + order[i]);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier[i]);
        }
        {
            // Pointing XDG_DATA_HOME at the copy's data home makes the child record the folder in
            // the list the copy's run reads. The guard restores the test's own value.
            const QByteArray saved = qgetenv("XDG_DATA_HOME");
            qputenv("XDG_DATA_HOME", QFile::encodeName(program.dataHome()));
            const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", saved); });
            // Forking keeps the SIGKILL inside the child. If the child is not killed, _exit ends
            // it without the parent's atexit handlers or test teardown.
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const KillAfterRename killing(c.killAfter);
                ReportSet set(folder, &killing);
                for (int i = 0; i < 3; ++i)
                    set.add(order[i]).write(fresh[i]);
                set.commit();
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // Death by a signal shows the child reached the n-th rename.
            ASSERT_TRUE(WIFSIGNALED(status));
        }
        ASSERT_TRUE(QFileInfo::exists(folder + QStringLiteral("/Quelmar2023.export-journal")));

        // The run has no server to reach. It must first recover the folder and then fail at its
        // connect, giving two stderr lines.
        const ProgramResult r = program.run({QStringLiteral("--collect"), QStringLiteral("2025-03")});
        EXPECT_EQ(r.exitCode, 1) << r;
        ASSERT_EQ(r.errLines.size(), 2) << r;
        // First what the start did, and where.
        EXPECT_TRUE(r.errLines[0].contains(QDir::toNativeSeparators(folder))) << r;
        EXPECT_TRUE(r.errLines[0].contains(c.newSet ? QStringLiteral("új fájljai mind a helyükön voltak")
                                                    : QStringLiteral("a program visszavont")))
            << r;
        EXPECT_TRUE(r.errLines[1].startsWith(QStringLiteral("Quelmar2023: EZSQLException: "))) << r;
        // Only the three report names may remain; no kept, new or journal file.
        EXPECT_EQ(filesIn(folder), names) << "one set, nothing of the program's own";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(readBytes(folder + QLatin1Char('/') + order[i]), (c.newSet ? fresh[i] : earlier[i]).toStdString());
        // After recovery, the folder's entry in the data home's list is gone.
        EXPECT_FALSE(QFileInfo::exists(program.dataHome() + QStringLiteral("/Quelmar2023/exports-in-progress.txt")));
    }
}

// The ERP server of a clerk's office goes down for the night: before the run
// starts, or while the run waits for the table.
TEST(UnattendedServerTest, AStoppedServerEndsTheRunWithExit1AndLeavesTheTable)
{
    // This server is the test's own, so it can be stopped and started. The ERP schema, the
    // extension tables and the fixture are loaded into it.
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
        // The server is started again before the checks, because tableFingerprint needs it.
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
            // The run queues behind the lock, and the server is stopped while the lock is held.
            // The lock's ROLLBACK then fails, and its destructor swallows that.
            TableLock lock(s);
            p = program.start(args);
            ASSERT_TRUE(waitForLockWaiters(s, 1));
            ASSERT_TRUE(server.stop());
        }
        const ProgramResult r = ProgramCopy::finish(*p);
        EXPECT_EQ(r.exitCode, 1) << r;
        ASSERT_FALSE(r.errLines.isEmpty());
        // The last line reports the connection broken while the table was being filled, and the
        // table is unchanged.
        EXPECT_EQ(r.errLines.last(),
                  QStringLiteral("Quelmar2023: ERebuildFailed: Megszakadt az adatbázis-kapcsolat a készlet tábla "
                                 "feltöltése közben; a tábla változatlan maradt."));
        ASSERT_TRUE(server.start());
        EXPECT_EQ(tableFingerprint(s), collected);
        EXPECT_EQ(program.contents(), contents);
    }
}

} // namespace
