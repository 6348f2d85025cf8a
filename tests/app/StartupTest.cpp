// The program's start: the deployment file beside the executable, and the
// system's box naming the error's own class when the start fails.

#include "WindowFixture.h"

#include "app/Startup.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>

namespace {

using StartupTest = WindowTest;

// Returns true only when the file opened and every byte of text was written, so a short write
// fails the callers' ASSERT_TRUE before a half-written file is read. WriteOnly truncates, so a
// path reused across cases holds only the latest text.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Both cases carry the same four [Connection] keys and a [Settings] DefaultPassword, so only port,
// protocol and connect timeout vary. The first case leaves those three keys out, and read must
// fill in 65432, postgresql-8 and 10. The second sets 5433, postgresql-9 and 4 and must get
// exactly those back.
TEST_F(StartupTest, TheDeploymentFileGivesTheStartupProfile)
{
    QTemporaryDir dir;
    // One path serves every case. Each writeText replaces the previous case's text, so no key
    // leaks from one case into the next.
    const QString path = dir.filePath(QStringLiteral("Quelmar2023.ini"));
    struct Case {
        const char* name;
        QByteArray text;
        int port;
        QString protocol;
        int connectTimeout;
    };
    const Case cases[] = {
        {"defaults", "[Connection]\r\nHost=db1\r\nDatabase=erp\r\nUser=clerk\r\nPassword=secret\r\n"
                     "[Settings]\r\nDefaultPassword=tav\r\n",
         65432, QStringLiteral("postgresql-8"), 10},
        {"everything set", "[Connection]\r\nHost=db1\r\nDatabase=erp\r\nUser=clerk\r\nPassword=secret\r\n"
                           "Port=5433\r\nProtocol=postgresql-9\r\nConnectTimeout=4\r\n"
                           "[Settings]\r\nDefaultPassword=tav\r\n",
         5433, QStringLiteral("postgresql-9"), 4},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE puts the case name on any failure inside this iteration, since both cases
        // run the same expectations.
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeText(path, c.text));
        const DeploymentSettings d = DeploymentSettings::read(path);
        EXPECT_EQ(d.connection.hostName, QStringLiteral("db1"));
        EXPECT_EQ(d.connection.database, QStringLiteral("erp"));
        EXPECT_EQ(d.connection.user, QStringLiteral("clerk"));
        EXPECT_EQ(d.connection.password, QStringLiteral("secret"));
        EXPECT_EQ(d.connection.port, c.port);
        EXPECT_EQ(d.connection.protocol, c.protocol);
        EXPECT_EQ(d.connection.connectTimeout, c.connectTimeout);
        EXPECT_EQ(d.defaultPassword, QStringLiteral("tav"));
    }
}

// A time limit given in the deployment file is a whole number of seconds, 0
// or more; anything else is named as a missing key is, not taken for the
// default.
TEST_F(StartupTest, ATimeLimitThatIsNoWholeNumberIsNamedWithItsFileSectionAndKey)
{
    // The head has no Password line, yet the accepted cases below still read without error, so
    // read does not require that key.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quelmar2023.ini"));
    const QByteArray head = "[Connection]\r\nHost=db1\r\nDatabase=erp\r\nUser=clerk\r\n";
    struct Case {
        const char* line;
        // connectTimeout and queryTimeout are checked only when refusedKey is null. For a refused
        // case, refusedKey and refusedValue are the key and the raw text the error message must
        // quote.
        int connectTimeout, queryTimeout; // when read
        const char* refusedKey;            // else
        const char* refusedValue;
    };
    // An empty line gives both defaults, 10 and 600. A 0 is accepted for either key. Negative,
    // non-numeric, fractional and empty values are refused, and so is 99999999999, which is beyond
    // an int's range.
    const Case cases[] = {
        {"", 10, 600, nullptr, nullptr},
        {"QueryTimeout=0", 10, 0, nullptr, nullptr},
        {"QueryTimeout=45", 10, 45, nullptr, nullptr},
        {"ConnectTimeout=0\r\nQueryTimeout=3600", 0, 3600, nullptr, nullptr},
        {"QueryTimeout=-5", 0, 0, "QueryTimeout", "-5"},
        {"QueryTimeout=abc", 0, 0, "QueryTimeout", "abc"},
        {"QueryTimeout=1.5", 0, 0, "QueryTimeout", "1.5"},
        {"QueryTimeout=", 0, 0, "QueryTimeout", ""},
        {"QueryTimeout=99999999999", 0, 0, "QueryTimeout", "99999999999"},
        {"ConnectTimeout=-1", 0, 0, "ConnectTimeout", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The case's line and a CRLF are appended after the head. The empty case thus adds only a
        // blank line and reads as the defaults.
        ASSERT_TRUE(writeText(path, head + c.line + "\r\n"));
        // A null refusedKey marks a case read must accept. After its values are checked, continue
        // skips the refusal branch.
        if (!c.refusedKey) {
            const DeploymentSettings d = DeploymentSettings::read(path);
            EXPECT_EQ(d.connection.connectTimeout, c.connectTimeout);
            EXPECT_EQ(d.connection.queryTimeout, c.queryTimeout);
            continue;
        }
        // Read must throw EDeploymentError. If execution reaches ADD_FAILURE, read returned
        // normally for a value it should refuse.
        try {
            DeploymentSettings::read(path);
            ADD_FAILURE() << "not refused";
        } catch (const EDeploymentError& e) {
            // The message quotes the file path, the key and the value exactly as written. For
            // "QueryTimeout=", the quotes therefore enclose an empty string.
            EXPECT_EQ(e.message(), QStringLiteral("A(z) %1 fájl [Connection] szakaszában a %2 kulcs értéke („%3”) "
                                                  "nem nemnegatív egész szám (másodperc; 0: nincs korlát)")
                                       .arg(path, QLatin1String(c.refusedKey), QString::fromUtf8(c.refusedValue)));
        }
    }
}

// The sample deployment file of the repository reads as its comments say:
// its comment lines are nothing to the reader, every key has its default.
TEST_F(StartupTest, TheSampleDeploymentFileGivesEveryDefault)
{
    // QUELMAR_SOURCE_DIR points at the source tree, so this reads the repository's own sample file
    // rather than a copy. The expectations compare against kDefaultPort, defaultProtocol() and a
    // default-built ConnectionSettings instead of literals, so they follow those defaults wherever
    // they are defined.
    const DeploymentSettings d = DeploymentSettings::read(QStringLiteral(QUELMAR_SOURCE_DIR "/deploy/Quelmar2023.ini"));
    EXPECT_EQ(d.connection.hostName, QStringLiteral("localhost"));
    EXPECT_EQ(d.connection.database, QStringLiteral("Tavolix_Data"));
    EXPECT_EQ(d.connection.user, QStringLiteral("TavUser"));
    // Password, libraryLocation and DefaultPassword must come back as null QStrings, which the
    // sample's commented lines must not fill.
    EXPECT_EQ(d.connection.password, QString());
    EXPECT_EQ(d.connection.libraryLocation, QString());
    EXPECT_EQ(d.connection.port, DeploymentSettings::kDefaultPort);
    EXPECT_EQ(d.connection.protocol, DeploymentSettings::defaultProtocol());
    const ConnectionSettings defaults;
    EXPECT_EQ(d.connection.connectTimeout, defaults.connectTimeout);
    EXPECT_EQ(d.connection.queryTimeout, defaults.queryTimeout);
    EXPECT_EQ(d.defaultPassword, QString());
}

// A start that fails shows the system's box with the error's own class and
// ends with exit code 1; no window is made.
TEST_F(StartupTest, AFailedStartNamesTheErrorsClass)
{
    QTemporaryDir dir;
    // Nothing exists at this path until a case's arrange puts something there.
    const QString missing = dir.filePath(QStringLiteral("Quelmar2023.ini"));
    struct Case {
        const char* name;
        // arrange prepares what stands at the deployment file's path. It returns false when the
        // system will not allow that, and the case is then skipped with a note instead of failing.
        std::function<bool()> arrange;
        QString className;
        QString message;
    };
    // The first two cases expect the same text, so a folder in the file's place is reported as a
    // missing file. The third case has an empty message, so only the head naming ProfileReadError
    // is checked.
    const Case cases[] = {
        {"no deployment file", [] { return true; }, QStringLiteral("EDeploymentError"),
         QStringLiteral("A program telepítési beállításait tartalmazó fájl nem található: ") + missing + QLatin1Char('.')},
        {"a folder in its place", [&] { return QDir().mkdir(missing); }, QStringLiteral("EDeploymentError"),
         QStringLiteral("A program telepítési beállításait tartalmazó fájl nem található: ") + missing + QLatin1Char('.')},
        // A file that exists and fails to read: the kernel refuses to read
        // this one at offset 0, even for root.
        {"an unreadable file", [&] { return QFile::link(QStringLiteral("/proc/self/mem"), missing); },
         QStringLiteral("ProfileReadError"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window's boxes are collected in the fixture's list, which is cleared so each case
        // sees only its own box.
        boxes.clear();
        // Both removals run before every arrange. QFile::remove clears the symlink left by the
        // unreadable-file case, and removeRecursively clears the folder case's folder.
        QFile::remove(missing);
        QDir(missing).removeRecursively();
        if (!c.arrange()) {
            std::cout << "[   NOTE   ] not possible here: " << c.name << std::endl;
            continue;
        }
        // A failed start returns a null window and shows exactly one box.
        EXPECT_EQ(createMainWindow(missing, startupBoxes), nullptr);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Application Error"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        // The head names the running executable's file name, so here it names the test binary. For
        // the first case it reads "Exception EDeploymentError in module <binary>." followed by a
        // newline.
        const QString head = QStringLiteral("Exception %1 in module %2.\n")
                                 .arg(c.className, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        EXPECT_TRUE(boxes[0].text.startsWith(head)) << boxes[0].text.toStdString();
        // An empty expected message means the kernel's error text is not pinned down; only the
        // head is.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes[0].text, head + c.message);
        }
    }
}

TEST_F(StartupTest, AGoodDeploymentFileOpensTheWindowConnected)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quelmar2023.ini"));
    // The file carries the shared test database's real settings, so the window's start reaches a
    // live server.
    const ConnectionSettings s = TestDatabase::shared().settings();
    // The first arg fills %1 to %4 with strings, and the second fills %5 with the integer port.
    // QString::arg replaces the lowest-numbered placeholder left.
    ASSERT_TRUE(writeText(path, QStringLiteral("[Connection]\r\nHost=%1\r\nDatabase=%2\r\nUser=%3\r\nPassword=%4\r\n"
                                               "Port=%5\r\n")
                                    .arg(s.hostName, s.database, s.user, s.password)
                                    .arg(s.port)
                                    .toUtf8()));
    const std::unique_ptr<TForm1> window = createMainWindow(path, startupBoxes);
    ASSERT_NE(window, nullptr);
    // The window connects during its creation, and a good start shows no box.
    EXPECT_TRUE(window->ZConnection1->Connected());
    EXPECT_TRUE(boxes.empty());
}

// A login the server refuses at start-up: the box names the deployment file
// and its keys, where the user and the password are to be corrected.
TEST_F(StartupTest, ARefusedLoginNamesTheDeploymentFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quelmar2023.ini"));
    const ConnectionSettings s = TestDatabase::shared().settings();
    // Only the password differs from the working settings, so the server's refusal is the one
    // failure this start can meet.
    ASSERT_TRUE(writeText(path, QStringLiteral("[Connection]\r\nHost=%1\r\nDatabase=%2\r\nUser=%3\r\n"
                                               "Password=not-the-password\r\nPort=%4\r\n")
                                    .arg(s.hostName, s.database, s.user)
                                    .arg(s.port)
                                    .toUtf8()));
    EXPECT_EQ(createMainWindow(path, startupBoxes), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    const QString text = boxes[0].text;
    // The box must name the host, port and user it tried. Checking only contains leaves room for
    // text before and for the server's own reason after.
    EXPECT_TRUE(text.contains(QStringLiteral("Az adatbázis-szerver (gép: %1, port: %2) nem fogadta el a(z) „%3” "
                                             "felhasználó bejelentkezését: ")
                                  .arg(s.hostName)
                                  .arg(s.port)
                                  .arg(s.user)))
        << text.toStdString();
    // The same path appears twice: once for the User key and once for the Password key, both in
    // [Connection].
    EXPECT_TRUE(text.endsWith(QStringLiteral("A felhasználó nevét a(z) %1 fájl [Connection] szakaszának User kulcsa "
                                             "adja. A jelszót a(z) %1 fájl [Connection] szakaszának Password kulcsa "
                                             "adja. Ott javítsa.")
                                  .arg(path)))
        << text.toStdString();
}

// The start's look into the Export folder beside the program (the deployment
// file's folder): a folder the clerk may read but not write, with nothing to
// recover, is left alone without a word; a journal the program cannot follow
// is set aside and named in the window's error box.
TEST_F(StartupTest, TheStartLooksIntoExportWithoutWritingAndNamesAJournalItSetAside)
{
    QTemporaryDir dir;
    const ConnectionSettings s = TestDatabase::shared().settings();
    // The deployment file sits in dir, and the Export folder the start looks into is dir's Export
    // subfolder.
    ASSERT_TRUE(writeText(dir.filePath(QStringLiteral("Quelmar2023.ini")),
                          QStringLiteral("[Connection]\r\nHost=%1\r\nDatabase=%2\r\nUser=%3\r\nPassword=%4\r\n"
                                         "Port=%5\r\n")
                              .arg(s.hostName, s.database, s.user, s.password)
                              .arg(s.port)
                              .toUtf8()));
    const QString exportDir = dir.filePath(QStringLiteral("Export"));
    ASSERT_TRUE(QDir().mkdir(exportDir));
    // This earlier export file must survive all three sections. The last section also uses it as
    // the file its set replaced.
    ASSERT_TRUE(writeText(exportDir + QStringLiteral("/7300048126_SellOut_2025_03.csv"), "old\r\n"));
    // Hidden entries are listed too, so any leftover or temporary file the start writes would
    // appear in the comparison.
    auto listing = [&] { return QDir(exportDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); };
    // chattr counts as successful only on exit code 0. The immutable flag blocks writes even for
    // root, which a read-only mode would not.
    auto chattr = [&](const char* flag) {
        return QProcess::execute(QStringLiteral("chattr"), {QString::fromLatin1(flag), exportDir}) == 0;
    };
    {
        SCOPED_TRACE("read-only, nothing to recover");
        const QStringList before = listing();
        // Where chattr is missing or refused, the read-only case cannot be set up and is skipped
        // with a note.
        if (!chattr("+i")) {
            std::cout << "[   NOTE   ] no immutable flag here: the read-only case is not run" << std::endl;
        } else {
            boxes.clear();
            const std::unique_ptr<TForm1> window = createMainWindow(dir.filePath(QStringLiteral("Quelmar2023.ini")),
                                                                    startupBoxes);
            ASSERT_NE(window, nullptr);
            // The responder is set before processEvents, because the look into Export happens in
            // the event loop after creation, as the next section's box shows.
            window->dialogPresenter().setResponder(responder());
            QApplication::processEvents();
            // The flag is cleared before the expectations, so a failing EXPECT still leaves a
            // folder QTemporaryDir can delete.
            chattr("-i");
            // gtest evaluates the text after << only when the expectation fails, so front() is
            // reached only when a box exists.
            EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
            EXPECT_EQ(listing(), before);
        }
    }
    {
        SCOPED_TRACE("a journal of another program's");
        // This file sits under the journal's name but lacks the header the journal format needs.
        ASSERT_TRUE(writeText(exportDir + QStringLiteral("/Quelmar2023.export-journal"), "not a journal\n"));
        boxes.clear();
        std::unique_ptr<TForm1> window =
            createMainWindow(dir.filePath(QStringLiteral("Quelmar2023.ini")), startupBoxes);
        ASSERT_NE(window, nullptr);
        // At this point createMainWindow has returned. The complaint must come later, through the
        // window's own dialogs rather than as a start-up box.
        EXPECT_TRUE(boxes.empty()) << "the start-up box stays away";
        window->dialogPresenter().setResponder(responder());
        QApplication::processEvents();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        // The folder is given in native separators with "/" before the file name. On Linux both
        // forms are the same.
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Egy félbeszakadt fájl-létrehozás naplója, %1, nem "
                                                            "követhető")
                                                 .arg(QDir::toNativeSeparators(exportDir) +
                                                      QStringLiteral("/Quelmar2023.export-journal"))))
            << boxes[0].text.toStdString();
        // The unfollowable journal is renamed with a .bad suffix rather than deleted, and the csv
        // beside it is untouched.
        EXPECT_EQ(listing(), QStringList({QStringLiteral("7300048126_SellOut_2025_03.csv"),
                                          QStringLiteral("Quelmar2023.export-journal.bad")}));
    }
    {
        SCOPED_TRACE("a set killed between its renames");
        // The .bad file from the previous section is removed, so the listing below starts from the
        // csv alone.
        ASSERT_TRUE(QFile::remove(exportDir + QStringLiteral("/Quelmar2023.export-journal.bad")));
        // The sell-out replaced (the earlier one kept), the indirect file not yet.
        ASSERT_TRUE(QFile::rename(exportDir + QStringLiteral("/7300048126_SellOut_2025_03.csv"),
                                  exportDir + QStringLiteral("/7300048126_SellOut_2025_03.csv.quelmar-kept")));
        ASSERT_TRUE(writeText(exportDir + QStringLiteral("/7300048126_SellOut_2025_03.csv"), "new\r\n"));
        ASSERT_TRUE(writeText(exportDir + QStringLiteral("/7300048126_Indirect_2025_03.csv.quelmar-new"), "new\r\n"));
        // The journal lists one kept name and one new name after its header line, matching the
        // files arranged above.
        ASSERT_TRUE(writeText(exportDir + QStringLiteral("/Quelmar2023.export-journal"),
                              "Quelmar2023 export journal 1\nkept 7300048126_SellOut_2025_03.csv\n"
                              "new 7300048126_Indirect_2025_03.csv\n"));
        boxes.clear();
        std::unique_ptr<TForm1> window =
            createMainWindow(dir.filePath(QStringLiteral("Quelmar2023.ini")), startupBoxes);
        ASSERT_NE(window, nullptr);
        window->dialogPresenter().setResponder(responder());
        // show comes before processEvents. The recovery's log line checked below must land after
        // show has emptied the log box.
        window->show(); // which empties the log box
        QApplication::processEvents();
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        // Undoing the set leaves only the one csv name, with the kept file back under it and the
        // .quelmar-new file and journal gone.
        EXPECT_EQ(listing(), QStringList{QStringLiteral("7300048126_SellOut_2025_03.csv")});
        const QString log = window->NaploMemo->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("Egy félbeszakadt fájl-létrehozást a program visszavont (mappa: %1)")
                                     .arg(QDir::toNativeSeparators(exportDir))))
            << log.toStdString();
    }
}

} // namespace
