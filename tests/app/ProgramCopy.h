#pragma once
// The program's executable copied into a folder of its own with its
// deployment file, the ERP's settings file and the Export folder, and started
// as a child process the way a scheduled task starts it: no display, and a
// platform no window could open on, so a window or a GUI application object
// would end the program at once.

#include "db/Connection.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

struct ProgramResult {
    int exitCode = -1;
    QString out;          // standard output
    QStringList errLines; // standard error, one entry per line
};

class ProgramCopy {
public:
    // deployment: the start-up profile; erp: what Tavolix.ini names.
    ProgramCopy(const ConnectionSettings& deployment, const ConnectionSettings& erp)
    {
        const QString exe = path(QStringLiteral("Quelmar2023"));
        ok_ = QFile::copy(QStringLiteral(QUELMAR_EXECUTABLE), exe)
            && QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
            && write(QStringLiteral("Quelmar2023.ini"),
                     QStringLiteral("[Connection]\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n"
                                    "LibraryLocation=\n\n[Settings]\nDefaultPassword=%5\n")
                         .arg(deployment.hostName)
                         .arg(deployment.port)
                         .arg(deployment.database, deployment.user, deployment.password))
            && write(QStringLiteral("Tavolix.ini"),
                     QStringLiteral("[DataBase]\r\nHost=%1\r\nDatabase=%2\r\nProtocol=postgresql-8\r\nUser=%3\r\n"
                                    "Password=%4\r\nPort=%5\r\n")
                         .arg(erp.hostName, erp.database, erp.user, erp.password)
                         .arg(erp.port))
            && QDir(dir_.path()).mkdir(QStringLiteral("Export"));
    }

    bool ok() const { return ok_; }
    QString dir() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
    QString exportDir() const { return path(QStringLiteral("Export")); }
    // The program's local application data (XDG_DATA_HOME).
    QString dataHome() const { return dataHome_.path(); }
    // Every name in the program's folder and below it.
    QStringList contents() const
    {
        QStringList names;
        const QDir root(dir_.path());
        for (const QFileInfo& f : root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            names << f.fileName();
            if (f.isDir())
                for (const QString& inner :
                     QDir(f.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                    names << f.fileName() + QLatin1Char('/') + inner;
        }
        names.sort();
        return names;
    }

    std::unique_ptr<QProcess> start(const QStringList& args) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PGHOST", "PGPORT", "PGUSER", "PGPASSWORD",
                                 "PGDATABASE", "PGSERVICE"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        // Only the ERP settings file beside the executable counts.
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome_.path());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir_.path());
        p->start(path(QStringLiteral("Quelmar2023")), args);
        return p;
    }

    static ProgramResult finish(QProcess& p, int timeoutMs = 180000)
    {
        ProgramResult r;
        // It may have ended already, seen by an event loop of the test's own
        // (the test's waits on the server run one).
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(timeoutMs)) {
            ADD_FAILURE() << "the program did not end: " << p.errorString().toStdString();
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        r.errLines = err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return r;
    }

    ProgramResult run(const QStringList& args) const
    {
        const std::unique_ptr<QProcess> p = start(args);
        return finish(*p);
    }

private:
    bool write(const QString& name, const QString& text) const
    {
        QFile f(path(name));
        return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
    }

    QTemporaryDir dir_;
    QTemporaryDir dataHome_;
    bool ok_ = false;
};

inline std::ostream& operator<<(std::ostream& os, const ProgramResult& r)
{
    return os << "exit " << r.exitCode << ", stderr:\n" << r.errLines.join(QLatin1Char('\n')).toStdString();
}
