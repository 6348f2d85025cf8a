#include "export/ReportTextError.h"

namespace {

QString messageFor(const QString& fileName, int row, const QString& column, char32_t character)
{
    if (character == U'\r' || character == U'\n')
        return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában sortörés (%4) áll, amely a fájl "
                              "sorát kettétörné")
            .arg(fileName, QString::number(row), column,
                 character == U'\r' ? QStringLiteral("CR, U+000D") : QStringLiteral("LF, U+000A"));
    return QStringLiteral("A(z) %1 fájl %2. adatsorának %3 oszlopában álló „%4” karakter (U+%5) "
                          "nem írható a Windows-1250 kódlappal")
        .arg(fileName, QString::number(row), column, QString::fromUcs4(&character, 1),
             QString::number(uint(character), 16).toUpper().rightJustified(4, QLatin1Char('0')));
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
