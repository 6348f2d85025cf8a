// Quelmar2023: the clerk's tool for the supplier's monthly reports.

#include "app/CommandLine.h"
#include "app/MainForm.h"
#include "app/ProgressForm.h"
#include "app/Startup.h"
#include "app/Translations.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Any argument asks for the run without a window. Decided before an
    // application object exists: that run must not need a display.
    if (argc > 1)
        return runCommandLine(argc, argv);

    QApplication app(argc, argv);
    installQtTranslations(app);

    const std::unique_ptr<TForm1> form = createMainWindow(DeploymentSettings::filePath());
    if (!form)
        return 1;
    TProgress_Form progress;
    progress.setObjectName(QStringLiteral("Progress_Form"));
    form->Progress_Form = &progress;
    form->show();
    return app.exec();
}
