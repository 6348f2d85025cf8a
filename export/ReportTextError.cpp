#include "export/ReportTextError.h"

namespace {

QString codePointOf(char32_t character)
{
    return QStringLiteral("U+") + QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString messageFor(const QString& fileName, int row, const QString& column, char32_t character)
{
    const QString where = QStringLiteral("%1, data row %2, column %3: ").arg(fileName, QString::number(row), column);
    if (character == U'\r' || character == U'\n')
        return where + QStringLiteral("a line break (%1, %2) would split the record")
                           .arg(character == U'\r' ? QStringLiteral("CR") : QStringLiteral("LF"), codePointOf(character));
    return where + QStringLiteral("the character \u201C%1\u201D (%2) cannot be written in Windows-1250")
                       .arg(QString::fromUcs4(&character, 1), codePointOf(character));
}

} // namespace

EReportTextError::EReportTextError(const QString& fileName, int row, const QString& column, char32_t character)
    : Exception(messageFor(fileName, row, column, character))
    , fileName_(fileName)
    , row_(row)
    , column_(column)
    , character_(character)
{
}

QString EReportTextError::codePoint() const { return codePointOf(character_); }
