#include "platform/ProfileReader.h"

#include "platform/Cp1250.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace platform {
namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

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

QStringView unquote(QStringView value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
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

    const QString text = fromCp1250(bytes);
    Section* current = nullptr; // null before the first section and inside a repeated one

    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        line = trimBlanks(line);
        if (line.isEmpty() || line.front() == u';')
            continue;

        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            const QStringView name = trimBlanks(close < 0 ? line.sliced(1) : line.sliced(1, close - 1));
            current = nullptr;
            const bool repeated = std::any_of(m_sections.cbegin(), m_sections.cend(), [&](const Section& s) {
                return name.compare(s.name, Qt::CaseInsensitive) == 0;
            });
            if (!repeated) {
                m_sections.append(Section{name.toString(), {}});
                current = &m_sections.last();
            }
            continue;
        }

        if (!current)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QStringView key = trimBlanks(line.first(equals));
        if (key.isEmpty())
            continue;
        const bool known = std::any_of(current->entries.cbegin(), current->entries.cend(), [&](const Entry& e) {
            return key.compare(e.key, Qt::CaseInsensitive) == 0;
        });
        if (!known) {
            const QStringView value = unquote(trimBlanks(line.sliced(equals + 1)));
            current->entries.append(Entry{key.toString(), value.first(qMin(value.size(), kMaxValueLength)).toString()});
        }
    }
}

QString ProfileFile::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString wantedSection = trimBlanks(section).toString();
    const QString wantedKey = trimBlanks(key).toString();
    for (const Section& s : m_sections) {
        if (s.name.compare(wantedSection, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry& e : s.entries) {
            if (e.key.compare(wantedKey, Qt::CaseInsensitive) == 0)
                return e.value;
        }
        break;
    }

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
