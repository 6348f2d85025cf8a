#pragma once
// A report value holds a character the file cannot carry: one that
// Windows-1250 cannot represent, a line break (CR or LF), which would split
// the record over two lines, or the field separator ";", which would give the
// line one field more than its header (the files have no quoting). The export
// stops rather than write a substitute; the error says where the character is
// (file, row, column, and for a separator the value) so the data can be
// corrected.

#include "db/Errors.h"

class EReportTextError : public Exception {
public:
    // row: the 1-based data row (the header not counted); column: its header name.
    // value: the whole value, where the message shows it (a ";" in it).
    EReportTextError(const QString& fileName, int row, const QString& column, char32_t character,
                     const QString& value = QString());
    QString className() const override { return QStringLiteral("EReportTextError"); }

    const QString& fileName() const { return fileName_; }
    int row() const { return row_; }
    const QString& column() const { return column_; }
    char32_t character() const { return character_; }
    const QString& value() const { return value_; }

    // The character's code point as Unicode writes it, e.g. "U+000D".
    QString codePoint() const;

private:
    QString fileName_;
    int row_;
    QString column_;
    char32_t character_;
    QString value_;
};
