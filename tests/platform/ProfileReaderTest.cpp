/*
 * Tests the profile reader against a table of INI files given as raw bytes, each looked up by
 * section, key and default. Every case is written to a fresh temporary Tavolix.ini and read with
 * readProfileString; on Windows the same table also goes through GetPrivateProfileStringW, so each
 * expected value is what Windows returns, with a case skipped under Wine where Wine differs or
 * where eight-bit bytes would need ANSI code page 1250. A last test tells a missing file, which
 * gives the defaults, from an existing path that cannot be read as a file, which throws
 * ProfileReadError.
 */
#include "platform/ProfileReader.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using platform::ProfileFile;
using platform::ProfileReadError;
using platform::readProfileString;

namespace {

// name becomes the test name's suffix through the generator below, so each must be unique and
// usable in a test name.
struct Lookup
{
    const char* name;
    QByteArray file; // raw bytes as they lie on disk
    const char* section;
    const char* key;
    const char* defaultValue;
    QString expected;
};

// Gives a file whose one Host value is length x's, for the 2047-character limit cases.
QByteArray longValueLine(int length)
{
    return "[DataBase]\r\nHost=" + QByteArray(length, 'x') + "\r\n";
}

// Rules shown by the cases: quotes are removed only when the same quote opens and closes the value
// after blanks are trimmed, the first matching key and the first matching section win, a line
// starting with ';' after blanks is a comment, and a default loses only its trailing blanks. A
// 3000-character value is cut to 2047, and one of exactly 2047 is kept whole.
const Lookup kLookups[] = {
    {"OnlyKeyPresent", "[DataBase]\r\nHost=db1\r\n", "DataBase", "Host", "localhost", "db1"},
    {"OtherKeyOfSameFileDefaults", "[DataBase]\r\nHost=db1\r\n", "DataBase", "Database", "Tavolix_Data",
     "Tavolix_Data"},
    {"EmptyValueIsNotDefault", "[DataBase]\r\nPassword=\r\nHost=h\r\n", "DataBase", "Password", "secret", ""},
    {"EmptyValueWithBlanks", "[DataBase]\r\nPassword=  \t\r\n", "DataBase", "Password", "secret", ""},
    {"AbsentKey", "[DataBase]\r\nHost=h\r\n", "DataBase", "Port", "0", "0"},
    {"MissingSection", "[Other]\r\nHost=h\r\n", "DataBase", "Host", "localhost", "localhost"},
    {"EmptyFile", "", "DataBase", "Host", "localhost", "localhost"},
    {"SectionInLowerCase", "[database]\r\nHost=db1\r\n", "DataBase", "Host", "x", "db1"},
    {"KeyInAnyCase", "[DataBase]\r\nhOST=db1\r\n", "DATABASE", "host", "x", "db1"},
    {"AccentedNamesIgnoreCase", "[Be\xE1ll\xEDt\xE1s]\r\n\xC1R=1\r\n", "BEÁLLÍTÁS", "ár", "x", "1"},
    {"DoubleQuotesRemoved", "[DataBase]\r\nHost=\"db1\"\r\n", "DataBase", "Host", "x", "db1"},
    {"SingleQuotesRemoved", "[DataBase]\r\nHost='db1'\r\n", "DataBase", "Host", "x", "db1"},
    {"BlanksInsideQuotesKept", "[DataBase]\r\nHost=\" db1 \"\r\n", "DataBase", "Host", "x", " db1 "},
    {"EmptyQuotes", "[DataBase]\r\nHost=\"\"\r\n", "DataBase", "Host", "x", ""},
    {"MixedQuotesKept", "[DataBase]\r\nHost=\"db1'\r\n", "DataBase", "Host", "x", "\"db1'"},
    {"OpeningQuoteOnlyKept", "[DataBase]\r\nHost=\"db1\r\n", "DataBase", "Host", "x", "\"db1"},
    {"InnerQuotesKept", "[DataBase]\r\nHost=a\"b\"\r\n", "DataBase", "Host", "x", "a\"b\""},
    {"LoneQuoteKept", "[DataBase]\r\nHost=\"\r\n", "DataBase", "Host", "x", "\""},
    {"BlanksAroundEverything", "  [ DataBase ]  \r\n \t Host \t=  db1 \t \r\n", "DataBase", "Host", "x", "db1"},
    {"BlanksAroundQuotedValue", "[DataBase]\r\nHost=  'db1'  \r\n", "DataBase", "Host", "x", "db1"},
    {"BlanksInsideValueKept", "[DataBase]\r\nHost=my  db\r\n", "DataBase", "Host", "x", "my  db"},
    {"EqualsInsideValue", "[DataBase]\r\nPassword=a=b;c\r\n", "DataBase", "Password", "x", "a=b;c"},
    {"LongValueCut", longValueLine(3000), "DataBase", "Host", "x", QString(2047, u'x')},
    {"ValueOfExactLimitKept", longValueLine(2047), "DataBase", "Host", "x", QString(2047, u'x')},
    {"Cp1250Decoded", "[DataBase]\r\nUser=\xC1rv\xEDzt\xFBr\xF5 \x8A\x80\r\n", "DataBase", "User", "x",
     QStringLiteral("Árvíztűrő Š€")},
    {"CommentLineSkipped", "[DataBase]\r\n;Host=bad\r\nHost=good\r\n", "DataBase", "Host", "x", "good"},
    {"IndentedCommentSkipped", "[DataBase]\r\n  ;Host=bad\r\n", "DataBase", "Host", "x", "x"},
    {"CommentedSectionSkipped", ";[DataBase]\r\nHost=bad\r\n", "DataBase", "Host", "x", "x"},
    {"FirstKeyWins", "[DataBase]\r\nHost=a\r\nHOST=b\r\n", "DataBase", "Host", "x", "a"},
    {"FirstSectionWins", "[DataBase]\r\nHost=a\r\n[database]\r\nHost=b\r\nUser=u\r\n", "DataBase", "User", "x",
     "x"},
    {"KeyOfOtherSectionNotSeen", "[Other]\r\nHost=o\r\n[DataBase]\r\nUser=u\r\n", "DataBase", "Host", "x", "x"},
    {"KeyBeforeAnySectionNotSeen", "Host=o\r\n[DataBase]\r\n", "DataBase", "Host", "x", "x"},
    {"LineWithoutEqualsIgnored", "[DataBase]\r\nHost\r\n", "DataBase", "Host", "x", "x"},
    {"LfLineEnds", "[Other]\nHost=o\n[DataBase]\nHost=db1\n", "DataBase", "Host", "x", "db1"},
    {"CrLineEnds", "[Other]\rHost=o\r[DataBase]\rHost=db1\r", "DataBase", "Host", "x", "db1"},
    {"MixedLineEnds", "[Other]\r\nHost=o\n[DataBase]\rHost=db1", "DataBase", "Host", "x", "db1"},
    {"Utf8MarkSkippedAndDecoded", "\xEF\xBB\xBF[DataBase]\r\nUser=\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91\r\n",
     "DataBase", "User", "x", QStringLiteral("Árvíztűrő")},
    {"LastLineWithoutLineEnd", "[DataBase]\r\nHost=db1", "DataBase", "Host", "x", "db1"},
    {"DefaultLosesTrailingBlanks", "[DataBase]\r\n", "DataBase", "Host", "  local host \t", "  local host"},
};

class ProfileLookupTest : public ::testing::TestWithParam<Lookup>
{
};

TEST_P(ProfileLookupTest, FindsTheValueAsWindowsWould)
{
    const Lookup& l = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Tavolix.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(l.file), l.file.size());
    file.close();

    // Section, key and default are written as UTF-8 in the table, so the accented names reach the
    // reader as the right characters.
    const auto utf8 = [](const char* s) { return QString::fromUtf8(s); };
    const QString got = readProfileString(path, utf8(l.section), utf8(l.key), utf8(l.defaultValue));
    EXPECT_EQ(got.toStdString(), l.expected.toStdString());
}

#ifdef Q_OS_WIN
// Detects Wine by the wine_get_version export of its ntdll.dll.
bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Where Wine's reader is known to differ from Windows' (whose rules ours
// follows), the case is said to be skipped there, with the difference.
const char* wineDiffers(const std::string& lookup)
{
    // Only these two named cases are skipped, and only when underWine also holds.
    if (lookup == "DefaultLosesTrailingBlanks")
        return "Wine keeps the default's trailing blanks; Windows removes them";
    if (lookup == "AccentedNamesIgnoreCase")
        return "Wine matches section and key names without regard to case for unaccented letters only";
    return nullptr;
}

// The same files through Windows' own reader, whose rules ours follows.
TEST_P(ProfileLookupTest, WindowsOwnReaderAgrees)
{
    const Lookup& l = GetParam();
    if (const char* difference = wineDiffers(l.name); difference && underWine())
        GTEST_SKIP() << "under Wine, which differs from Windows here: " << difference;
    // A file needs the ANSI code page only if it has a byte of 0x80 or above and does not start
    // with the UTF-8 byte-order mark.
    const bool eightBit = !l.file.startsWith("\xEF\xBB\xBF")
        && std::any_of(l.file.begin(), l.file.end(), [](char c) { return uchar(c) >= 0x80; });
    // Windows decodes a file without a byte-order mark with the system's ANSI
    // code page; the ERP's files are Windows-1250, as on a Hungarian system.
    if (eightBit && GetACP() != 1250)
        GTEST_SKIP() << "the system's ANSI code page is " << GetACP() << ", not 1250";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("Tavolix.ini")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(l.file), l.file.size());
    file.close();

    const auto wide = [](const QString& s) { return reinterpret_cast<LPCWSTR>(s.utf16()); };
    const QString section = QString::fromUtf8(l.section), key = QString::fromUtf8(l.key),
                  defaultValue = QString::fromUtf8(l.defaultValue);
    // GetPrivateProfileStringW copies at most the buffer size less one character and returns the
    // count without the terminator, so the 3000-character value comes back as 2047 characters,
    // matching the LongValueCut case.
    std::vector<wchar_t> buffer(2048);
    const DWORD length = GetPrivateProfileStringW(wide(section), wide(key), wide(defaultValue), buffer.data(),
                                                  DWORD(buffer.size()), wide(path));
    EXPECT_EQ(QString::fromWCharArray(buffer.data(), int(length)).toStdString(), l.expected.toStdString());
}
#endif

// Names each instance after its Lookup name instead of its index.
INSTANTIATE_TEST_SUITE_P(Files, ProfileLookupTest, ::testing::ValuesIn(kLookups),
                         [](const ::testing::TestParamInfo<Lookup>& param) { return std::string(param.param.name); });

TEST(ProfileFile, MissingFileGivesDefaultsAndUnreadableOneThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two kinds of missing path, one with missing parent folders, and one path that exists but is
    // a folder.
    const struct
    {
        QString path;
        bool throws;
    } cases[] = {
        {dir.filePath(QStringLiteral("absent.ini")), false},
        {dir.filePath(QStringLiteral("absent/also/absent.ini")), false},
        {dir.path(), true}, // exists, but a folder cannot be read as a file
    };
    for (const auto& c : cases) {
        if (c.throws) {
            EXPECT_THROW(ProfileFile{c.path}, ProfileReadError) << c.path.toStdString();
        } else {
            // A missing file reads as empty: any lookup gives the default.
            EXPECT_EQ(ProfileFile(c.path).value(QStringLiteral("DataBase"), QStringLiteral("Host"),
                                                 QStringLiteral("localhost")),
                      QStringLiteral("localhost"));
        }
    }
}

} // namespace
