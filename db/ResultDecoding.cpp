/*
 * Turns result cells into QVariants by a field's type and width, and derives a field definition
 * from a result column's server type; numbers are parsed with std::from_chars, which ignores the
 * locale.
 */
#include "db/ResultDecoding.h"

#include "db/PgTypes.h"

#include <charconv>

QVariant decodeValue(const PgResult& r, int row, int column, TFieldType type, int size)
{
    if (r.isNull(row, column))
        return {};
    const char* raw = r.rawValue(row, column);
    const int len = r.rawLength(row, column);
    // Integer cells come back as qint64, Float cells as double, and String cells as UTF-8 text cut
    // to size UTF-16 units when size is positive.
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
    case pgtype::kInt2:
    case pgtype::kInt4:
    case pgtype::kInt8:
    case pgtype::kOid:
        def.type = TFieldType::Integer;
        break;
    case pgtype::kFloat4:
    case pgtype::kFloat8:
    case pgtype::kNumeric:
        def.type = TFieldType::Float;
        break;
    case pgtype::kVarchar:
    case pgtype::kBpchar:
        // A varchar or bpchar modifier counts four bytes beyond the declared length, so
        // varchar(20) gives 24 and a size of 20; an unlimited column gives -1 and a size of 0.
        def.size = r.columnModifier(column) > 4 ? r.columnModifier(column) - 4 : 0;
        break;
    default:
        break;
    }
    return def;
}
