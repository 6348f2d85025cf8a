// Quelmar2023: the clerk's tool for the supplier's monthly reports.

#include "app/MainForm.h"
#include "app/ProgressForm.h"
#include "app/Startup.h"
#include "app/Translations.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installQtTranslations(app);
    // The application's title is the executable's name.
    QApplication::setApplicationDisplayName(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());

    const std::unique_ptr<TForm1> form = createMainWindow(DeploymentSettings::filePath());
    if (!form)
        return 1;
    TProgress_Form progress;
    progress.setObjectName(QStringLiteral("Progress_Form"));
    form->Progress_Form = &progress;
    form->show();
    return app.exec();
}
