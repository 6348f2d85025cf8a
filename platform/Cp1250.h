#pragma once

// All conversion between QString and the 8-bit Windows-1250 texts of the ERP,
// the settings file and the report files goes through here, so that a
// character the code page cannot hold is reported instead of silently
// turning into '?'.

#include <QByteArray>
#include <QString>

#include "platform/Exception.h"

namespace platform {

// Thrown by toCp1250 for the first character that has no Windows-1250 byte.
// The message is Hungarian because it may reach the clerk.
class Cp1250Error : public Exception
{
public:
    Cp1250Error(char32_t character, qsizetype index);
    QString className() const override { return QStringLiteral("Cp1250Error"); }

    // The offending Unicode code point (a whole code point even when it was a
    // surrogate pair in the string; a lone surrogate is reported as itself).
    char32_t character() const { return m_character; }
    // Index of the character's first UTF-16 unit in the converted QString.
    qsizetype index() const { return m_index; }
    // The character as text, for messages ("ñ", "😀").
    QString characterText() const;

private:
    char32_t m_character;
    qsizetype m_index;
};

// Throws Cp1250Error on the first character that cannot be represented.
// U+0081, U+0083, U+0088, U+0090 and U+0098 are accepted and written as the
// bytes of the same value, the counterpart of fromCp1250 below.
QByteArray toCp1250(const QString& text);

// Never fails. The five bytes that Windows-1250 leaves undefined (0x81, 0x83,
// 0x88, 0x90, 0x98) become the C1 control characters of the same value, as
// Windows itself decodes them; this keeps any byte string intact through a
// fromCp1250/toCp1250 round trip.
QString fromCp1250(const QByteArray& bytes);

} // namespace platform
