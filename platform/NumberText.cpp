/*
 * Turns a double into text with 15 significant digits, trailing zeros dropped, in plain or
 * exponent form depending on the rounded exponent, using a given decimal separator. The reverse
 * direction reads a decimal number with an optional sign, that separator and an optional exponent,
 * and returns nothing for any other text. Both sides build or check the ASCII form themselves and
 * hand it to std::to_chars or std::from_chars, so the C locale never takes part.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace platform {

QString formatGeneral15(double value, QChar decimalSeparator)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // -0.0 also compares equal to 0, so it prints as "0" without a sign.
    if (value == 0)
        return QStringLiteral("0");

    // std::to_chars is locale-independent and rounds correctly; its
    // scientific form "d.dddddddddddddde±xx" gives the 15 rounded digits and
    // the exponent of the rounded value.
    char buffer[64];
    // The sign is added separately below; precision 14 in scientific form means one digit before
    // the point and 14 after, i.e. 15 significant digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, 14);
    const std::string text(buffer, result.ptr);
    const std::size_t ePos = text.find('e');
    // Example: 1234.5 gives "1.23450000000000e+03", so digits is "123450000000000", and trimming
    // leaves "12345" with exponent 3.
    std::string digits = text.substr(0, 1) + text.substr(2, ePos - 2);
    const int exponent = std::stoi(text.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    QString out;
    if (value < 0)
        out += u'-';

    const auto appendDigits = [&out](const std::string& s) { out += QLatin1StringView(s.data(), s.size()); };

    // Plain form for rounded exponents from -4 to 14; every other value gets the exponent form.
    if (exponent >= -4 && exponent < 15) {
        if (exponent >= 0) {
            const std::size_t intCount = static_cast<std::size_t>(exponent) + 1;
            // Example: 120000 has digits "12" and intCount 6, so "12" is padded with "0000";
            // 1234.5 has intCount 4 and splits as "1234", separator, "5".
            if (digits.size() <= intCount) {
                appendDigits(digits);
                out += QString(static_cast<qsizetype>(intCount - digits.size()), u'0');
            } else {
                appendDigits(digits.substr(0, intCount));
                out += decimalSeparator;
                appendDigits(digits.substr(intCount));
            }
        } else {
            // Example: 0.00123 has exponent -3, giving "0", the separator, two zeros, then "123".
            out += u'0';
            out += decimalSeparator;
            out += QString(-exponent - 1, u'0');
            appendDigits(digits);
        }
    } else {
        // Example: 1.5e20 gives "1,5E20" with a comma separator, and 2e-7 gives "2E-7"; the
        // exponent gets no plus sign and no padding.
        appendDigits(digits.substr(0, 1));
        if (digits.size() > 1) {
            out += decimalSeparator;
            appendDigits(digits.substr(1));
        }
        out += u'E';
        if (exponent < 0)
            out += u'-';
        out += QString::number(std::abs(exponent));
    }
    return out;
}

std::optional<double> parseRegionalNumber(const QString& text, QChar decimalSeparator)
{
    // Whitespace at either end is allowed and ignored.
    const QString trimmed = text.trimmed();
    // Checked here rather than left to from_chars, which would also take
    // "inf", "nan" and hexadecimal forms.
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(trimmed.size()));
    qsizetype i = 0;
    const auto isDigit = [&](qsizetype at) {
        return at < trimmed.size() && trimmed.at(at) >= u'0' && trimmed.at(at) <= u'9';
    };

    // A leading '+' is consumed but not copied, since std::from_chars does not accept one.
    if (i < trimmed.size() && (trimmed.at(i) == u'+' || trimmed.at(i) == u'-')) {
        if (trimmed.at(i) == u'-')
            ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    while (isDigit(i)) {
        ascii += static_cast<char>(trimmed.at(i++).unicode());
        ++mantissaDigits;
    }
    // The regional separator becomes the '.' that from_chars expects; digits may stand on either
    // side of it alone ("5," and ",5" pass), but a lone separator fails the check below.
    if (i < trimmed.size() && trimmed.at(i) == decimalSeparator) {
        ascii += '.';
        ++i;
        while (isDigit(i)) {
            ascii += static_cast<char>(trimmed.at(i++).unicode());
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0)
        return std::nullopt;
    // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" are refused.
    if (i < trimmed.size() && (trimmed.at(i) == u'e' || trimmed.at(i) == u'E')) {
        ascii += 'e';
        ++i;
        if (i < trimmed.size() && (trimmed.at(i) == u'+' || trimmed.at(i) == u'-'))
            ascii += static_cast<char>(trimmed.at(i++).unicode());
        if (!isDigit(i))
            return std::nullopt;
        while (isDigit(i))
            ascii += static_cast<char>(trimmed.at(i++).unicode());
    }
    // Any leftover character, such as a thousands separator, a unit or a second separator, rejects
    // the whole text.
    if (i != trimmed.size())
        return std::nullopt;

    double value = 0;
    const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // from_chars reports a value beyond double's range, e.g. "1e999", as an error, so this returns
    // nothing rather than infinity.
    if (result.ec != std::errc() || result.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    return value;
}

} // namespace platform
