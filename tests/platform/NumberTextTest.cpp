/*
 * Tests formatGeneral15, which writes a double rounded to 15 significant digits with the given
 * decimal separator, in fixed notation from 0.0001 up to below 1E15 and in E notation otherwise,
 * and parseRegionalNumber, which reads a whole, well-formed number under a given separator and
 * gives nothing for anything else. The formatting table also feeds a third test that reads every
 * finite formatted text back and expects the double rounded to 15 significant digits.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

using platform::formatGeneral15;
using platform::parseRegionalNumber;

namespace {

struct Formatted
{
    double value;
    // The text with '.' is derived by replacing each ',' in this one, so the table stores each
    // value once.
    const char* withComma; // the expected text under ','; '.' gives the same with '.'
};

// Trace: 12345.678901234567 keeps 15 significant digits, giving 12345,6789012346;
// 999999999999999.9 rounds to 1E15 and therefore switches to E notation.
const Formatted kFormatted[] = {
    {3, "3"},
    {100, "100"},
    {2.5, "2,5"},
    {-1.25, "-1,25"},
    {-0.5, "-0,5"},
    {0.1, "0,1"},
    {0.1 + 0.2, "0,3"},
    {1.0 / 3, "0,333333333333333"},
    {-2.0 / 3, "-0,666666666666667"},
    {123.456, "123,456"},
    {12345.678901234567, "12345,6789012346"},
    {0.0, "0"},
    {-0.0, "0"},
    // fixed notation from 0.0001 up to below 1e15
    {0.0001, "0,0001"},
    {0.00012, "0,00012"},
    {0.00001, "1E-5"},
    {2.5e-5, "2,5E-5"},
    {-1.5e-10, "-1,5E-10"},
    {1e14, "100000000000000"},
    {999999999999999, "999999999999999"},
    {-999999999999999, "-999999999999999"},
    {1e15, "1E15"},
    {1.5e15, "1,5E15"},
    {123456789012345678.0, "1,23456789012346E17"},
    {1e100, "1E100"},
    // the rounded value decides the notation
    {999999999999999.9, "1E15"},
    {0.000099999999999999999, "0,0001"},
    {9.99999999999999e-5, "9,99999999999999E-5"},
    {0.99999999999999999, "1"},
    {9.9999999999999999, "10"},
    // the ends of the double range
    {DBL_MAX, "1,79769313486232E308"},
    {-DBL_MIN, "-2,2250738585072E-308"},
    {5e-324, "4,94065645841247E-324"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

class FormatGeneral15Test : public ::testing::TestWithParam<Formatted>
{
};

TEST_P(FormatGeneral15Test, WritesTheRoundedValueUnderBothSeparators)
{
    const Formatted& f = GetParam();
    const QString comma = QString::fromLatin1(f.withComma);
    QString point = comma;
    // No expected text holds a comma other than the decimal separator, so the replacement changes
    // nothing else.
    point.replace(u',', u'.');
    EXPECT_EQ(formatGeneral15(f.value, u',').toStdString(), comma.toStdString());
    EXPECT_EQ(formatGeneral15(f.value, u'.').toStdString(), point.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Values, FormatGeneral15Test, ::testing::ValuesIn(kFormatted));

struct Parsed
{
    const char16_t* text;
    char16_t separator;
    std::optional<double> expected;
};

// Only the given separator is accepted; blanks around the number, a sign and an exponent with
// optional sign are allowed, while grouping, a second separator, inf, nan, hex, non-ASCII digits
// and an overflowing exponent give no value.
const Parsed kParsed[] = {
    {u"12,5", u',', 12.5},
    {u"12.5", u',', std::nullopt},
    {u"12.5", u'.', 12.5},
    {u"12,5", u'.', std::nullopt},
    {u"5", u',', 5},
    {u"-2,5", u',', -2.5},
    {u"+7", u',', 7},
    {u" \t 3,25 ", u',', 3.25},
    {u",5", u',', 0.5},
    {u"5,", u',', 5},
    {u"1E3", u',', 1000},
    {u"1e-3", u',', 0.001},
    {u"2,5E+2", u',', 250},
    {u"0,1", u',', 0.1},
    {u"", u',', std::nullopt},
    {u"   ", u',', std::nullopt},
    {u"abc", u',', std::nullopt},
    {u",", u',', std::nullopt},
    {u"-", u',', std::nullopt},
    {u"1,2,3", u',', std::nullopt},
    {u"1 000", u',', std::nullopt},
    {u"1.000,5", u',', std::nullopt},
    {u"1E", u',', std::nullopt},
    {u"1E+", u',', std::nullopt},
    {u"E5", u',', std::nullopt},
    {u"1E2,5", u',', std::nullopt},
    {u"--1", u',', std::nullopt},
    {u"12abc", u',', std::nullopt},
    {u"inf", u',', std::nullopt},
    {u"nan", u',', std::nullopt},
    {u"0x10", u',', std::nullopt},
    {u"1e999", u',', std::nullopt},
    {u"\u0661\u0662", u',', std::nullopt}, // digits, but not ASCII ones
};

class ParseRegionalNumberTest : public ::testing::TestWithParam<Parsed>
{
};

TEST_P(ParseRegionalNumberTest, ReadsOnlyWellFormedNumbers)
{
    const Parsed& p = GetParam();
    const QString text = QStringView(p.text).toString();
    EXPECT_EQ(parseRegionalNumber(text, QChar(p.separator)), p.expected) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseRegionalNumberTest, ::testing::ValuesIn(kParsed));

TEST(NumberText, FormattedFiniteValuesReadBackToTheirRoundedValue)
{
    for (const Formatted& f : kFormatted) {
        // NaN and the infinities have no finite rounded value to compare with.
        if (!std::isfinite(f.value))
            continue;
        char digits[64];
        // Scientific notation with 14 digits after the point gives 15 significant digits; e.g.
        // 1.0/3 gives 3.33333333333333e-01, and reading that back gives the expected rounded
        // double.
        const auto written = std::to_chars(digits, digits + sizeof digits, f.value, std::chars_format::scientific, 14);
        double rounded = 0;
        // DBL_MAX rounded to 15 digits is 1.79769313486232e308, beyond the largest double, so
        // from_chars reports out of range.
        if (std::from_chars(digits, written.ptr, rounded).ec != std::errc())
            continue; // DBL_MAX rounds up beyond the double range

        for (const QChar separator : {QChar(u','), QChar(u'.')}) {
            const QString text = formatGeneral15(f.value, separator);
            EXPECT_EQ(parseRegionalNumber(text, separator), rounded) << text.toStdString();
        }
    }
}

} // namespace
