// The three files are put in place as a set: a rename that fails on the
// second or third file, a target bind-mounted onto itself, a run killed
// midway, a report name taken by a pipe, a device or a folder, a second
// export into the same folder. Each leaves the earlier set byte for byte and
// nothing of the program's own.

#include "ExportFixture.h"

#include "export/ExportLock.h"
#include "export/InOutError.h"
#include "export/ReportSet.h"
#include "platform/RegionalSettings.h"

#include <QProcess>
#include <QScopeGuard>
#include <cerrno>
#include <csignal>
#include <iostream>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace exporttest {
namespace {

// The earlier set's bytes, indexed like fileName(i); each ends in CRLF, so a byte comparison also
// catches any change to line ends.
const QByteArray kEarlier[] = {"old sell-out\r\n", "old indirect\r\n", "old inventory\r\n"};

// Fails the n-th replacement (1-based) with the system's "busy" error, as a
// file held open by another program or mounted over would.
class FailingPlacement : public ReportPlacement {
public:
    explicit FailingPlacement(int failAt) : failAt_(failAt) {}
    void replace(const QString& from, const QString& to, const QString& fileName) const override
    {
        // The counter goes up before the comparison, so with failAt 2 the first call passes
        // through to the real placement and the second throws, naming `to` and tagged with the
        // report's file name; a throwing call never reaches the base replace.
        if (++calls_ == failAt_)
            throw inOutErrorFor(EBUSY, to).about(fileName);
        ReportPlacement::replace(from, to, fileName);
    }

private:
    int failAt_;
    // Mutable because replace is const; it counts every call on one instance, so each case builds
    // a fresh FailingPlacement.
    mutable int calls_ = 0;
};

// Adds helpers that write and check the three earlier report files in the export folder.
class ReportSetTest : public ExportTest {
protected:
    void writeEarlierSet() const
    {
        for (int i = 0; i < 3; ++i)
            writeFile(fileName(i), kEarlier[i]);
    }

    void expectEarlierSet() const
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bytesOf(fileName(i)), kEarlier[i]) << fileName(i).toStdString();
    }

    // True only when the program started, finished within waitForFinished's default wait, exited
    // normally and returned 0; a program that fails to start makes waitForFinished return false.
    static bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

TEST_F(ReportSetTest, ARenameThatFailsPutsTheEarlierSetBack)
{
    // Holds the regional settings at ',' as decimal separator (and ':' for the second setting)
    // until the end of the test.
    platform::ScopedRegionalSettings hungarian(u',', u':');
    struct Case {
        const char* what;
        int failAt;
        bool earlierSet;
    };
    // failAt n fails the n-th replacement, which is the file at index n-1; each failing file is
    // tried with and without an earlier set.
    const Case cases[] = {
        {"second file, earlier set present", 2, true},
        {"third file, earlier set present", 3, true},
        {"second file, no earlier files", 2, false},
        {"third file, no earlier files", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from an empty Export folder; the mkdir assertion also fails if the
        // removal left the folder in place.
        QDir(exportDir()).removeRecursively();
        ASSERT_TRUE(QDir(programDir()).mkdir(QStringLiteral("Export")));
        if (c.earlierSet)
            writeEarlierSet();
        // With no earlier files this listing is empty, so the failed export must also take back
        // the file or files it had already placed.
        const QStringList before = listing();
        Lists lists = collectMarch();
        // Built inside the loop so that its call counter starts at zero for each case.
        const FailingPlacement failing(c.failAt);
        try {
            exportReports(lists.job(programDir(), {}, &failing));
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            // The message carries the errno number of the busy error thrown by FailingPlacement.
            EXPECT_EQ(e.message(), QStringLiteral("I/O error 16"));
            // Trace: failAt 3 fails the third replacement, so the error names fileName(2).
            EXPECT_EQ(e.fileName(), fileName(c.failAt - 1));
        }
        // Same names as before the export: no new report and no temporary or kept file of the
        // export remains.
        EXPECT_EQ(listing(), before) << "nothing new, nothing of ours left";
        if (c.earlierSet)
            expectEarlierSet();
    }
}

#ifdef Q_OS_LINUX
// As the clerk meets it: the inventory file cannot be replaced (here it is
// mounted onto itself; on Windows a spreadsheet holding it open does the same).
TEST_F(ReportSetTest, AnInventoryFileThatCannotBeReplacedLeavesTheEarlierSet)
{
    // A bind mount needs root, so the test is skipped for any other user.
    if (geteuid() != 0)
        GTEST_SKIP() << "a bind mount needs root";
    platform::ScopedRegionalSettings hungarian(u',', u':');
    writeEarlierSet();
    const QStringList before = listing();
    const QString inventory = exportPath(fileName(2));
    // Mounting the inventory file onto itself makes a rename over it fail with the busy error,
    // code 16 as checked below.
    ASSERT_TRUE(run(QStringLiteral("mount"), {QStringLiteral("--bind"), inventory, inventory}));
    // Unmounts if an assertion leaves the test early; dismissed below so the unmount runs once and
    // its result is checked.
    auto unmount = qScopeGuard([&] { run(QStringLiteral("umount"), {inventory}); });
    Lists lists = collectMarch();
    try {
        // No placement is passed, so the export's own placement meets the mount.
        exportReports(lists.job(programDir()));
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("I/O error 16"));
        EXPECT_EQ(e.code(), 16);
        EXPECT_EQ(e.fileName(), fileName(2));
    }
    unmount.dismiss();
    EXPECT_TRUE(run(QStringLiteral("umount"), {inventory}));
    EXPECT_EQ(listing(), before);
    expectEarlierSet();
}

// Kills itself at the n-th replacement, before or after renaming.
class KillingPlacement : public ReportPlacement {
public:
    KillingPlacement(int at, bool afterRename) : at_(at), afterRename_(afterRename) {}
    void replace(const QString& from, const QString& to, const QString& fileName) const override
    {
        // True only on the at_-th call; later calls reset nothing, because the process is dead by
        // then.
        const bool now = ++calls_ == at_;
        // Killed before the rename, the at_-th file is not replaced; killed after it, the file is
        // replaced and the run dies before the next one. Trace: at 3 with afterRename replaces all
        // three and dies before commit returns.
        if (now && !afterRename_)
            raise(SIGKILL);
        ReportPlacement::replace(from, to, fileName);
        if (now)
            raise(SIGKILL);
    }

private:
    int at_;
    bool afterRename_;
    mutable int calls_ = 0;
};

TEST_F(ReportSetTest, AnExportKilledMidwayIsUndoneByTheNextStartOrExport)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    struct Case {
        const char* what;
        int at;
        bool afterRename;
        bool byExport; // the next export finds it, else the next start
    };
    // The earlier cases leave at most one replaced file and are undone by
    // recoverInterruptedExport; the later two are undone by a full export instead.
    const Case cases[] = {
        {"before the first file was replaced", 1, false, false},
        {"after the first file was replaced", 2, false, false},
        {"after the second file was replaced", 3, false, true},
        {"after all three were replaced", 3, true, true},
    };
    // Not the program's own, though named alike: never removed.
    const QStringList othersFiles = {QStringLiteral("7300048126_SellOut_2025_03.csv.BCoAnt"),
                                     QStringLiteral("7300048126_SellOut_2025_03.csv.backup"),
                                     QStringLiteral("notes.quelmar-new.txt")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(exportDir()).removeRecursively();
        ASSERT_TRUE(QDir(programDir()).mkdir(QStringLiteral("Export")));
        writeEarlierSet();
        for (const QString& name : othersFiles)
            writeFile(name, "someone's\r\n");
        const QStringList before = listing();

        // The set is committed in a forked child, so SIGKILL ends only that copy and the test
        // process examines what it left.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const KillingPlacement killing(c.at, c.afterRename);
            ReportSet set(exportDir(), &killing);
            for (int i = 0; i < 3; ++i)
                set.add(fileName(i)).write("new " + kEarlier[i]);
            set.commit();
            // _exit skips atexit handlers and static destructors in the forked copy; reaching it
            // means the child was not killed, which fails the assertion below.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Asserted so the later checks only run on a run that really died midway.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed midway";
        // The journal of the killed run must still be there for the next start or export to find.
        ASSERT_TRUE(listing().contains(QStringLiteral("Quelmar2023.export-journal"))) << "the journal is left";
        // The killed run must have left something behind, or the recovery below would prove
        // nothing.
        EXPECT_NE(listing(), before);

        // Through the next export, the files end up with the fixture's new content; through a
        // start, the earlier set comes back.
        if (c.byExport) {
            Lists lists = collectMarch();
            exportReports(lists.job(programDir()));
            EXPECT_EQ(bytesOf(fileName(0)), kSellOutFile);
            EXPECT_EQ(bytesOf(fileName(1)), kIndirectFile);
            EXPECT_EQ(bytesOf(fileName(2)), kInventoryFile);
        } else {
            recoverInterruptedExport(exportDir());
            expectEarlierSet();
        }
        // Either way the folder ends with the names it had before: the journal, every kept file
        // and every new file are gone, and the look-alike files stay.
        EXPECT_EQ(listing(), before) << "no journal, no kept or new file left";
        for (const QString& name : othersFiles)
            EXPECT_EQ(bytesOf(name), QByteArray("someone's\r\n")) << name.toStdString();
    }
}

TEST_F(ReportSetTest, ATargetThatIsNoRegularFileIsRefusedBeforeAnythingIsWritten)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    struct Case {
        const char* what;
        int file;
        std::function<bool(const QString& path)> arrange;
        const char* described;
    };
    // Each case puts something that is not a regular file where one report goes; the expected
    // description tells a link to a pipe apart from a pipe itself.
    const Case cases[] = {
        {"a named pipe at the sell-out file", 0,
         [](const QString& p) { return mkfifo(QFile::encodeName(p).constData(), 0644) == 0; }, "a named pipe"},
        {"a link to a device at the indirect file", 1,
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/full"), p); }, "a link to a device"},
        {"a folder at the inventory file", 2, [](const QString& p) { return QDir().mkdir(p); }, "a folder"},
        {"a link to a pipe at the inventory file", 2,
         [this](const QString& p) {
             // The pipe lies outside the Export folder, so removeRecursively of that folder does
             // not remove it; it is removed separately before each case.
             const QString pipe = programDir() + QStringLiteral("pipe");
             return mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0 && QFile::link(pipe, p);
         },
         "a link to a named pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(exportDir()).removeRecursively();
        QFile::remove(programDir() + QStringLiteral("pipe"));
        ASSERT_TRUE(QDir(programDir()).mkdir(QStringLiteral("Export")));
        writeEarlierSet();
        // The earlier file is removed first because mkfifo, link and mkdir would fail on an
        // existing path.
        QFile::remove(exportPath(fileName(c.file)));
        ASSERT_TRUE(c.arrange(exportPath(fileName(c.file))));
        // Taken after arranging, so the non-regular entry belongs to the expected listing.
        const QStringList before = listing();
        Lists lists = collectMarch();
        try {
            exportReports(lists.job(programDir()));
            ADD_FAILURE() << "no error";
        } catch (const EReportTargetError& e) {
            EXPECT_EQ(e.fileName(), fileName(c.file));
            EXPECT_EQ(e.found(), QLatin1String(c.described));
            EXPECT_TRUE(e.message().startsWith(fileName(c.file))) << e.message().toStdString();
        }
        EXPECT_EQ(listing(), before);
        // The arranged target is skipped, as it holds no earlier bytes.
        for (int i = 0; i < 3; ++i) {
            if (i != c.file) {
                EXPECT_EQ(bytesOf(fileName(i)), kEarlier[i]);
            }
        }
    }
}

// Two windows exporting at once: the second is told, and nothing changes.
TEST_F(ReportSetTest, ASecondExportIntoTheSameFolderAtOnceIsRefused)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    writeEarlierSet();
    Lists lists = collectMarch();
    {
        // Holds the folder's lock until the end of this block, as a first window would.
        const ExportLock firstWindow(exportDir());
        const QStringList before = listing();
        EXPECT_THROW(exportReports(lists.job(programDir())), EExportBusyError);
        // Recovery at a start must not touch the folder while the lock is held.
        recoverInterruptedExport(exportDir()); // a start meanwhile leaves it alone
        EXPECT_EQ(listing(), before);
        expectEarlierSet();
    }
    exportReports(lists.job(programDir()));
    // Three names: the reports were replaced and no lock file or journal stays after the lock's
    // holder is gone.
    EXPECT_EQ(listing().size(), 3) << "the lock goes with its holder";
}
#endif

} // namespace
} // namespace exporttest
