#include "db/ResultDecoding.h"

#include <charconv>

namespace {
constexpr Oid kInt2Oid = 21, kInt4Oid = 23, kInt8Oid = 20, kOidOid = 26;
constexpr Oid kFloat4Oid = 700, kFloat8Oid = 701, kNumericOid = 1700;
constexpr Oid kVarcharOid = 1043, kBpcharOid = 1042;
} // namespace

QVariant decodeValue(const PgResult& r, int row, int column, TFieldType type, int size)
{
    if (r.isNull(row, column))
        return {};
    const char* raw = r.rawValue(row, column);
    const int len = r.rawLength(row, column);
    switch (type) {
    case TFieldType::Integer: {
        qint64 n = 0;
        std::from_chars(raw, raw + len, n);
        return n;
    }
    case TFieldType::Float: {
        double d = 0;
        std::from_chars(raw, raw + len, d);
        return d;
    }
    case TFieldType::String: {
        QString s = QString::fromUtf8(raw, len);
        if (size > 0 && s.size() > size)
            s.truncate(size);
        return s;
    }
    }
    return {};
}

FieldDef fieldDefFromColumn(const PgResult& r, int column)
{
    FieldDef def;
    def.name = r.columnName(column);
    switch (r.columnType(column)) {
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
        def.type = TFieldType::Integer;
        break;
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        def.type = TFieldType::Float;
        break;
    case kVarcharOid:
    case kBpcharOid:
        def.size = r.columnModifier(column) > 4 ? r.columnModifier(column) - 4 : 0;
        break;
    default:
        break;
    }
    return def;
}
