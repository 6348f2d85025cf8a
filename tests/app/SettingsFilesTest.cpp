// Both settings files read as the clerk's editor saved them: Windows-1250 or
// UTF-8 without a mark, UTF-8 and UTF-16 (either byte order) with one, and
// any of the three line ends; a deployment file without a key the connection
// needs names the file, the section and the key.

#include "app/ClerkMessages.h"
#include "app/DeploymentSettings.h"
#include "collect/TavolixSettings.h"
#include "platform/Cp1250.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// WriteBom puts the byte order mark, in the chosen order, before the text.
QByteArray utf16(const QString& text, QStringEncoder::Encoding byteOrder)
{
    QStringEncoder encoder(byteOrder, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

// One way an editor saves a file. The name appears in the trace of each case.
struct Encoding {
    const char* name;
    std::function<QByteArray(const QString&)> encode;
    // When false, the test uses an ASCII-only password, so text outside ASCII is checked only in
    // the other four encodings.
    bool accents; // carries letters outside ASCII as they are
};

// Five encodings times three line ends give fifteen cases, each written over the same two files.
const Encoding kEncodings[] = {
    {"Windows-1250", [](const QString& t) { return platform::toCp1250(t); }, true},
    {"UTF-8 without a mark", [](const QString& t) { return t.toUtf8(); }, false},
    {"UTF-8 with a mark", [](const QString& t) { return "\xEF\xBB\xBF" + t.toUtf8(); }, true},
    {"UTF-16 LE with a mark", [](const QString& t) { return utf16(t, QStringEncoder::Utf16LE); }, true},
    {"UTF-16 BE with a mark", [](const QString& t) { return utf16(t, QStringEncoder::Utf16BE); }, true},
};

const std::pair<const char*, const char*> kLineEnds[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};

// A failed ASSERT here returns only from this helper, and the test goes on to read whatever was
// written.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(SettingsFiles, AreReadInEveryEncodingAndLineEndAnEditorSaves)
{
    QTemporaryDir dir;
    const QString programDir = dir.path() + QLatin1Char('/');
    for (const Encoding& enc : kEncodings) {
        for (const auto& [endName, end] : kLineEnds) {
            SCOPED_TRACE(std::string(enc.name) + ", " + endName);
            // The same password is written into both files and expected back unchanged.
            const QString password = enc.accents ? QStringLiteral("jelszó-ő") : QStringLiteral("jelszo");
            const QString nl = QLatin1String(end);
            const QString deployment = QStringLiteral("[Connection]") + nl + QStringLiteral("Host=db1") + nl
                + QStringLiteral("Database=erp") + nl + QStringLiteral("User=clerk") + nl + QStringLiteral("Password=")
                + password + nl + QStringLiteral("Port=5433") + nl + QStringLiteral("[Settings]") + nl
                + QStringLiteral("DefaultPassword=tav") + nl;
            // Unlike the deployment text, this text ends without a final line end, so both forms
            // are read.
            const QString tavolix = QStringLiteral("[DataBase]") + nl + QStringLiteral("Host=db2") + nl
                + QStringLiteral("Database=Tavolix_Data") + nl + QStringLiteral("Protocol=postgresql-8") + nl
                + QStringLiteral("User=TavUser") + nl + QStringLiteral("Password=") + password + nl
                + QStringLiteral("Port=5434");
            write(programDir + QStringLiteral("Quelmar2023.ini"), enc.encode(deployment));
            write(programDir + QStringLiteral("Tavolix.ini"), enc.encode(tavolix));

            const DeploymentSettings d = DeploymentSettings::read(programDir + QStringLiteral("Quelmar2023.ini"));
            EXPECT_EQ(d.connection.hostName, QStringLiteral("db1"));
            EXPECT_EQ(d.connection.database, QStringLiteral("erp"));
            EXPECT_EQ(d.connection.user, QStringLiteral("clerk"));
            EXPECT_EQ(d.connection.password, password);
            EXPECT_EQ(d.connection.port, 5433);
            EXPECT_EQ(d.defaultPassword, QStringLiteral("tav"));

            TavolixDbSettings t;
            // Reads Tavolix.ini from programDir into t. Only the result's ok flag and the fields
            // are checked.
            EXPECT_TRUE(readTavolixIni(programDir, QStringLiteral("x"), t, [] { return std::nullopt; }).ok);
            EXPECT_EQ(t.FDbHost, QStringLiteral("db2"));
            EXPECT_EQ(t.FDbDatabase, QStringLiteral("Tavolix_Data"));
            EXPECT_EQ(t.FDbProtocol, QStringLiteral("postgresql-8"));
            EXPECT_EQ(t.FDbUser, QStringLiteral("TavUser"));
            EXPECT_EQ(t.FDbPassword, password);
            // The port is kept as text here, while the deployment file's port is read as the
            // number 5433.
            EXPECT_EQ(t.FDbPort, QStringLiteral("5434"));
        }
    }
}

// Each of Host, Database and User is left out in turn, while the other two are present.
TEST(SettingsFiles, ADeploymentFileWithoutAKeyTheConnectionNeedsNamesIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quelmar2023.ini"));
    const char* const keys[] = {"Host", "Database", "User"};
    for (const char* missing : keys) {
        SCOPED_TRACE(missing);
        QByteArray text = "[Connection]\r\n";
        for (const char* key : keys)
            if (qstrcmp(key, missing) != 0)
                text += QByteArray(key) + "=x\r\n";
        // Password is present with an empty value, so the omitted key is the only one missing.
        text += "Password=\r\n";
        write(path, text);
        // read must throw EDeploymentError. If it returns instead, the case fails with "no error".
        try {
            DeploymentSettings::read(path);
            ADD_FAILURE() << "no error";
        } catch (const EDeploymentError& e) {
            // The message names the path with native separators, the [Connection] section and the
            // key, and clerkMessage passes that text on unchanged.
            EXPECT_EQ(e.message(), QStringLiteral("A %1 fájl [Connection] szakaszából hiányzik a %2 kulcs")
                                       .arg(QDir::toNativeSeparators(path), QLatin1String(missing)));
            EXPECT_EQ(clerkMessage(e), e.message());
        }
    }
}

} // namespace
