/*
 * Implements TField by forwarding every read and write to the dataset's active record, or to a
 * given row, so a field holds no value of its own. Writes pass through coerce, which converts to
 * the field's type and cuts text to size. setAsString parses typed text first, raising
 * EConvertError when a number field's text is no number.
 */
#include "db/Field.h"

#include "db/DataSet.h"
#include "db/Errors.h"
#include "platform/NumberText.h"
#include "platform/RegionalSettings.h"

bool sameValue(const QVariant& a, const QVariant& b)
{
    // A null matches only another null, whatever the other value holds.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

TField::TField(TDataSet* dataSet, FieldDef def, int index)
    : dataSet_(dataSet), def_(std::move(def)), index_(index)
{
}

int TField::DisplayWidth() const
{
    if (isNumeric())
        return 10;
    // A text field with no size (0) gets 20 characters; size 8 gives 8.
    return def_.size > 0 ? def_.size : 20;
}

QVariant TField::Value() const { return dataSet_->activeValue(index_); }

bool TField::IsNull() const { return Value().isNull(); }

QVariant TField::ValueAt(int row) const { return dataSet_->valueAt(row, index_); }

QString TField::AsString() const { return textOf(Value()); }

QString TField::textOf(const QVariant& v) const
{
    if (v.isNull())
        return {};
    // Float values use the regional decimal separator; integers and text use QVariant's own text.
    if (def_.type == TFieldType::Float)
        return platform::formatGeneral15(v.toDouble(), platform::regional::decimalSeparator());
    return v.toString();
}

double TField::AsFloat() const { return Value().toDouble(); }

qint64 TField::AsInteger() const { return Value().toLongLong(); }

QVariant TField::coerce(const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (def_.type) {
    case TFieldType::String: {
        QString s = v.toString();
        // Only a positive size limits text: size 5 turns "abcdefg" into "abcde".
        if (def_.size > 0 && s.size() > def_.size)
            s.truncate(def_.size);
        return s;
    }
    case TFieldType::Integer:
        return v.toLongLong();
    case TFieldType::Float:
        return v.toDouble();
    }
    return v;
}

void TField::setValue(const QVariant& v)
{
    dataSet_->setActiveValue(index_, coerce(v));
}

void TField::setAsString(const QString& text)
{
    if (!isNumeric()) {
        setValue(text);
        return;
    }
    // Blank or all-space text stores null instead of failing to parse.
    if (text.trimmed().isEmpty()) {
        setValue(QVariant());
        return;
    }
    if (def_.type == TFieldType::Integer) {
        bool ok = false;
        // Surrounding spaces are accepted, so " 42 " stores 42; the error message quotes the text
        // as typed.
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
        setValue(n);
        return;
    }
    const std::optional<double> d = platform::parseRegionalNumber(text, platform::regional::decimalSeparator());
    if (!d)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    setValue(*d);
}
