#include "db/ValueText.h"

#include <QDate>
#include <charconv>
#include <cmath>

namespace {

constexpr Oid kBoolOid = 16, kInt8Oid = 20, kInt4Oid = 23, kFloat8Oid = 701, kDateOid = 1082;

QByteArray doubleText(double d)
{
    if (std::isnan(d))
        return QByteArrayLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, int(res.ptr - buf));
}

} // namespace

ServerText serverText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return {false, v.toDate().toString(Qt::ISODate).toLatin1(), kDateOid};
    case QMetaType::Int:
    case QMetaType::Short:
        return {false, QByteArray::number(v.toInt()), kInt4Oid};
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Long:
        return {false, QByteArray::number(v.toLongLong()), kInt8Oid};
    case QMetaType::Double:
    case QMetaType::Float:
        return {false, doubleText(v.toDouble()), kFloat8Oid};
    case QMetaType::Bool:
        return {false, v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false"), kBoolOid};
    default:
        return {false, v.toString().toUtf8(), 0};
    }
}

void appendCopyValue(QByteArray& line, const QVariant& v)
{
    const ServerText t = serverText(v);
    if (t.null) {
        line += "\\N";
        return;
    }
    for (const char c : t.text) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c; break;
        }
    }
}
