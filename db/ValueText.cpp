/*
 * Turns QVariant values into the text and type the server is sent: serverText picks both by the
 * value's type, EncodedParams keeps those texts alive and lays out the pointer and type arrays
 * libpq takes, and appendCopyValue escapes the same text for a COPY row.
 */
#include "db/ValueText.h"

#include "db/PgTypes.h"

#include <QDate>
#include <charconv>
#include <cmath>

namespace {

// NaN and the infinities get the spellings the server reads for float8; every other value is the
// shortest decimal that reads back as the same double.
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
    // Both invalid and null variants give the default ServerText, which is null and untyped.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return {false, v.toDate().toString(Qt::ISODate).toLatin1(), pgtype::kDate};
    case QMetaType::Int:
    case QMetaType::Short:
        return {false, QByteArray::number(v.toInt()), pgtype::kInt4};
    case QMetaType::LongLong:
    // An unsigned int can exceed int4, so it goes as int8 with Long and LongLong.
    case QMetaType::UInt:
    case QMetaType::Long:
        return {false, QByteArray::number(v.toLongLong()), pgtype::kInt8};
    case QMetaType::Double:
    case QMetaType::Float:
        return {false, doubleText(v.toDouble()), pgtype::kFloat8};
    case QMetaType::Bool:
        return {false, v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false"), pgtype::kBool};
    default:
        // Any other type is sent as its string with type 0, so the server infers the type from the
        // statement.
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
    // Each special byte becomes a two-character escape; for example a, tab, b becomes a,
    // backslash, t, b.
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

EncodedParams::EncodedParams(const QList<QVariant>& params)
{
    texts.reserve(size_t(params.size()));
    for (const QVariant& v : params)
        texts.push_back(serverText(v));
    // An empty but non-null value points at this static empty string, keeping it apart from the
    // nullptr that marks a null.
    static const char empty[] = "";
    // Pointers are taken only after texts is complete, so no later push_back can move the buffers
    // they point into.
    for (const ServerText& t : texts) {
        values.push_back(t.null ? nullptr : t.text.isEmpty() ? empty : t.text.constData());
        types.push_back(t.type);
    }
}
