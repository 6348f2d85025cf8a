#pragma once
// The months the program reports on: those of the years the window's year box
// offers, and the same on the command line.

namespace monthRange {
inline constexpr int kFirstYear = 2023;
inline constexpr int kLastYear = 2100;
} // namespace monthRange
