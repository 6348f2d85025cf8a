#include "app/Startup.h"

#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "export/ReportFiles.h"
#include "export/ReportSet.h"
#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QFileInfo>

int reportStartupFailure(const QString& errorClass, const QString& message)
{
    DialogRequest box;
    box.title = QStringLiteral("Application Error");
    box.text = QStringLiteral("Exception %1 in module %2.\n%3")
                   .arg(errorClass, QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                        dialogs::withFinalPeriod(message));
    box.icon = QMessageBox::Critical;
    box.buttons = QMessageBox::Ok;
    dialogs::show(nullptr, box);
    return 1;
}

std::unique_ptr<TForm1> createMainWindow(const QString& deploymentFile)
{
    try {
        auto window = std::make_unique<TForm1>(DeploymentSettings::read(deploymentFile));
        // A set of report files that a killed export left half in place.
        const QString exportFolder = reportFolder(platform::programDirWithSeparator());
        dialogs::guarded(window.get(), [&] { recoverInterruptedExport(exportFolder); });
        return window;
    } catch (const Exception& e) {
        reportStartupFailure(e.className(), e.message());
    } catch (const std::exception& e) {
        reportStartupFailure(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
    return nullptr;
}
