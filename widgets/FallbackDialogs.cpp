/*
 * Shows an error or asks a question for a widget. A hook that is set takes the place of the
 * message box.
 */
#include "widgets/FallbackDialogs.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

namespace fallback {

void reportError(QWidget* widget, const std::function<void(const Exception&)>& hook, const Exception& e)
{
    if (hook) {
        hook(e);
        return;
    }
    QString text = e.message();
    // Example: "Disk full" becomes "Disk full.", while "Saved." stays unchanged.
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    QMessageBox::critical(widget->window(), QCoreApplication::applicationName(), text);
}

bool confirm(QWidget* widget, const std::function<bool(const QString&)>& hook, const QString& question)
{
    if (hook)
        return hook(question);
    // Only an explicit OK returns true; Cancel is the default button.
    return QMessageBox::question(widget->window(), QCoreApplication::applicationName(), question,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

} // namespace fallback
