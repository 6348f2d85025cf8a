#include "app/UnattendedRun.h"

#include "app/ClerkMessages.h"

#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "db/ZDataset.h"
#include "platform/Exception.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

void reopen(TDataSet& ds)
{
    ds.Close();
    ds.Open();
}

} // namespace

UnattendedRun::UnattendedRun(const DeploymentSettings& deployment, QString programDir, LineSink writeLine)
    : deployment_(deployment), programDir_(std::move(programDir)), writeLine_(std::move(writeLine)),
      lists_(deployment.connection,
             ReportListInputs{[this] { return period_; }, [] { return QString(); }, [this] { return sort_; }}),
      progress_(writeLine_)
{
    sort_.windowShown();
    for (TDataSet* list : {static_cast<TDataSet*>(lists_.ZQuery1), static_cast<TDataSet*>(lists_.ZQuery2),
                           static_cast<TDataSet*>(lists_.ZQuery3)})
        progress_.watch(*list);
}

void UnattendedRun::connect() { lists_.ZConnection1->Connect(); }

void UnattendedRun::readIniFile()
{
    const IniReadOutcome outcome = readTavolixIni(programDir_, deployment_.defaultPassword, FDb);
    // The window shows this in a box and goes on with the values it holds.
    if (!outcome.ok)
        writeLine_(tavolixIniErrorTitle() + QStringLiteral(": ") + outcome.errorText);
}

void UnattendedRun::collect(const Period& month, bool rebuild)
{
    period_ = month;
    CollectionHooks hooks;
    hooks.readIniFile = [this] { readIniFile(); };
    hooks.connectionValues = [this] { return FDb; };
    progress_.attach(hooks);
    hooks.confirmRebuild = [rebuild] { return rebuild; };
    hooks.tell = [this](const QString& text) { writeLine_(text); };
    const std::unique_ptr<CollectionRun> run = lists_.collectionRun(std::move(hooks));
    // The answer is known before the question: a second session for the stock
    // rows would gain nothing, and with --no-rebuild they are not wanted.
    run->setPrefetchStock(false);
    run->run();
}

void UnattendedRun::exportFiles(const Period& month, const QString& exportDir)
{
    period_ = month;
    if (lists_.collectedPeriod() != month || !lists_.ZQuery1->Active() || !lists_.ZQuery2->Active()) {
        reopen(*lists_.ZQuery1);
        reopen(*lists_.ZQuery2);
    }
    if (!lists_.ZQuery4->Active())
        lists_.ZQuery4->Open();

    ExportJob job = lists_.exportJob(programDir_, month);
    job.exportDir = exportDir;
    for (const ExportedReport& file : exportReports(job))
        writeLine_(QStringLiteral("Fájlok létrehozása: %1: %2 sor").arg(file.fileName).arg(file.rows));
}

QString errorLine(const QString& errorClass, const QString& message)
{
    static const QRegularExpression lineBreaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    QString text = dialogs::withFinalPeriod(message);
    text.replace(lineBreaks, QStringLiteral(" "));
    return QStringLiteral("%1: %2: %3").arg(QCoreApplication::applicationName(), errorClass, text);
}

int runUnattended(const UnattendedRequest& request, const LineSink& writeLine)
{
    try {
        UnattendedRun run(DeploymentSettings::read(), platform::programDirWithSeparator(), writeLine);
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
