#pragma once
// TField: one column of a dataset. It holds the column's description; values
// live in the dataset's rows, and a field reads and writes the dataset's
// current record (the current row, or its edit buffer while editing). Views
// read any other row by its number.

#include <QString>
#include <QVariant>

class TDataSet;

enum class TFieldType { String, Integer, Float };

struct FieldDef {
    QString name;                 // lower case, as the server names the column
    TFieldType type = TFieldType::String;
    int size = 0;                 // characters, for text fields; 0: unlimited
    bool readOnly = false;
    bool visible = true;
    bool required = false;
};

// Two field values are the same: both NULL, or equal.
bool sameValue(const QVariant& a, const QVariant& b);

class TField {
public:
    TField(TDataSet* dataSet, FieldDef def, int index);

    const QString& FieldName() const { return def_.name; }
    TFieldType DataType() const { return def_.type; }
    int Size() const { return def_.size; }
    int Index() const { return index_; }
    bool ReadOnly() const { return def_.readOnly; }
    void setReadOnly(bool v) { def_.readOnly = v; }
    bool Visible() const { return def_.visible; }
    void setVisible(bool v) { def_.visible = v; }
    bool Required() const { return def_.required; }
    void setRequired(bool v) { def_.required = v; }
    // Characters the grid reserves for the column: the text size, 10 for numbers.
    int DisplayWidth() const;
    bool isNumeric() const { return def_.type != TFieldType::String; }
    TDataSet* DataSet() const { return dataSet_; }

    // Reading the current record. A null reads as the empty text and as 0.
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    double AsFloat() const;
    qint64 AsInteger() const;
    // Reading any row (0-based; the edit buffer for the row being edited).
    QVariant ValueAt(int row) const;
    // The text a grid shows for a row: numbers in general format with the
    // regional decimal separator, a null as the empty text.
    QString DisplayTextAt(int row) const { return textOf(ValueAt(row)); }

    // Writing the active record (the dataset must be in edit or insert state).
    // A text is cut to the field's size; a number field takes a QVariant number.
    void setValue(const QVariant& v);
    void Clear() { setValue(QVariant()); }
    // Text as a user typed it: for number fields the empty text stores null and
    // a text that is no number raises EConvertError ("'x' is not a valid
    // floating point value").
    void setAsString(const QString& text);

    // Converts a value to this field's type (text cut to size). Public for the
    // dataset's use when it loads rows.
    QVariant coerce(const QVariant& v) const;

private:
    QString textOf(const QVariant& v) const;

    TDataSet* dataSet_;
    FieldDef def_;
    int index_;
};
