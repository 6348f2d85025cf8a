// Where the server check's debug log goes, and where it must not: the log
// folder under a possibly shared temporary folder is used only when it is a
// real folder of this user's; a link, a file or another user's folder is left
// alone, and the check goes on without its log.

#include "DbFixture.h"
#include "DebugLogFolder.h"

#include "db/Errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <iostream>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

// Reads the permission bits with lstat, so a symbolic link reports its own bits rather than its
// target's; a path that does not exist gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class DebugLogTest : public DbTest {
protected:
    // What a failed check writes: two lines.
    void runAFailedCheck()
    {
        auto q = query(QStringLiteral("SELECT 1 AS x"));
        // With a budget of 0 and the session dropped, the check gives up at once. The log gets the
        // cycle's start and "PingServer error!", and Open throws.
        q->setPingServerTimeout(0);
        conn->Disconnect();
        EXPECT_THROW(q->Open(), EPingServerError) << "the check goes on";
    }
    QString logFolder() const
    {
        // Where the program's log folder sits: the application name plus ".TMP", inside the folder
        // that DebugLogFolder points TMPDIR at.
        return log.path() + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".TMP");
    }
    // Built before each test body runs, it points TMPDIR at a fresh folder and puts the old value
    // back when the fixture is destroyed.
    DebugLogFolder log;
};

TEST_F(DebugLogTest, AFolderOfOursIsClosedToOthersAndTakesTheLog)
{
    // The folder is made open to others first, so the test shows the check narrowing an existing
    // folder to 0700 rather than only creating one that way.
    ASSERT_TRUE(QDir().mkdir(logFolder()));
    ::chmod(QFile::encodeName(logFolder()).constData(), 0755);
    runAFailedCheck();
    EXPECT_EQ(modeOf(logFolder()), mode_t(0700));
    EXPECT_EQ(log.messages(), (QStringList{QStringLiteral("Reconnect cycle starting now."),
                                           QStringLiteral("PingServer error!")}));
    EXPECT_EQ(modeOf(logFolder() + QStringLiteral("/ZConnection1_debug.txt")), mode_t(0600));
}

TEST_F(DebugLogTest, ALinkAFileOrAnotherUsersFolderIsLeftAlone)
{
    QTemporaryDir elsewhere;
    struct Case {
        const char* name;
        std::function<bool()> arrange;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a link to another folder of ours",
         [&] {
             ::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755);
             return QFile::link(elsewhere.path(), logFolder());
         },
         [&] {
             EXPECT_TRUE(QDir(elsewhere.path()).isEmpty()) << "nothing written through the link";
             EXPECT_EQ(modeOf(elsewhere.path()), mode_t(0755)) << "the linked folder's mode is untouched";
             EXPECT_TRUE(QFileInfo(logFolder()).isSymLink());
         }},
        {"a file",
         [&] {
             QFile f(logFolder());
             return f.open(QIODevice::WriteOnly) && f.write("not a folder") > 0;
         },
         [&] {
             QFile f(logFolder());
             EXPECT_TRUE(f.open(QIODevice::ReadOnly));
             EXPECT_EQ(f.readAll(), QByteArray("not a folder"));
         }},
        {"a folder of another user",
         [&] {
             // Giving a folder to another uid needs root; without it the case is reported as not
             // possible and skipped.
             if (::geteuid() != 0)
                 return false; // only root can give a folder away
             return QDir().mkdir(logFolder())
                 && ::chown(QFile::encodeName(logFolder()).constData(), 65534, 65534) == 0
                 && ::chmod(QFile::encodeName(logFolder()).constData(), 0777) == 0;
         },
         [&] {
             EXPECT_TRUE(QDir(logFolder()).isEmpty());
             EXPECT_EQ(modeOf(logFolder()), mode_t(0777)) << "another user's folder is not changed";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with nothing at the folder's path: remove takes away a file or link
        // left by the previous case, and removeRecursively takes away a folder.
        QFile::remove(logFolder());
        QDir(logFolder()).removeRecursively();
        if (!c.arrange()) {
            std::cout << "[   NOTE   ] not possible here: " << c.name << std::endl;
            continue;
        }
        // The refused path is not handed out as the program's temporary folder.
        EXPECT_TRUE(TZQuery::GetProgramTempDir().isEmpty());
        runAFailedCheck();
        // The failed check still throws inside runAFailedCheck, but it writes no log line.
        EXPECT_TRUE(log.messages().isEmpty());
        c.check();
    }
}

#endif

} // namespace
