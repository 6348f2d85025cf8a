/*
 * Builds the text of EReportTextError from where the character sits (file, 1-based data row,
 * column) and picks one of three wordings by the character: the field separator, a line break, or
 * any other character, which is worded as one Windows-1250 cannot hold.
 */
#include "export/ReportTextError.h"

namespace {

QString codePointOf(char32_t character)
{
    // Upper-case hexadecimal, padded with zeros to at least four digits: 0xD gives "U+000D", while
    // 0x1F600 stays "U+1F600".
    return QStringLiteral("U+") + QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString messageFor(const QString& fileName, int row, const QString& column, char32_t character, const QString& value)
{
    const QString where = QStringLiteral("%1, data row %2, column %3: ").arg(fileName, QString::number(row), column);
    // Only this wording quotes value; the other two leave it out of the message.
    if (character == U';')
        return where + QStringLiteral("the value \u201C%1\u201D holds the field separator \";\" (U+003B), which would "
                                      "give the line one field more than its header")
                           .arg(value);
    if (character == U'\r' || character == U'\n')
        return where + QStringLiteral("a line break (%1, %2) would split the record")
                           .arg(character == U'\r' ? QStringLiteral("CR") : QStringLiteral("LF"), codePointOf(character));
    // fromUcs4 with one code point shows a character above U+FFFF whole, as its surrogate pair.
    return where + QStringLiteral("the character \u201C%1\u201D (%2) cannot be written in Windows-1250")
                       .arg(QString::fromUcs4(&character, 1), codePointOf(character));
}

} // namespace

EReportTextError::EReportTextError(const QString& fileName, int row, const QString& column, char32_t character,
                                   const QString& value)
    : Exception(messageFor(fileName, row, column, character, value))
    , fileName_(fileName)
    , row_(row)
    , column_(column)
    , character_(character)
    , value_(value)
{
}

// Uses the same formatting as the message, so the two always agree.
QString EReportTextError::codePoint() const { return codePointOf(character_); }
