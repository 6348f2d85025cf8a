#pragma once
// Points the program's temporary folder (where the server check writes its
// debug log) at a folder of the test's own, and reads the log back.

#include "db/ZDataset.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

class DebugLogFolder {
public:
    DebugLogFolder() : old_(qgetenv("TMPDIR")) { qputenv("TMPDIR", dir_.path().toUtf8()); }
    ~DebugLogFolder()
    {
        if (old_.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", old_);
    }
    DebugLogFolder(const DebugLogFolder&) = delete;
    DebugLogFolder& operator=(const DebugLogFolder&) = delete;

    QString path() const { return dir_.path(); }
    QStringList logLines(const QString& connectionName = QStringLiteral("ZConnection1")) const
    {
        QFile f(QDir(TZQuery::GetProgramTempDir()).filePath(connectionName + QStringLiteral("_debug.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        lines.removeAll(QString());
        return lines;
    }
    // The message part of each line.
    QStringList messages() const
    {
        QStringList out;
        for (const QString& l : logLines())
            out << l.section(QStringLiteral(" : "), 1);
        return out;
    }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};
