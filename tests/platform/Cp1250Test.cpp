#include "platform/Cp1250.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

using platform::Cp1250Error;
using platform::fromCp1250;
using platform::toCp1250;

namespace {

struct Letter
{
    const char16_t* text;
    unsigned char byte;
};

// The Hungarian alphabet's accented letters plus the characters of the high
// half most likely to appear in ERP texts, with their Windows-1250 bytes.
const Letter kLetters[] = {
    {u"á", 0xE1}, {u"é", 0xE9}, {u"í", 0xED}, {u"ó", 0xF3}, {u"ö", 0xF6}, {u"ő", 0xF5},
    {u"ú", 0xFA}, {u"ü", 0xFC}, {u"ű", 0xFB}, {u"Á", 0xC1}, {u"É", 0xC9}, {u"Í", 0xCD},
    {u"Ó", 0xD3}, {u"Ö", 0xD6}, {u"Ő", 0xD5}, {u"Ú", 0xDA}, {u"Ü", 0xDC}, {u"Ű", 0xDB},
    {u"€", 0x80}, {u"„", 0x84}, {u"”", 0x94}, {u"–", 0x96}, {u"Š", 0x8A}, {u"ž", 0x9E},
    {u"\u00A0", 0xA0}, {u"ł", 0xB3}, {u"č", 0xE8}, {u"˙", 0xFF}, {u"A", 0x41}, {u"~", 0x7E},
};

class Cp1250LetterTest : public ::testing::TestWithParam<Letter>
{
};

TEST_P(Cp1250LetterTest, EncodesAndDecodesToItsByte)
{
    const Letter& l = GetParam();
    const QString text = QStringView(l.text).toString();
    const QByteArray bytes(1, static_cast<char>(l.byte));
    EXPECT_EQ(toCp1250(text), bytes) << text.toStdString();
    EXPECT_EQ(fromCp1250(bytes), text) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Letters, Cp1250LetterTest, ::testing::ValuesIn(kLetters));

TEST(Cp1250, EveryByteSurvivesDecodeAndEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString decoded = fromCp1250(all);
    ASSERT_EQ(decoded.size(), 256);
    EXPECT_EQ(toCp1250(decoded), all);
}

TEST(Cp1250, HighHalfAgreesWithQtCodec)
{
    // An independent check of the whole table wherever Qt has the code page.
    QStringDecoder qtDecoder("windows-1250");
    if (!qtDecoder.isValid())
        GTEST_SKIP() << "Qt has no windows-1250 codec here";
    for (int b = 0x80; b < 0x100; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        const QString expected = qtDecoder.decode(byte);
        EXPECT_EQ(fromCp1250(byte), expected) << "byte 0x" << std::hex << b;
    }
}

struct Unmappable
{
    const char16_t* text;
    qsizetype index;
    char32_t character;
};

const Unmappable kUnmappable[] = {
    {u"ñ", 0, U'ñ'},
    {u"Piñata", 2, U'ñ'},
    {u"őű€ñ", 3, U'ñ'},    // preceding non-ASCII characters count once each
    {u"ab日本", 2, U'日'},  // only the first one is reported
    {u"ok😀x", 2, U'😀'},  // a surrogate pair is one character at its first unit
    {u"x\xD800y", 1, 0xD800}, // a lone surrogate
    {u"Ä\u00A0ß©Ÿ", 4, U'Ÿ'}, // Ÿ sits at 0x9F of Windows-1252, not here
};

class Cp1250UnmappableTest : public ::testing::TestWithParam<Unmappable>
{
};

TEST_P(Cp1250UnmappableTest, ThrowsWithCharacterAndIndex)
{
    const Unmappable& u = GetParam();
    const QString text = QStringView(u.text).toString();
    try {
        const QByteArray bytes = toCp1250(text);
        FAIL() << "no error for " << text.toStdString() << ", got " << bytes.toHex().toStdString();
    } catch (const Cp1250Error& e) {
        EXPECT_EQ(e.index(), u.index);
        EXPECT_EQ(e.character(), u.character);
        EXPECT_EQ(e.characterText(), QString::fromUcs4(&u.character, 1));
        EXPECT_NE(std::string(e.what()).find(e.characterText().toStdString()), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Characters, Cp1250UnmappableTest, ::testing::ValuesIn(kUnmappable));

} // namespace

#ifdef Q_OS_WIN
#include <windows.h>

namespace {

// Every byte as Windows' own conversion of code page 1250 reads it, and back.
TEST(Cp1250, AgreesWithWindowsConversion)
{
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        wchar_t wide[2] = {};
        const int n = MultiByteToWideChar(1250, 0, &byte, 1, wide, 2);
        ASSERT_EQ(n, 1) << "byte " << b;
        const QString windows = QString::fromWCharArray(wide, n);
        EXPECT_EQ(fromCp1250(QByteArray(1, byte)), windows) << "byte " << b;

        char back[4] = {};
        BOOL defaulted = FALSE;
        const int m = WideCharToMultiByte(1250, WC_NO_BEST_FIT_CHARS, wide, 1, back, sizeof back, nullptr, &defaulted);
        ASSERT_EQ(m, 1) << "byte " << b;
        EXPECT_FALSE(defaulted) << "byte " << b;
        EXPECT_EQ(toCp1250(windows), QByteArray(back, m)) << "byte " << b;
    }
}

// A character Windows cannot write in code page 1250 is one toCp1250 refuses.
TEST(Cp1250, RefusesWhatWindowsCannotWrite)
{
    for (const char16_t c : {u'ñ', u'ø', u'Ω', u'€', u'ő', u'ŵ', u'あ'}) {
        const wchar_t wide = wchar_t(c);
        char out[4] = {};
        BOOL defaulted = FALSE;
        WideCharToMultiByte(1250, WC_NO_BEST_FIT_CHARS, &wide, 1, out, sizeof out, nullptr, &defaulted);
        bool refused = false;
        try {
            toCp1250(QString(QChar(c)));
        } catch (const Cp1250Error&) {
            refused = true;
        }
        EXPECT_EQ(refused, bool(defaulted)) << "U+" << std::hex << unsigned(c);
    }
}

} // namespace
#endif
