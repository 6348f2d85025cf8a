#pragma once

// Our reader of the Windows profile (INI) format, standing in for
// GetPrivateProfileString so that the ERP's settings file is read the same way
// on every platform. Read only: nothing here ever writes a profile.
//
// Rules, as the Windows profile reader applies them:
// - the file is 8-bit Windows-1250, or Unicode when it begins with a
//   byte-order mark: UTF-16 little or big endian, or UTF-8 (a text editor may
//   save either); the mark itself is no part of the first line;
// - CR LF, LF and a lone CR each end a line;
// - "[Name]" opens a section; "key=value" lines belong to the last section
//   opened; lines before the first section, lines without "=" and lines whose
//   first non-blank character is ';' are ignored;
// - section and key names match without regard to case; blanks (spaces and
//   tabs) around names and values do not count;
// - a value enclosed in a matching pair of '"' or '\'' loses the pair;
// - values are cut to their first 2047 characters (Windows fills a buffer of
//   2048 with its terminating zero);
// - "key=" gives the empty text; an absent key or section gives the default,
//   with its trailing blanks removed as Windows does;
// - when a section or a key is repeated, the first one counts.

#include <QList>
#include <QString>

#include "platform/Exception.h"

namespace platform {

class ProfileReadError : public Exception
{
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("ProfileReadError"); }
};

class ProfileFile
{
public:
    static constexpr qsizetype kMaxValueLength = 2047;

    // Reads the whole file now; later changes to it are not seen. A missing
    // file reads as empty (every value is its default), like Windows; a file
    // that exists but cannot be read throws ProfileReadError.
    explicit ProfileFile(const QString& path);

    QString value(const QString& section, const QString& key, const QString& defaultValue) const;
    // Whether the section holds the key (with any value, the empty one included).
    bool contains(const QString& section, const QString& key) const;

private:
    struct Entry
    {
        QString key;
        QString value;
    };
    struct Section
    {
        QString name;
        QList<Entry> entries;
    };
    const Entry* find(const QString& section, const QString& key) const;

    QList<Section> m_sections;
};

// One value, reading the file afresh on each call (as every Windows call does).
QString readProfileString(const QString& path, const QString& section, const QString& key,
                          const QString& defaultValue);

} // namespace platform
