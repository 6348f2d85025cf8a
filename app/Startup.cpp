#include "app/Startup.h"

#include "app/ClerkMessages.h"
#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "export/ReportFiles.h"
#include "export/ReportSet.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QFileInfo>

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
        // A set of report files that a killed export left half in place.
        const QString exportFolder = reportFolder(platform::programDirWithSeparator());
        dialogs::guarded(window.get(), [&] { recoverInterruptedExport(exportFolder); });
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
