/*
 * Drives the windowless run through the same ReportLists the window uses. UnattendedRun supplies
 * the lists with the month and sort order it holds, and turns progress and would-be boxes into
 * lines. runUnattended calls the steps in a fixed order: recovery, export folder check, connect,
 * collection, export. It turns any error into one line and the failure exit code. collect and
 * exportFiles set period_ before any list opens, because the lists read the month at each open.
 */
#include "app/UnattendedRun.h"

#include "app/ClerkMessages.h"

#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/SentAfterExport.h"
#include "db/ZDataset.h"
#include "export/ExportFolderCheck.h"
#include "export/ReportFiles.h"
#include "export/ReportSet.h"
#include "platform/Exception.h"
#include "platform/SpecialFolders.h"
#include "sent/SentLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace {

// Closing first makes Open a fresh open, so the list reads its parameters, the month among them,
// as they stand now.
void reopen(TDataSet& ds)
{
    ds.Close();
    ds.Open();
}

} // namespace

// The lists call these lambdas at each open. The filter is always empty. period_ and sort_ are
// declared before lists_, so both exist when the lists are built.
UnattendedRun::UnattendedRun(const DeploymentSettings& deployment, QString programDir, LineSink writeLine)
    : deployment_(deployment), programDir_(std::move(programDir)), writeLine_(std::move(writeLine)),
      lists_(deployment.connection,
             ReportListInputs{[this] { return period_; }, [] { return QString(); }, [this] { return sort_; }}),
      progress_(writeLine_)
{
    // Leaves the sort state as the window's show step leaves it. Only the three queried lists feed
    // progress lines; the working table and the customer list do not.
    sort_.windowShown();
    for (TDataSet* list : {static_cast<TDataSet*>(lists_.ZQuery1), static_cast<TDataSet*>(lists_.ZQuery2),
                           static_cast<TDataSet*>(lists_.ZQuery3)})
        progress_.watch(*list);
}

void UnattendedRun::connect() { lists_.ZConnection1->Connect(); }

void UnattendedRun::readIniFile()
{
    // Fills FDb from the ERP settings file. A failure becomes one line, and the run goes on with
    // whatever FDb holds.
    const IniReadOutcome outcome
        = readTavolixIni(programDir_, {deployment_.defaultPassword, deployment_.defaultPasswordFrom}, FDb);
    // The window shows this in a box and goes on with the values it holds.
    if (!outcome.ok)
        writeLine_(tavolixIniErrorTitle() + QStringLiteral(": ") + outcome.errorText);
}

void UnattendedRun::collect(const Period& month, bool rebuild)
{
    // Set before the run starts, since every open in the collection reads the month through the
    // lists' period callback.
    period_ = month;
    CollectionHooks hooks;
    hooks.readIniFile = [this] { readIniFile(); };
    hooks.connectionValues = [this] { return FDb; };
    progress_.attach(hooks);
    // Answers the rebuild question with the command line's choice instead of asking.
    hooks.confirmRebuild = [rebuild] { return rebuild; };
    hooks.tell = [this](const QString& text) { writeLine_(text); };
    // The run lives only for this call and is destroyed when collect returns or throws.
    const std::unique_ptr<CollectionRun> run = lists_.collectionRun(std::move(hooks));
    // The answer is known before the question: a second session for the stock
    // rows would gain nothing, and with --no-rebuild they are not wanted.
    run->setPrefetchStock(false);
    run->run();
}

void UnattendedRun::recoverInterruptedExports()
{
    // As the window's start does; what its box or log box would say goes
    // out as a line.
    ::recoverInterruptedExports(
        {reportFolder(programDir_)},
        [this](const Exception& e) { writeLine_(errorLine(e.className(), clerkMessage(e))); },
        [this](const QString& folder, InterruptedSet found) {
            writeLine_(sentlog::interruptedSet(QDir::toNativeSeparators(folder), found == InterruptedSet::Completed));
        });
}

QString UnattendedRun::exportFolder(const QString& exportDir) const
{
    return exportDir.isEmpty() ? reportFolder(programDir_) : exportDir;
}

void UnattendedRun::checkExportFolder(const QString& exportDir) const { ::checkExportFolder(exportFolder(exportDir)); }

void UnattendedRun::exportFiles(const Period& month, const QString& exportDir)
{
    period_ = month;
    // Opened only when closed, so that the month of its rows can be read. When inventoryPeriod
    // yields no month, the export goes on.
    if (!lists_.ZQuery4->Active())
        lists_.ZQuery4->Open();
    // The inventory file is named after the month of its rows; another
    // month's would replace that month's file.
    if (const std::optional<Period> held = inventoryPeriod(*lists_.ZQuery4); held && *held != month)
        throw EInventoryMonthError(*held, month);
    // The sales lists are reused only when they are open and were last opened for this month.
    // After collecting month A, exporting A reuses them, while exporting B reopens both for B.
    if (lists_.collectedPeriod() != month || !lists_.ZQuery1->Active() || !lists_.ZQuery2->Active()) {
        reopen(*lists_.ZQuery1);
        reopen(*lists_.ZQuery2);
    }

    // month names the files only when nothing was collected. exportDir then replaces the job's
    // folder, and an empty value means Export beside the program.
    ExportJob job = lists_.exportJob(programDir_, month);
    job.exportDir = exportDir;
    const std::vector<ExportedReport> files = exportReports(job);
    for (const ExportedReport& file : files)
        writeLine_(QStringLiteral("Fájlok létrehozása: %1: %2 sor").arg(file.fileName).arg(file.rows));
    // The files are sent; an archive that cannot be written is only told.
    const SentRecord record = recordExport(job, files, *lists_.ZConnection1, QDateTime::currentDateTime());
    // An empty archive folder marks a failed archive. The files are already in place, so the
    // failure is only reported as a line.
    if (record.archiveFolder.isEmpty())
        writeLine_(sentlog::archiveFailed(record.archiveError));
}

namespace {

// Year, a dash and the month padded to two digits: month 3 gives "03", and month 11 gives "11".
QString monthText(const Period& p) { return QStringLiteral("%1-%2").arg(p.year).arg(p.month, 2, 10, QLatin1Char('0')); }

} // namespace

EInventoryMonthError::EInventoryMonthError(const Period& held, const Period& asked)
    : Exception(QStringLiteral("A készlet tábla a %1 hónap készletét tartalmazza, nem a %2 hónapét, ezért a "
                               "program egyik fájlt sem hozta létre. A %2 hónap fájljai: --collect %2 --export %2 "
                               "(ez a készlet táblát a hónapra újraépíti, a tábla javításai elvesznek); a tábla "
                               "hónapjáé: --export %1.")
                    .arg(monthText(held), monthText(asked)))
    , held_(held)
    , asked_(asked)
{
}

QString errorLine(const QString& errorClass, const QString& message)
{
    // Each run of line breaks, together with the blanks around it, becomes one space so that the
    // error fits one line. For example, "a.\r\n  b" gives "a. b".
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString text = dialogs::withFinalPeriod(message);
    text.replace(lineBreaks, QStringLiteral(" "));
    return QStringLiteral("%1: %2: %3").arg(QCoreApplication::applicationName(), errorClass, text);
}

// The folder check comes before the connect and the collection, so an unusable folder stops the
// run before the working table is touched. The first Exception or std::exception skips every later
// step, writes one line and returns kRunFailed.
int runUnattended(const UnattendedRequest& request, const LineSink& writeLine)
{
    try {
        UnattendedRun run(DeploymentSettings::read(), platform::programDirWithSeparator(), writeLine);
        run.recoverInterruptedExports();
        if (request.exportMonth)
            run.checkExportFolder(request.exportDir);
        run.connect();
        if (request.collect)
            run.collect(*request.collect, request.rebuild);
        if (request.exportMonth)
            run.exportFiles(*request.exportMonth, request.exportDir);
        return exitCode::kDone;
    } catch (const Exception& e) {
        writeLine(errorLine(e.className(), clerkMessage(e)));
    } catch (const std::exception& e) {
        writeLine(errorLine(QStringLiteral("Exception"), QString::fromUtf8(e.what())));
    }
    return exitCode::kRunFailed;
}
