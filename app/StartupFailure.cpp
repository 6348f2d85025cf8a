/*
 * Shows the start-up error box with no parent window, naming the error class and the executable's
 * file name, with the message ending in a period, and returns exit code 1.
 */
#include "app/StartupFailure.h"

#include "app/Dialogs.h"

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
