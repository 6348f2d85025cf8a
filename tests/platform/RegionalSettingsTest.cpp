/*
 * Checks the separators taken from a Qt locale, the process-wide overrides, and, on Windows,
 * agreement with the user's settings. A table of locale names drives a parameterized test of
 * decimalSeparatorOf and timeSeparatorOf. Nested ScopedRegionalSettings objects must each replace
 * the values that decimalSeparator and timeSeparator return, and must hand back the enclosing
 * values as each scope closes, innermost first. On Windows, after reload, the two separators must
 * match what GetLocaleInfoW gives for the user's default locale.
 */
#include "platform/RegionalSettings.h"

#include <gtest/gtest.h>

using platform::ScopedRegionalSettings;
namespace regional = platform::regional;

namespace {

// One row of expectations: a Qt locale name, and the decimal and time separators the two functions
// must return for it.
struct LocaleSeparators
{
    const char* locale;
    char16_t decimal;
    char16_t time;
};

// Taken from Qt's locale data; Finnish and Danish write the time with a period.
const LocaleSeparators kLocales[] = {
    {"hu_HU", u',', u':'},
    {"en_US", u'.', u':'}, // "h:mm AP": the separator follows the hour
    {"de_DE", u',', u':'},
    {"fi_FI", u',', u'.'},
    {"da_DK", u',', u'.'},
    {"C", u'.', u':'},
};

class LocaleSeparatorsTest : public ::testing::TestWithParam<LocaleSeparators>
{
};

TEST_P(LocaleSeparatorsTest, TakesSeparatorsFromTheLocale)
{
    const LocaleSeparators& l = GetParam();
    const QLocale locale(QString::fromLatin1(l.locale));
    EXPECT_EQ(regional::decimalSeparatorOf(locale), QChar(l.decimal)) << l.locale;
    // On failure the locale's short time format is printed too, so the pattern the time separator
    // should come from can be seen.
    EXPECT_EQ(regional::timeSeparatorOf(locale), QChar(l.time))
        << l.locale << " " << locale.timeFormat(QLocale::ShortFormat).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleSeparatorsTest, ::testing::ValuesIn(kLocales));

TEST(RegionalSettings, ScopedOverridesNestAndRestore)
{
    const QChar outerDecimal = regional::decimalSeparator();
    const QChar outerTime = regional::timeSeparator();
    // Each pair differs from the pair around it, so a scope that fails to restore would show its
    // own values leaking outward.
    const struct
    {
        char16_t decimal;
        char16_t time;
    } overrides[] = {{u',', u'.'}, {u'.', u':'}, {u'#', u'-'}};
    {
        ScopedRegionalSettings a(overrides[0].decimal, overrides[0].time);
        {
            ScopedRegionalSettings b(overrides[1].decimal, overrides[1].time);
            {
                ScopedRegionalSettings c(overrides[2].decimal, overrides[2].time);
                EXPECT_EQ(regional::decimalSeparator(), QChar(overrides[2].decimal));
                EXPECT_EQ(regional::timeSeparator(), QChar(overrides[2].time));
            }
            EXPECT_EQ(regional::decimalSeparator(), QChar(overrides[1].decimal));
            EXPECT_EQ(regional::timeSeparator(), QChar(overrides[1].time));
        }
        EXPECT_EQ(regional::decimalSeparator(), QChar(overrides[0].decimal));
        EXPECT_EQ(regional::timeSeparator(), QChar(overrides[0].time));
    }
    // Once the outermost scope ends, the values read before any override must be back.
    EXPECT_EQ(regional::decimalSeparator(), outerDecimal);
    EXPECT_EQ(regional::timeSeparator(), outerTime);
}

} // namespace

#ifdef Q_OS_WIN
#include <windows.h>

namespace {

QString userLocaleInfo(LCTYPE what)
{
    wchar_t buffer[16] = {};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, what, buffer, 16);
    // GetLocaleInfoW counts the terminating null, so n - 1 characters are kept: ":" comes back as
    // 2 and gives one character. A failure returns 0 and an empty value returns 1, and both give
    // an empty string.
    return n > 1 ? QString::fromWCharArray(buffer, n - 1) : QString();
}

// The separators the program writes with are the ones of the user's regional
// settings, as Windows reports them.
TEST(RegionalSettings, AgreesWithTheUsersRegionalSettings)
{
    // The comparison is made after reload, against the settings as Windows reports them at that
    // moment.
    regional::reload();
    EXPECT_EQ(QString(regional::decimalSeparator()).toStdString(), userLocaleInfo(LOCALE_SDECIMAL).toStdString());
    const QString time = userLocaleInfo(LOCALE_STIME);
    // Only the first character of the time separator counts, and an empty answer is expected to
    // mean ':'.
    EXPECT_EQ(QString(regional::timeSeparator()).toStdString(), (time.isEmpty() ? QStringLiteral(":") : time.left(1)).toStdString());
}

} // namespace
#endif
