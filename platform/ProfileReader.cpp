/*
 * Reads an INI-style settings file once, in the constructor, into an ordered list of sections,
 * each holding its key/value entries in file order. The bytes are decoded by their byte-order mark
 * or as Windows-1250, line ends are unified, and each line is classified as a comment, a section
 * header or an entry. value and contains both go through find, a case-insensitive linear search
 * over m_sections, which nothing changes after construction. readProfileString builds a throwaway
 * ProfileFile, so the file is read again on each call.
 */
#include "platform/ProfileReader.h"

#include "platform/Cp1250.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace platform {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs count as blanks here. An all-blank input ends with begin equal to end and
// gives an empty view.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

// The two-character minimum keeps a lone quote as it is. A mismatched pair such as 'abc" is kept
// whole, and "" becomes empty.
QStringView unquote(QStringView value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

// The file's text: Unicode after a byte-order mark, else the ANSI code page.
QString decode(const QByteArray& bytes)
{
    // Each mark is removed before decoding, so it never becomes part of the first line.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes.sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(bytes.sliced(2));
    return fromCp1250(bytes);
}

} // namespace

ProfileFile::ProfileFile(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProfileReadError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ProfileReadError(QStringLiteral("%1: %2").arg(path, file.errorString()));

    QString text = decode(bytes);
    // CR LF is folded before lone CRs, so that each pair gives one line break rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    Section* current = nullptr; // null before the first section and inside a repeated one

    for (QStringView line : QStringView(text).split(u'\n')) {
        line = trimBlanks(line);
        if (line.isEmpty() || line.front() == u';')
            continue;

        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            // Without a ']' the rest of the line is the name. Text after ']' is ignored, so "[
            // Main ] x" names "Main".
            const QStringView name = trimBlanks(close < 0 ? line.sliced(1) : line.sliced(1, close - 1));
            // Resetting current first means a repeated section's entries are skipped instead of
            // landing in the section before it.
            current = nullptr;
            const bool repeated = std::any_of(m_sections.cbegin(), m_sections.cend(), [&](const Section& s) {
                return name.compare(s.name, Qt::CaseInsensitive) == 0;
            });
            if (!repeated) {
                m_sections.append(Section{name.toString(), {}});
                // The pointer is taken after the append because the append may reallocate the
                // list. It is replaced whenever another section is appended.
                current = &m_sections.last();
            }
            continue;
        }

        if (!current)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". A line
        // like "=x" has an empty key and is dropped.
        const QStringView key = trimBlanks(line.first(equals));
        if (key.isEmpty())
            continue;
        const bool known = std::any_of(current->entries.cbegin(), current->entries.cend(), [&](const Entry& e) {
            return key.compare(e.key, Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            // Trimming comes before unquoting, so blanks outside the quotes go while blanks inside
            // stay: ' " a " ' gives " a ". The cut to kMaxValueLength applies after the quotes are
            // removed.
            const QStringView value = unquote(trimBlanks(line.sliced(equals + 1)));
            current->entries.append(Entry{key.toString(), value.first(qMin(value.size(), kMaxValueLength)).toString()});
        }
    }
}

const ProfileFile::Entry* ProfileFile::find(const QString& section, const QString& key) const
{
    const QString wantedSection = trimBlanks(section).toString();
    const QString wantedKey = trimBlanks(key).toString();
    for (const Section& s : m_sections) {
        if (s.name.compare(wantedSection, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry& e : s.entries) {
            if (e.key.compare(wantedKey, Qt::CaseInsensitive) == 0)
                return &e;
        }
        // Section names are unique by construction, so the search stops after the first matching
        // section even when it lacks the key.
        break;
    }
    return nullptr;
}

bool ProfileFile::contains(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

QString ProfileFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    if (const Entry* e = find(section, key))
        return e->value;

    // Only trailing blanks are removed from the default, and it is cut to the same length limit as
    // file values.
    QStringView fallback(defaultValue);
    while (!fallback.isEmpty() && isBlank(fallback.back()))
        fallback.chop(1);
    return fallback.first(qMin(fallback.size(), kMaxValueLength)).toString();
}

QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue)
{
    return ProfileFile(path).value(section, key, defaultValue);
}

} // namespace platform
