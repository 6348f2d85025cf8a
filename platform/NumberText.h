#pragma once

// Numbers as the report files and the clerk see them: the general format with
// 15 significant digits and the user's regional decimal separator. The
// separator is a parameter (see RegionalSettings) so the layout can be tested
// under any regional settings.

#include <QChar>
#include <QString>

#include <optional>

namespace platform {

// The value rounded to 15 significant digits, no thousands separator, no
// trailing zeros, the separator only when there are decimals. Fixed notation
// when the rounded magnitude is in [0.0001, 1e15), otherwise scientific
// ("1,5E-7", "1E15": no plus sign, no leading zeros in the exponent).
// The choice between the two is made on the rounded value, so
// 999999999999999.9 gives "1E15". Zero, negative zero included, is "0".
// NaN and the infinities give "NAN", "INF" and "-INF", the texts the original
// Delphi program printed for them.
QString formatGeneral15(double value, QChar decimalSeparator);

// Reads a number typed with the regional separator: blanks around, an
// optional sign, digits with at most one separator (at least one digit in
// all), and an optional exponent "E"/"e" with an optional sign and digits.
// No thousands separators. Anything else, and a magnitude too large or too
// small for a double, gives nullopt.
std::optional<double> parseRegionalNumber(const QString& text, QChar decimalSeparator);

} // namespace platform
