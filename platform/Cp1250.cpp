/*
 * Converts between QString and Windows-1250 bytes using a single 128-entry table for the upper
 * half, while bytes below 0x80 map to the same code unit in both directions. Decoding indexes that
 * table directly. Encoding searches a copy sorted by Unicode, built once on first use. Encoding
 * stops at the first UTF-16 unit without a byte and throws Cp1250Error carrying the whole code
 * point and its index, so no substitute character is ever written.
 */
#include "platform/Cp1250.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {
namespace {

// Unicode of the bytes 0x80..0xFF. The undefined bytes map to the C1 control
// of the same value (see the header).
constexpr std::array<char16_t, 128> kHighHalf = {
    // 0x80
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    // 0x90
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    // 0xA0
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    // 0xB0
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    // 0xC0
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    // 0xD0
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    // 0xE0
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    // 0xF0
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

using Reverse = std::array<std::pair<char16_t, char>, 128>;

// (Unicode, byte) sorted by Unicode, for a binary search when encoding.
const Reverse& reverseTable()
{
    // A function-local static is initialised only once, on the first toCp1250 call, even with
    // concurrent callers.
    static const Reverse table = [] {
        Reverse r{};
        for (std::size_t i = 0; i < kHighHalf.size(); ++i)
            r[i] = {kHighHalf[i], static_cast<char>(0x80 + i)};
        // Pairs sort by their Unicode value first, the byte only breaking ties; the lower_bound in
        // toCp1250 relies on this order.
        std::sort(r.begin(), r.end());
        return r;
    }();
    return table;
}

QString messageFor(char32_t character, qsizetype index)
{
    const QString shown = QString::fromUcs4(&character, 1);
    // The three arguments fill %1, %2 and %3 in order; index + 1 turns the 0-based UTF-16 index
    // into a 1-based position, and the code point gets at least four upper-case hex digits, e.g.
    // 0xF1 gives "00F1".
    return QStringLiteral("A(z) „%1” karakter (U+%2, %3. pozíció) nem írható a Windows-1250 kódlappal")
        .arg(shown)
        .arg(QString::number(static_cast<uint>(character), 16).toUpper().rightJustified(4, QLatin1Char('0')))
        .arg(index + 1);
}

} // namespace

Cp1250Error::Cp1250Error(char32_t character, qsizetype index)
    : Exception(messageFor(character, index))
    , m_character(character)
    , m_index(index)
{
}

QString Cp1250Error::characterText() const
{
    return QString::fromUcs4(&m_character, 1);
}

QByteArray toCp1250(const QString& text)
{
    const Reverse& reverse = reverseTable();
    QByteArray out;
    // Each UTF-16 unit yields exactly one byte, unless the conversion throws, so text.size() is
    // the final length.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // ASCII is copied unchanged, without a search.
        if (unit < 0x80) {
            out.append(static_cast<char>(unit));
            continue;
        }
        // Finds the first entry whose Unicode is not below unit; equality still has to be checked
        // next.
        const auto found = std::lower_bound(reverse.begin(), reverse.end(), unit,
                                            [](const auto& entry, char16_t u) { return entry.first < u; });
        if (found != reverse.end() && found->first == unit) {
            out.append(found->second);
            continue;
        }
        char32_t character = unit;
        // A high surrogate followed by a low one is reported as the combined code point (D83D DE00
        // gives U+1F600), with the index of its first unit; a lone or trailing surrogate is
        // reported as itself.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            character = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
        // The partial output is dropped, so a caller never receives a truncated byte string.
        throw Cp1250Error(character, i);
    }
    return out;
}

QString fromCp1250(const QByteArray& bytes)
{
    // Uninitialized is enough because the loop writes every one of the bytes.size() slots exactly
    // once, one QChar per byte.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        // The cast to unsigned char comes first because char may be signed, and a high byte would
        // then give a negative table index.
        const auto byte = static_cast<unsigned char>(c);
        *dst++ = QChar(byte < 0x80 ? char16_t(byte) : kHighHalf[byte - 0x80]);
    }
    return out;
}

} // namespace platform
