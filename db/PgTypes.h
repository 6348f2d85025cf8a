#pragma once
// The server's type numbers (OIDs) of the built-in types the program reads and
// sends; fixed by PostgreSQL (pg_type.dat).

#include <libpq-fe.h>

namespace pgtype {
inline constexpr Oid kBool = 16;
inline constexpr Oid kInt8 = 20;
inline constexpr Oid kInt2 = 21;
inline constexpr Oid kInt4 = 23;
inline constexpr Oid kOid = 26;
inline constexpr Oid kFloat4 = 700;
inline constexpr Oid kFloat8 = 701;
inline constexpr Oid kBpchar = 1042;
inline constexpr Oid kVarchar = 1043;
inline constexpr Oid kDate = 1082;
inline constexpr Oid kNumeric = 1700;
} // namespace pgtype
