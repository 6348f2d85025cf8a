// Finding and reading the ERP's settings file Tavolix.ini.

#include "collect/TavolixSettings.h"
#include "platform/Cp1250.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

namespace {

// Default password passed to every read. defaults() expects it in FDbPassword whenever the file
// has no Password key; the EmptyPasswordIsNotTheDefault case shows that an empty value still
// replaces it.
const QString kDefaultPassword = QStringLiteral("deploy-secret");

// Values placed in the fields before a read, so that "unchanged" shows.
TavolixDbSettings before()
{
    // Every field differs from its default. A test can therefore tell "nothing read" (fields still
    // equal these) from "a file read that sets no key" (fields become defaults()).
    return {QStringLiteral("h0"), QStringLiteral("d0"), QStringLiteral("p0"), QStringLiteral("u0"),
            QStringLiteral("pw0"), QStringLiteral("1")};
}

// Fields expected after reading a file that sets none of the six keys. Each key missing from the
// file resets its field to the value here, not to what the field held before.
TavolixDbSettings defaults()
{
    return {QStringLiteral("localhost"), QStringLiteral("Tavolix_Data"), QStringLiteral("postgresql-7.3"),
            QStringLiteral("TavUser"), kDefaultPassword, QStringLiteral("0")};
}

// Compares field by field so that a failure names the exact field that differs.
void expectFields(const TavolixDbSettings& actual, const TavolixDbSettings& expected)
{
    EXPECT_EQ(actual.FDbHost, expected.FDbHost);
    EXPECT_EQ(actual.FDbDatabase, expected.FDbDatabase);
    EXPECT_EQ(actual.FDbProtocol, expected.FDbProtocol);
    EXPECT_EQ(actual.FDbUser, expected.FDbUser);
    EXPECT_EQ(actual.FDbPassword, expected.FDbPassword);
    EXPECT_EQ(actual.FDbPort, expected.FDbPort);
}

// Creates any missing parent folders first. It returns true only when the open succeeds and every
// byte is written.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program folder as the Windows program would see it; outside Windows no
// such folder exists, so the file beside the program is never found by
// accident.
const QString kWindowsProgramDir = QStringLiteral("C:\\Apps\\Report\\");

class TavolixIniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appData.isValid());
        ASSERT_TRUE(program.isValid());
        // A trailing slash is kept because the tests append the file name directly to programDir,
        // and readTavolixIni receives the folder in the same form.
        programDir = program.path() + QLatin1Char('/');
    }

    // Where the file under the application-data folder must be for the
    // program folder C:\Apps\Report\ (written out, not computed).
    QString appDataIni() const
    {
        return appData.path() + QStringLiteral("/Brenmoor/Tavolix2007/C_Apps_Report_/Tavolix.ini");
    }

    // Lookup that always yields the temporary application-data root. readTavolixIni calls it to
    // find that root, and tests pass in other lambdas instead to get no folder or a thrown error.
    std::function<std::optional<QString>()> appDataFolder() const
    {
        const QString path = appData.path();
        // The path is captured by value, so the returned lambda does not refer back to the
        // fixture.
        return [path] { return std::optional<QString>(path); };
    }

    QTemporaryDir appData;
    QTemporaryDir program;
    QString programDir;
};

// One parametrised case: the file text, held here as UTF-8, and the six fields expected after the
// read.
struct ContentCase {
    const char* name;
    const char* file; // UTF-8 here, written as Windows-1250
    TavolixDbSettings expected;
};

// gtest calls PrintTo when it reports a parameter, so failure output shows only the case name.
void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.name; }

class TavolixIniContentTest : public TavolixIniTest, public ::testing::WithParamInterface<ContentCase> {
};

TEST_P(TavolixIniContentTest, ReadsTheSixKeys)
{
    const ContentCase& c = GetParam();
    // The file is placed under application data for kWindowsProgramDir and encoded as
    // Windows-1250. Non-ASCII text such as the AllSix password must therefore be decoded by the
    // reader.
    ASSERT_TRUE(writeFile(appDataIni(), platform::toCp1250(QString::fromUtf8(c.file))));
    TavolixDbSettings fields = before();
    const IniReadOutcome outcome = readTavolixIni(kWindowsProgramDir, kDefaultPassword, fields, appDataFolder());
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.errorText.isEmpty());
    expectFields(fields, c.expected);
}

// Starts from defaults() and applies one change. The parameter is a plain function pointer, so
// only captureless lambdas convert to it.
TavolixDbSettings with(void (*change)(TavolixDbSettings&))
{
    TavolixDbSettings s = defaults();
    change(s);
    return s;
}

// Together these cases show the following: CRLF and LF line ends both parse; section and key names
// match in any letter case; double and single quotes are stripped; a missing [DataBase] section
// gives defaults rather than leaving fields untouched; and keys in other sections are ignored.
const ContentCase kContentCases[] = {
    {"OnlyHost", "[DataBase]\r\nHost=db1\r\n",
     with([](TavolixDbSettings& s) { s.FDbHost = QStringLiteral("db1"); })},
    {"AllSix",
     "[DataBase]\nHost=srv\nDatabase=erp\nProtocol=postgresql-8\nUser=clerk\nPassword=jelszó őű\nPort=5433\n",
     {QStringLiteral("srv"), QStringLiteral("erp"), QStringLiteral("postgresql-8"), QStringLiteral("clerk"),
      QStringLiteral("jelszó őű"), QStringLiteral("5433")}},
    {"EmptyPasswordIsNotTheDefault", "[DataBase]\nPassword=\n",
     with([](TavolixDbSettings& s) { s.FDbPassword = QString(); })},
    {"NamesInAnyLetterCase", "[database]\nhOsT=db2\nPORT=6000\n",
     with([](TavolixDbSettings& s) {
         s.FDbHost = QStringLiteral("db2");
         s.FDbPort = QStringLiteral("6000");
     })},
    {"QuotedValue", "[DataBase]\nHost=\"db1\"\nUser='x y'\n",
     with([](TavolixDbSettings& s) {
         s.FDbHost = QStringLiteral("db1");
         s.FDbUser = QStringLiteral("x y");
     })},
    {"NoDataBaseSection", "[Other]\nHost=elsewhere\n", defaults()},
    {"OtherSectionsIgnored", "[Other]\nHost=x\n[DataBase]\nUser=u1\n[More]\nPort=1\n",
     with([](TavolixDbSettings& s) { s.FDbUser = QStringLiteral("u1"); })},
};

// Uses each case's name as the test name.
INSTANTIATE_TEST_SUITE_P(Files, TavolixIniContentTest, ::testing::ValuesIn(kContentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavolixIniTest, AppDataFileWinsOverTheOneBesideTheProgram)
{
    // Program folder named by its real path; the app-data name is derived from it.
    const QString underAppData = tavolixIniUnderAppData(appData.path(), programDir);
    // The derived file sits under the two fixed vendor folders inside the application-data root.
    ASSERT_TRUE(underAppData.startsWith(appData.path() + QStringLiteral("/Brenmoor/Tavolix2007/")));
    ASSERT_TRUE(writeFile(underAppData, "[DataBase]\nHost=from-appdata\n"));
    // This file also sets User=b, yet the expected User is the default. That shows the file beside
    // the program is not merged in at all once the application-data file is found.
    ASSERT_TRUE(writeFile(programDir + QStringLiteral("Tavolix.ini"), "[DataBase]\nHost=beside\nUser=b\n"));

    TavolixDbSettings fields = before();
    EXPECT_TRUE(readTavolixIni(programDir, kDefaultPassword, fields, appDataFolder()).ok);
    TavolixDbSettings expected = defaults();
    expected.FDbHost = QStringLiteral("from-appdata");
    expectFields(fields, expected);
}

TEST_F(TavolixIniTest, FileBesideTheProgramWhenNoneUnderAppData)
{
    ASSERT_TRUE(writeFile(programDir + QStringLiteral("Tavolix.ini"), "[DataBase]\nHost=beside\n"));
    // Two ways of having nothing under application data: the folder exists but holds no file, or
    // no folder can be found.
    const std::function<std::optional<QString>()> lookups[] = {
        appDataFolder(),
        [] { return std::optional<QString>(); }, // no application-data folder at all
    };
    for (const auto& lookup : lookups) {
        TavolixDbSettings fields = before();
        EXPECT_TRUE(readTavolixIni(programDir, kDefaultPassword, fields, lookup).ok);
        EXPECT_EQ(fields.FDbHost, QStringLiteral("beside"));
        // The file beside the program sets no User, so User falls back to its default.
        EXPECT_EQ(fields.FDbUser, QStringLiteral("TavUser"));
    }
}

TEST_F(TavolixIniTest, ProgramFolderTurnedIntoOneFolderName)
{
    EXPECT_EQ(tavolixIniUnderAppData(QStringLiteral("/home/u/.local/share"), kWindowsProgramDir),
              QDir::toNativeSeparators(QStringLiteral("/home/u/.local/share/Brenmoor/Tavolix2007/C_Apps_Report_/Tavolix.ini")));
    EXPECT_EQ(tavolixIniUnderAppData(QStringLiteral("/data"), QStringLiteral("\\\\srv\\tools\\report\\")),
              QDir::toNativeSeparators(QStringLiteral("/data/Brenmoor/Tavolix2007/__srv_tools_report_/Tavolix.ini")));
    // With no application-data folder the function returns an empty path and no file is sought
    // there.
    EXPECT_TRUE(tavolixIniUnderAppData(std::nullopt, kWindowsProgramDir).isEmpty());
}

TEST_F(TavolixIniTest, NoFileAnywhereLeavesFieldsAsTheyWere)
{
    TavolixDbSettings fields = before();
    // When no file is found, the read still counts as ok and the fields stay exactly as given.
    // This differs from an empty file, which resets them to defaults.
    const IniReadOutcome outcome = readTavolixIni(programDir, kDefaultPassword, fields, appDataFolder());
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.errorText.isEmpty());
    expectFields(fields, before());
}

TEST_F(TavolixIniTest, AFolderUnderAppDataDoesNotHideTheFileBesideTheProgram)
{
    const QString underAppData = tavolixIniUnderAppData(appData.path(), programDir);
    // A directory is created at the exact path the settings file would have.
    ASSERT_TRUE(QDir().mkpath(underAppData));
    ASSERT_TRUE(writeFile(programDir + QStringLiteral("Tavolix.ini"), "[DataBase]\nHost=beside\n"));
    TavolixDbSettings fields = before();
    const IniReadOutcome outcome = readTavolixIni(programDir, kDefaultPassword, fields, appDataFolder());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(fields.FDbHost, QStringLiteral("beside"));
}

// What lies at each of the two places: nothing, a folder of the file's name,
// or a settings file naming the place in its Host.
enum class AtPlace { Nothing, Folder, File };

struct PlaceCase {
    const char* name;
    AtPlace underAppData, beside;
    // Because host is a plain char pointer, nullptr can mark the case in which neither place
    // yields a file.
    const char* host; // FDbHost after the read; null: nothing read
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class TavolixIniPlaceTest : public TavolixIniTest, public ::testing::WithParamInterface<PlaceCase> {
};

// A folder is no settings file at either place: it is passed over, and when
// no file is left nothing is read and nothing is reported.
TEST_P(TavolixIniPlaceTest, OnlyAFileIsRead)
{
    const PlaceCase& c = GetParam();
    // Sets up one place: a folder of the file's name, or a settings file whose Host names that
    // place.
    auto put = [](AtPlace what, const QString& path, const char* host) {
        if (what == AtPlace::Folder) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else if (what == AtPlace::File) {
            ASSERT_TRUE(writeFile(path, QByteArray("[DataBase]\nHost=") + host + "\n"));
        }
    };
    put(c.underAppData, tavolixIniUnderAppData(appData.path(), programDir), "from-appdata");
    put(c.beside, programDir + QStringLiteral("Tavolix.ini"), "beside");

    TavolixDbSettings fields = before();
    const IniReadOutcome outcome = readTavolixIni(programDir, kDefaultPassword, fields, appDataFolder());
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.errorText.isEmpty());
    TavolixDbSettings expected = before();
    // With a host given, the read happened, so the other five fields fall back to defaults.
    if (c.host) {
        expected = defaults();
        expected.FDbHost = QString::fromLatin1(c.host);
    }
    expectFields(fields, expected);
}

// Each case puts a folder at one or both places. A file at the other place is still read; with no
// file anywhere, nothing is read.
const PlaceCase kPlaceCases[] = {
    {"FolderUnderAppDataNothingBeside", AtPlace::Folder, AtPlace::Nothing, nullptr},
    {"NothingUnderAppDataFolderBeside", AtPlace::Nothing, AtPlace::Folder, nullptr},
    {"FoldersAtBothPlaces", AtPlace::Folder, AtPlace::Folder, nullptr},
    {"FolderUnderAppDataFileBeside", AtPlace::Folder, AtPlace::File, "beside"},
    {"FileUnderAppDataFolderBeside", AtPlace::File, AtPlace::Folder, "from-appdata"},
};

INSTANTIATE_TEST_SUITE_P(Places, TavolixIniPlaceTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TavolixIniTest, UnreadableFileIsReportedWithItsPath)
{
    // A file that exists and fails to read: a link to the kernel's view of
    // this process's memory, whose first page is unmapped (EIO), which no
    // permission bit can bypass, also for root.
    for (const bool underAppData : {true, false}) {
        SCOPED_TRACE(underAppData ? "under the application data" : "beside the program");
        const QString path = underAppData ? tavolixIniUnderAppData(appData.path(), programDir)
                                          : programDir + QStringLiteral("Tavolix.ini");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The symbolic link makes the path exist while reading through it fails.
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), path));
        TavolixDbSettings fields = before();
        const IniReadOutcome outcome = readTavolixIni(programDir, kDefaultPassword, fields, appDataFolder());
        EXPECT_FALSE(outcome.ok);
        // The error text is the full path followed by a fixed message.
        EXPECT_EQ(outcome.errorText, path + QStringLiteral(" fájl betöltése megszakadt!"));
        expectFields(fields, before());
        // The link is removed before the next round, so in the round beside the program nothing
        // remains under application data to be found first.
        ASSERT_TRUE(QFile::remove(path));
    }
    EXPECT_EQ(tavolixIniErrorTitle(), QStringLiteral("Betöltési hiba"));
}

TEST_F(TavolixIniTest, FailedFolderLookupIsReportedWithoutAPath)
{
    TavolixDbSettings fields = before();
    const IniReadOutcome outcome = readTavolixIni(kWindowsProgramDir, kDefaultPassword, fields,
                                                  []() -> std::optional<QString> {
                                                      throw std::runtime_error("shell refused");
                                                  });
    EXPECT_FALSE(outcome.ok);
    // The same fixed message is used with nothing in front of it, because no path could be formed.
    EXPECT_EQ(outcome.errorText, QStringLiteral(" fájl betöltése megszakadt!"));
    // The failed lookup leaves all fields untouched.
    expectFields(fields, before());
}

} // namespace
