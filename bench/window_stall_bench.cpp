// window_stall_bench: how long the window goes without processing any event
// during a whole collection run through the window's own code, on a database
// of ERP size.
//
// Usage: window_stall_bench [--answer-ms=N] [runs]
//          runs          counted runs, default 3; one warm-up run comes first
//          --answer-ms=N the clerk answers the question N ms after it appears
//                        (default 0: at once)
// Database: PGHOST, PGPORT, PGUSER, PGPASSWORD, PGDATABASE (or QUELMAR_BENCH_*,
// see bench/BenchDatabase.h), e.g. the demo databases of collection_bench. It
// overwrites the database's working table. QUELMAR_BENCH_PERIOD=YYYY-MM picks
// the month; by default the month before the current one.
// Platform: offscreen unless QT_QPA_PLATFORM names another; under Xvfb:
//   xvfb-run -a -s '-screen 0 1280x1024x24' env QT_QPA_PLATFORM=xcb window_stall_bench
//
// The run: a real TForm1 with its progress window, built with the database as
// its deployment profile and shown; the ERP's settings file (Tavolix.ini)
// pointing at the same database, written where the program looks first (the
// local application-data folder, here a temporary one); the period set in the
// two number boxes; SpeedButton1 clicked from the event loop, which runs
// SpeedButton1Click. Every message box goes to the dialog responder the tests
// use: the question "Felülírjam az utolsó készletlegyűjtést?" is answered Yes,
// after the event loop has run as it does while a box is on the screen (one
// pass, or N ms); any other box fails the bench (exit code 2).
//
// The probe: a 10 ms timer on the user-interface thread (bench/StallProbe.h).
// The longest gap between two of its ticks is the longest stretch in which the
// thread processed no event. Printed per run and as medians over the runs: the
// run's time, the longest gap with what the progress window said at its start
// and at its end, the lateness total (each gap's excess over 10 ms added up),
// the time in gaps over 100 ms, the gap lengths' 50th, 90th and 99th
// percentiles, and the longest gap before the question (the reconnect, the
// sales statements) and after the answer (the rebuild, the reopen).

#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "app/ProgressForm.h"
#include "bench/BenchApp.h"
#include "bench/BenchDatabase.h"
#include "bench/StallProbe.h"
#include "collect/CollectionRun.h"
#include "db/Connection.h"
#include "platform/RegionalSettings.h"
#include "platform/SpecialFolders.h"
#include "widgets/SpinEdit.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using bench::BenchDatabase;
using bench::StallFigures;

constexpr int kProbeIntervalMs = 10;

// The ERP's settings file where the program looks first, pointing at db, under
// a local application-data folder of the bench's own for the scope's life.
class TavolixIniScope {
public:
    explicit TavolixIniScope(const BenchDatabase& db) : oldHome_(qgetenv("XDG_DATA_HOME"))
    {
        if (!home_.isValid())
            throw Exception(QStringLiteral("no temporary folder"));
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
        const std::optional<QString> appData = platform::localAppDataFolder();
        if (!appData)
            throw Exception(QStringLiteral("no local application-data folder"));
        const QString folder = *appData + QStringLiteral("/Brenmoor/Tavolix2007/")
            + platform::folderNameFromProgramDir(platform::programDirWithSeparator());
        QFile ini(folder + QStringLiteral("/Tavolix.ini"));
        if (!QDir().mkpath(folder) || !ini.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("cannot write ") + ini.fileName());
        ini.write(QStringLiteral("[DataBase]\r\nHost=%1\r\nDatabase=%2\r\nProtocol=postgresql-8\r\nUser=%3\r\n"
                                 "Password=%4\r\nPort=%5\r\n")
                      .arg(db.host, db.database, db.user, db.password, db.port)
                      .toUtf8());
    }
    ~TavolixIniScope()
    {
        if (oldHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldHome_);
    }
    TavolixIniScope(const TavolixIniScope&) = delete;
    TavolixIniScope& operator=(const TavolixIniScope&) = delete;

private:
    QByteArray oldHome_;
    QTemporaryDir home_;
};

// Every box of the program: the question answered Yes after the clerk's pause,
// anything else kept and answered OK.
class Clerk {
public:
    Clerk(TForm1& form, int answerMs) : answerMs_(answerMs)
    {
        form.dialogPresenter().setResponder([this](const DialogRequest& r) {
            if (r.text != QString::fromUtf8(collection::kConfirmQuestion)) {
                others.push_back(r.title + QStringLiteral(": ") + r.text);
                return QMessageBox::Ok;
            }
            if (onQuestion)
                onQuestion();
            if (answerMs_ > 0)
                bench::keepEventLoopRunningFor(answerMs_);
            else
                QCoreApplication::processEvents();
            if (onAnswer)
                onAnswer();
            return QMessageBox::Yes;
        });
    }
    Clerk(const Clerk&) = delete;
    Clerk& operator=(const Clerk&) = delete;

    std::function<void()> onQuestion, onAnswer;
    std::vector<QString> others;

private:
    int answerMs_;
};

struct RunFigures {
    double runMs = 0;
    StallFigures all, beforeQuestion, afterAnswer;
};

QString quoted(const QString& label) { return QLatin1Char('"') + label + QLatin1Char('"'); }

// One collection run through the window, watched by the probe.
RunFigures collectOnce(TForm1& form, TProgress_Form& progress, Clerk& clerk)
{
    const auto label = [&progress] {
        return progress.isVisible() ? progress.Label_Fejresz->text() : QStringLiteral("(no progress window)");
    };
    bench::StallProbe probe(kProbeIntervalMs, label);
    qint64 clickNs = 0, endNs = 0;
    std::optional<qint64> questionNs, answerNs;
    clerk.onQuestion = [&] { questionNs = probe.nowNs(); };
    clerk.onAnswer = [&] { answerNs = probe.nowNs(); };

    probe.start();
    bench::keepEventLoopRunningFor(200); // the window settles; the probe ticks
    QEventLoop loop;
    QTimer::singleShot(0, &form, [&] {
        clickNs = probe.nowNs();
        form.SpeedButton1->click();
        while (form.collecting()) // a run that goes on after the click returns
            bench::keepEventLoopRunningFor(kProbeIntervalMs);
        endNs = probe.nowNs();
        loop.quit();
    });
    loop.exec();
    clerk.onQuestion = nullptr; // they point at this run's marks
    clerk.onAnswer = nullptr;

    RunFigures f;
    f.runMs = double(endNs - clickNs) / 1e6;
    f.all = bench::stallFigures(probe.gaps(clickNs, endNs, label()), kProbeIntervalMs);
    if (questionNs && answerNs) {
        f.beforeQuestion = bench::stallFigures(probe.gaps(clickNs, *questionNs, QStringLiteral("(question)")),
                                               kProbeIntervalMs);
        f.afterAnswer = bench::stallFigures(probe.gaps(*answerNs, endNs, label()), kProbeIntervalMs);
    }
    return f;
}

void printRun(const char* name, const RunFigures& f)
{
    std::printf("%s: %.3f s from the click to the end; longest gap %.0f ms (from %s to %s); before the question "
                "%.0f ms, after the answer %.0f ms; lateness total %.0f ms; gaps over 100 ms: %d, %.0f ms in all; "
                "gaps p50 %.1f p90 %.1f p99 %.1f ms\n",
                name, f.runMs / 1000, f.all.longestMs, qPrintable(quoted(f.all.longest.startLabel)),
                qPrintable(quoted(f.all.longest.endLabel)), f.beforeQuestion.longestMs, f.afterAnswer.longestMs,
                f.all.latenessMs, f.all.countOver100, f.all.over100Ms, f.all.p50, f.all.p90, f.all.p99);
    std::fflush(stdout);
}

double medianOf(const std::vector<RunFigures>& runs, double (*value)(const RunFigures&))
{
    std::vector<double> v;
    for (const RunFigures& r : runs)
        v.push_back(value(r));
    return bench::spread(v).median;
}

int runBench(int runs, int answerMs)
{
    // The clerk's Hungarian regional settings (decimal comma).
    platform::regional::setDecimalSeparator(QChar(u','));
    const BenchDatabase db = BenchDatabase::fromEnvironment();
    const Period period = bench::benchPeriod(QDate::currentDate().addMonths(-1));
    TavolixIniScope ini(db);

    DeploymentSettings deployment;
    deployment.connection = db.connectionSettings();
    deployment.defaultPassword = db.password;
    TForm1 form(deployment);
    Clerk clerk(form, answerMs);
    TProgress_Form progress;
    progress.setObjectName(QStringLiteral("Progress_Form"));
    form.Progress_Form = &progress;
    form.show();
    QCoreApplication::processEvents();
    form.SpinEdit_ev->setValue(period.year);
    form.SpinEdit_ho->setValue(period.month);

    bench::printDatabaseFacts(*form.ZConnection1);
    std::printf("platform %s; period %s; the question answered %s; probe every %d ms\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(period.fileNamePart()),
                answerMs > 0 ? qPrintable(QStringLiteral("after %1 ms").arg(answerMs)) : "at once",
                kProbeIntervalMs);
    std::fflush(stdout);

    std::vector<RunFigures> counted;
    for (int run = 0; run <= runs; ++run) {
        const RunFigures f = collectOnce(form, progress, clerk);
        printRun(run == 0 ? "warm-up" : qPrintable(QStringLiteral("run %1").arg(run)), f);
        if (!clerk.others.empty()) {
            for (const QString& box : clerk.others)
                std::printf("a box other than the question: %s\n", qPrintable(box));
            return 2;
        }
        if (run > 0)
            counted.push_back(f);
    }

    std::printf("\nmedians of %d runs: run %.3f s; longest gap %.0f ms (before the question %.0f ms, after the "
                "answer %.0f ms); lateness total %.0f ms; in gaps over 100 ms %.0f ms; gaps p99 %.1f ms\n",
                runs, medianOf(counted, [](const RunFigures& f) { return f.runMs; }) / 1000,
                medianOf(counted, [](const RunFigures& f) { return f.all.longestMs; }),
                medianOf(counted, [](const RunFigures& f) { return f.beforeQuestion.longestMs; }),
                medianOf(counted, [](const RunFigures& f) { return f.afterAnswer.longestMs; }),
                medianOf(counted, [](const RunFigures& f) { return f.all.latenessMs; }),
                medianOf(counted, [](const RunFigures& f) { return f.all.over100Ms; }),
                medianOf(counted, [](const RunFigures& f) { return f.all.p99; }));
    std::printf("target: the longest gap at most 100 ms\n");
    std::printf("working table: %s\n", qPrintable(bench::workingTableFingerprint(*form.ZConnection1)));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmark(argc, argv, "window_stall_bench", [](QStringList arguments) {
        const int answerMs = bench::takeOption(arguments, QStringLiteral("answer-ms"), 0);
        return runBench(arguments.isEmpty() ? 3 : std::max(1, arguments.front().toInt()), answerMs);
    });
}
