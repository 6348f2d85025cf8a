#include "app/Startup.h"

#include "app/ClerkMessages.h"
#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "export/ReportFiles.h"
#include "export/ReportSet.h"
#include "sent/SentLog.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

int reportStartupFailure(const DialogPresenter& boxes, const QString& errorClass, const QString& message)
{
    DialogRequest box;
    box.title = QStringLiteral("Application Error");
    box.text = QStringLiteral("Exception %1 in module %2.\n%3")
                   .arg(errorClass, QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                        dialogs::withFinalPeriod(message));
    box.icon = QMessageBox::Critical;
    box.buttons = QMessageBox::Ok;
    boxes.show(nullptr, box);
    return 1;
}

std::unique_ptr<TForm1> createMainWindow(const QString& deploymentFile, const DialogPresenter& startupBoxes)
{
    try {
        auto window = std::make_unique<TForm1>(DeploymentSettings::read(deploymentFile));
        // Sets of report files that killed exports left half in place, in
        // every folder listed as having one and in Export beside the program
        // (the deployment file's folder).
        const QString programDir =
            QDir::toNativeSeparators(QFileInfo(deploymentFile).absolutePath()) + QDir::separator();
        // Once the window's message loop runs (the window empties its log
        // box as it is shown): what was recovered goes into the log box, and
        // what went wrong is shown over the window.
        QStringList problems;
        QStringList recovered;
        recoverInterruptedExports(
            {reportFolder(programDir)}, [&](const Exception& e) { problems << clerkMessage(e); },
            [&](const QString& folder, InterruptedSet found) {
                recovered << sentlog::interruptedSet(QDir::toNativeSeparators(folder),
                                                     found == InterruptedSet::Completed);
            });
        if (!problems.isEmpty() || !recovered.isEmpty()) {
            QTimer::singleShot(0, window.get(), [form = window.get(), problems, recovered] {
                form->writeLog(recovered);
                for (const QString& problem : problems)
                    dialogs::showError(form, problem);
            });
        }
        return window;
    } catch (const Exception& e) {
        reportStartupFailure(startupBoxes, e.className(), clerkMessage(e));
    } catch (const std::exception& e) {
        reportStartupFailure(startupBoxes, QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
    return nullptr;
}

std::unique_ptr<TForm1> createMainWindow(const QString& deploymentFile)
{
    const DialogPresenter realBoxes;
    return createMainWindow(deploymentFile, realBoxes);
}
