// A set killed at any point, in the Export folder or in a folder of its own,
// ends as one whole set at the next start: the new one when all its files
// already stood in place, the earlier one otherwise. A start writes nothing
// into a folder with nothing to recover, and a journal that cannot be
// followed is set aside so that the next export works.

#include "ExportFixture.h"

#include "export/ExportsInProgress.h"
#include "export/ReportSet.h"
#include "platform/RegionalSettings.h"

#include <QProcess>
#include <QScopeGuard>
#include <csignal>
#include <iostream>

#ifdef Q_OS_LINUX
#include <sys/wait.h>
#include <unistd.h>

namespace exporttest {
namespace {

// Every file's earlier and new bytes differ from all the others, so one byte comparison shows
// which set a file came from and whether two files were swapped.
const QByteArray kEarlier[] = {"old sell-out\r\n", "old indirect\r\n", "old inventory\r\n"};
const QByteArray kNew[] = {"new sell-out\r\n", "new indirect\r\n", "new inventory\r\n"};

// Where a killed set stops.
enum class KillAt { Writing, BeforeRename1, AfterRename1, AfterRename2, AfterRename3, AfterJournal };

// Kills the process at its point.
class KillingPlacement : public ReportPlacement {
public:
    explicit KillingPlacement(KillAt at) : at_(at) {}
    // raise(SIGKILL) cannot be caught, so the process ends at once and no destructor of the
    // ReportSet runs, which leaves on disk just what the commit had done. renames_ is mutable
    // because replace is const, and it tells the first, second and third call of one commit apart.
    void replace(const QString& from, const QString& to, const QString& fileName) const override
    {
        ++renames_;
        if (at_ == KillAt::BeforeRename1 && renames_ == 1)
            raise(SIGKILL);
        ReportPlacement::replace(from, to, fileName);
        if ((at_ == KillAt::AfterRename1 && renames_ == 1) || (at_ == KillAt::AfterRename2 && renames_ == 2)
            || (at_ == KillAt::AfterRename3 && renames_ == 3))
            raise(SIGKILL);
    }
    // Kills the process after the journal was dropped, which leaves the kept earlier files for the
    // next start to clear.
    void dropJournal(const QString& journal) const override
    {
        ReportPlacement::dropJournal(journal);
        if (at_ == KillAt::AfterJournal)
            raise(SIGKILL);
    }

private:
    KillAt at_;
    mutable int renames_ = 0;
};

// Returns true only when the tool ran, exited normally and returned 0. A missing tool, a file
// system without the flag or missing rights all give false, and callers then skip or note the case
// instead of failing.
bool chattr(const QString& flag, const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("chattr"), {flag, path});
    return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class RecoveryTest : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // The list of exports in progress, in a local application data of
        // the test's own.
        oldDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome_.path()));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", oldDataHome_); }

    QString otherFolder() const { return QDir::toNativeSeparators(otherRoot_.path()) + QStringLiteral("/Monthly"); }

    static void writeSet(const QString& folder, const QByteArray (&bytes)[3])
    {
        for (int i = 0; i < 3; ++i) {
            QFile f(folder + QLatin1Char('/') + fileName(i));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes[i]);
        }
    }
    static QByteArray bytesIn(const QString& folder, const QString& name)
    {
        QFile f(folder + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static QStringList entriesOf(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    // An export of kNew into folder, in a child process killed at `at`.
    static void killedExport(const QString& folder, KillAt at)
    {
        // The export runs in a forked child, so the kill ends only the child and the parent can
        // inspect what it left. In the Writing case the child dies after writing but before
        // commit; otherwise KillingPlacement kills it inside commit. _exit(0) is reached only when
        // the kill point never came, and the status check then fails with "killed midway".
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const KillingPlacement killing(at);
            ReportSet set(folder, &killing);
            for (int i = 0; i < 3; ++i)
                set.add(fileName(i)).write(kNew[i]);
            if (at == KillAt::Writing)
                raise(SIGKILL);
            set.commit();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed midway";
    }

    // The next start's recovery; the errors it would show.
    std::vector<QString> start() const
    {
        // Only Export is passed in. A set in otherFolder is still expected to be recovered,
        // through the ExportsInProgress list that the killed export put it on.
        std::vector<QString> shown;
        recoverInterruptedExports({exportDir()}, [&](const Exception& e) { shown.push_back(e.message()); });
        return shown;
    }
    // The same, with what it says of the sets it recovered.
    std::vector<QString> start(std::vector<InterruptedSet>& recovered) const
    {
        std::vector<QString> shown;
        recoverInterruptedExports(
            {exportDir()}, [&](const Exception& e) { shown.push_back(e.message()); },
            [&](const QString&, InterruptedSet found) { recovered.push_back(found); });
        return shown;
    }

    QTemporaryDir dataHome_;
    QTemporaryDir otherRoot_;
    QByteArray oldDataHome_;
};

TEST_F(RecoveryTest, EveryKilledSetEndsWholeAtTheNextStartWhereverItLies)
{
    using Told = std::vector<InterruptedSet>;
    const Told none, completed{InterruptedSet::Completed}, undone{InterruptedSet::Undone};
    struct Case {
        const char* what;
        KillAt at;
        bool earlierSet;
        bool newSetWins; // all new files stood in place
        Told told;       // what the start says it did (where a journal was followed)
    };
    // The new set wins only when all three renames happened; an earlier kill must bring back the
    // earlier files, or leave no report files where there were none. When killed while writing, or
    // after the journal was dropped, the start follows no journal and tells nothing, yet it must
    // still clear the leftovers.
    const Case cases[] = {
        {"while the files are written", KillAt::Writing, true, false, none},
        {"before the first rename", KillAt::BeforeRename1, true, false, undone},
        {"between the first and second rename", KillAt::AfterRename1, true, false, undone},
        {"between the second and third rename", KillAt::AfterRename2, true, false, undone},
        {"after the renames, the journal still there", KillAt::AfterRename3, true, true, completed},
        {"after the journal went, the kept files still there", KillAt::AfterJournal, true, true, none},
        {"between the renames, no earlier files", KillAt::AfterRename2, false, false, undone},
        {"after the renames, no earlier files", KillAt::AfterRename3, false, true, completed},
    };
    // Each of the eight cases runs in both folders, giving sixteen kills, and each starts from a
    // freshly removed and recreated folder.
    for (const bool ownFolder : {false, true}) {
        const QString folder = ownFolder ? otherFolder() : exportDir();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ownFolder ? "in a folder of its own: " : "in Export: ") + c.what);
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            if (c.earlierSet)
                writeSet(folder, kEarlier);
            const QStringList before = entriesOf(folder);

            killedExport(folder, c.at);
            // The killed export must have left just its own folder on the in-progress list, in the
            // form listedFolderName gives.
            EXPECT_EQ(ExportsInProgress().folders(), QStringList{listedFolderName(folder)});
            // Guards against a kill point that left nothing behind, which would let the recovery
            // checks pass without testing anything.
            EXPECT_NE(entriesOf(folder), before) << "something of the killed set is left";

            Told told;
            EXPECT_TRUE(start(told).empty());
            EXPECT_EQ(told, c.told);
            QStringList expected;
            for (int i = 0; i < 3; ++i) {
                if (c.newSetWins) {
                    EXPECT_EQ(bytesIn(folder, fileName(i)), kNew[i]);
                    expected << fileName(i);
                } else if (c.earlierSet) {
                    EXPECT_EQ(bytesIn(folder, fileName(i)), kEarlier[i]);
                }
            }
            expected.sort();
            // An exact match with the three new names, or with the listing taken before the kill,
            // fails on any journal, lock, temporary or kept file left behind. With no earlier set,
            // before is empty.
            EXPECT_EQ(entriesOf(folder), c.newSetWins ? expected : before) << "no journal, lock or temporary file";
            EXPECT_TRUE(ExportsInProgress().folders().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(ExportsInProgress().path())) << "the list goes when it is empty";
        }
    }
}

// A folder the clerk may read but not write, with nothing to recover in it:
// the start neither writes there nor complains, and a listed one leaves the
// list.
TEST_F(RecoveryTest, AStartWritesNothingIntoAFolderWithNothingToRecover)
{
    writeSet(exportDir(), kEarlier);
    ASSERT_TRUE(QDir().mkpath(otherFolder()));
    writeSet(otherFolder(), kEarlier);
    ExportsInProgress().add(otherFolder());
    const QStringList exportBefore = entriesOf(exportDir());
    const QStringList otherBefore = entriesOf(otherFolder());
    // If either flag cannot be set, only the Export flag can be on, because || stops after a
    // failure on Export; clearing that flag is therefore enough before skipping.
    if (!chattr(QStringLiteral("+i"), exportDir()) || !chattr(QStringLiteral("+i"), otherFolder())) {
        chattr(QStringLiteral("-i"), exportDir());
        GTEST_SKIP() << "no immutable flag on this file system (root ignores a read-only mode)";
    }
    // Clears both flags however the checks end, so the temporary folders can be removed
    // afterwards.
    const auto writable = qScopeGuard([&] {
        chattr(QStringLiteral("-i"), exportDir());
        chattr(QStringLiteral("-i"), otherFolder());
    });
    EXPECT_TRUE(start().empty());
    EXPECT_EQ(entriesOf(exportDir()), exportBefore);
    EXPECT_EQ(entriesOf(otherFolder()), otherBefore);
    // The folder leaves the list although nothing could be written there, because the list lives
    // under the test's own data home.
    EXPECT_TRUE(ExportsInProgress().folders().isEmpty());
}

TEST_F(RecoveryTest, AJournalThatCannotBeFollowedIsSetAsideAndTheNextExportWorks)
{
    platform::ScopedRegionalSettings hungarian(u',', u':');
    const QString journal = exportPath(QStringLiteral("Quelmar2023.export-journal"));
    struct Case {
        const char* what;
        std::function<bool()> arrange; // after the earlier set was written
        bool foundByStart;             // else by the next export
        EExportJournalError::Problem problem;
        QStringList filesToCheck;
        QStringList leftovers;
        std::function<void()> cleanUp;
    };
    const QString sellOut = fileName(0);
    // A header of another version is met only by the export itself. A garbage header beside a kept
    // copy is met by the start, which names the sell-out file to check and the copy as a leftover.
    // In the third case the new sell-out file is made immutable, so the earlier one cannot be put
    // back.
    const Case cases[] = {
        {"a journal of another program's (its header does not match)",
         [&] {
             QFile f(journal);
             return f.open(QIODevice::WriteOnly) && f.write("Quelmar2023 export journal 2\nkept " +
                                                            sellOut.toUtf8() + "\n") > 0;
         },
         false, EExportJournalError::Problem::Unreadable, {}, {}, {}},
        {"a bad header beside a kept file",
         [&] {
             QFile f(journal);
             return f.open(QIODevice::WriteOnly) && f.write("garbage\n") > 0
                 && QFile::copy(exportPath(sellOut), exportPath(sellOut) + QStringLiteral(".quelmar-kept"));
         },
         true, EExportJournalError::Problem::Unreadable, {sellOut}, {sellOut + QStringLiteral(".quelmar-kept")}, {}},
        // Killed after the first rename; the new sell-out file then held by
        // something that stops its replacement (a spreadsheet on Windows).
        {"an earlier file that cannot be put back",
         [&] {
             killedExport(exportDir(), KillAt::AfterRename1);
             return chattr(QStringLiteral("+i"), exportPath(sellOut));
         },
         true, EExportJournalError::Problem::NotRestored, {sellOut}, {sellOut + QStringLiteral(".quelmar-kept")},
         [&] { chattr(QStringLiteral("-i"), exportPath(sellOut)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(exportDir()).removeRecursively();
        ASSERT_TRUE(QDir(programDir()).mkdir(QStringLiteral("Export")));
        writeSet(exportDir(), kEarlier);
        // When the file system refuses the setup, the case is noted and skipped rather than
        // failed. cleanUp still runs, because the kill may already have happened.
        if (!c.arrange()) {
            std::cout << "[   NOTE   ] not possible here: " << c.what << std::endl;
            if (c.cleanUp)
                c.cleanUp();
            continue;
        }
        const QStringList files = QStringList{fileName(0), fileName(1), fileName(2)};
        // held records the files as arrange left them, earlier or new, so the later check proves
        // that setting the journal aside changed none of them.
        QByteArray held[3];
        for (int i = 0; i < 3; ++i)
            held[i] = bytesOf(fileName(i));
        Lists lists = collectMarch();

        std::optional<EExportJournalError> error;
        try {
            // The error may come through the start's callback or be thrown by the export. Any
            // other error the start shows fails the test, and any other exception escapes and
            // fails it too.
            if (c.foundByStart) {
                recoverInterruptedExports({exportDir()}, [&](const Exception& e) {
                    if (const auto* j = dynamic_cast<const EExportJournalError*>(&e))
                        error = *j;
                    else
                        ADD_FAILURE() << e.message().toStdString();
                });
            } else {
                exportReports(lists.job(programDir()));
            }
        } catch (const EExportJournalError& e) {
            error = e;
        }
        ASSERT_TRUE(error.has_value()) << "no word of the journal";
        EXPECT_EQ(error->journal(), journal);
        // journal() is the full path, while setAsideAs() is only the new file name, the old name
        // with ".bad" added.
        EXPECT_EQ(error->setAsideAs(), QStringLiteral("Quelmar2023.export-journal.bad"));
        EXPECT_EQ(error->problem(), c.problem);
        EXPECT_EQ(error->filesToCheck(), c.filesToCheck);
        EXPECT_EQ(error->leftovers(), c.leftovers);
        EXPECT_FALSE(QFileInfo::exists(journal));
        EXPECT_TRUE(QFileInfo::exists(journal + QStringLiteral(".bad")));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bytesOf(fileName(i)), held[i]) << "left as it was: " << fileName(i).toStdString();

        // The flag must be off before the follow-up export, which has to replace the sell-out
        // file.
        if (c.cleanUp)
            c.cleanUp();
        exportReports(lists.job(programDir()));
        EXPECT_EQ(bytesOf(fileName(0)), kSellOutFile);
        EXPECT_EQ(bytesOf(fileName(1)), kIndirectFile);
        EXPECT_EQ(bytesOf(fileName(2)), kInventoryFile);
        QStringList expected = files;
        expected << QStringLiteral("Quelmar2023.export-journal.bad");
        expected.sort();
        // The follow-up export also cleared any kept copy, while the set-aside journal stays
        // beside the three files.
        EXPECT_EQ(listing(), expected) << "the set aside journal stays for the clerk";
        EXPECT_TRUE(ExportsInProgress().folders().isEmpty());
    }
}

} // namespace
} // namespace exporttest
#endif
