// Quelmar2023: the clerk's tool for the supplier's monthly reports.

#include "app/Dialogs.h"
#include "app/MainForm.h"
#include "app/ProgressForm.h"
#include "app/StartupFailure.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The application's title is the executable's name.
    QApplication::setApplicationDisplayName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());

    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(DeploymentSettings::read());
    } catch (const Exception& e) {
        return reportStartupFailure(e.className(), e.message());
    } catch (const std::exception& e) {
        return reportStartupFailure(QStringLiteral("Exception"), QString::fromUtf8(e.what()));
    }
    TProgress_Form progress;
    progress.setObjectName(QStringLiteral("Progress_Form"));
    form->Progress_Form = &progress;
    form->show();
    return app.exec();
}
