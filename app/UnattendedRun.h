#pragma once
// The monthly run without a window: the collection of "Adatok legyűjtése" and
// the export of "Fájlok létrehozása" on the window's own lists (ReportLists),
// with the deployment file and the ERP's settings file read as the window
// reads them. The lists stand as the window's do right after start-up: no
// filter, the inventory ordered by sku, descending.
//
// Progress goes out as lines (ProgressLines), so does what the window would
// show in a box and go on after (the ERP settings file's error). Errors pass
// on to the caller; runUnattended turns them into the error line and the exit
// code.

#include "app/DeploymentSettings.h"
#include "app/ProgressLines.h"
#include "app/ReportLists.h"
#include "collect/Period.h"
#include "collect/TavolixSettings.h"
#include "platform/Exception.h"
#include "review/SortState.h"

#include <QString>
#include <functional>

struct UnattendedRequest;

// The working table holds the stock of another month than the one the run
// exports: the inventory file would carry that month's name and replace its
// file, beside sales files of the asked month. Nothing is written.
class EInventoryMonthError : public Exception {
public:
    EInventoryMonthError(const Period& held, const Period& asked);
    QString className() const override { return QStringLiteral("EInventoryMonthError"); }
    const Period& held() const { return held_; }
    const Period& asked() const { return asked_; }

private:
    Period held_;
    Period asked_;
};

using LineSink = std::function<void(const QString&)>;

class UnattendedRun {
public:
    UnattendedRun(const DeploymentSettings& deployment, QString programDir, LineSink writeLine);

    // The start's recovery of report file sets that killed exports left
    // half in place (recoverInterruptedExports); each error goes out as an
    // error line, and the run goes on.
    void recoverInterruptedExports();
    // The window's connect at start-up, with the deployment profile.
    void connect();
    // "Adatok legyűjtése" for month, the question answered Yes (rebuild) or No.
    void collect(const Period& month, bool rebuild);
    // The folder the files of exportDir go to (empty: Export beside the
    // executable) is one the export can write into; raises
    // EExportFolderError, naming it, when not. Run before the collection, so
    // a bad folder leaves the working table alone.
    void checkExportFolder(const QString& exportDir) const;
    // "Fájlok létrehozása": the sales lists of month (the ones just collected
    // when the collection was for that month) and the working table, into
    // exportDir (empty: Export beside the executable). Raises
    // EInventoryMonthError, writing nothing, when the working table holds
    // the stock of another month.
    void exportFiles(const Period& month, const QString& exportDir);

private:
    void readIniFile();
    QString exportFolder(const QString& exportDir) const;

    DeploymentSettings deployment_;
    QString programDir_;
    LineSink writeLine_;
    Period period_;        // the month boxes
    InventorySort sort_;   // as the window's show step leaves it
    TavolixDbSettings FDb; // from the ERP's settings file
    ReportLists lists_;
    ProgressLines progress_;
};

// The one line an error leaves: the program, the error's class and the text
// the window's error box shows, its line breaks turned into spaces.
QString errorLine(const QString& errorClass, const QString& message);

// The whole run a request asks for: the deployment file, the connect, the
// collection, the export. Returns exitCode::kDone, or kRunFailed after one
// error line.
int runUnattended(const UnattendedRequest& request, const LineSink& writeLine);
