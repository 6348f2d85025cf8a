#include "app/Dialogs.h"

#include "app/ClerkMessages.h"
#include "db/Errors.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {
std::function<QMessageBox::StandardButton(const DialogRequest&)>& responder()
{
    static std::function<QMessageBox::StandardButton(const DialogRequest&)> r;
    return r;
}

QString applicationTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}
} // namespace

void dialogs::setResponder(std::function<QMessageBox::StandardButton(const DialogRequest&)> r)
{
    responder() = std::move(r);
}

QMessageBox::StandardButton dialogs::show(QWidget* parent, const DialogRequest& request)
{
    if (responder())
        return responder()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

QString dialogs::withFinalPeriod(const QString& message)
{
    const QString trimmed = message.trimmed();
    if (trimmed.endsWith(QLatin1Char('.')))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

void dialogs::showError(QWidget* parent, const QString& message)
{
    DialogRequest r;
    r.title = applicationTitle();
    r.text = withFinalPeriod(message);
    r.icon = QMessageBox::Critical;
    r.buttons = QMessageBox::Ok;
    show(parent, r);
}

void dialogs::showError(QWidget* parent, const Exception& e)
{
    // The clerk stopped the wait to close the window: that is no error to
    // report, the window closes next.
    if (const auto* sql = dynamic_cast<const EZSQLException*>(&e); sql && sql->abandoned())
        return;
    showError(parent, clerkMessage(e));
}

bool dialogs::confirmOkCancel(QWidget* parent, const QString& question)
{
    DialogRequest r;
    r.title = applicationTitle();
    r.text = question;
    r.icon = QMessageBox::Question;
    r.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    r.defaultButton = QMessageBox::Cancel;
    return show(parent, r) == QMessageBox::Ok;
}
