/*
 * Routes every message box through the DialogPresenter that is a direct child of the parent's
 * window. A presenter with a responder returns that function's answer and shows nothing.
 * Otherwise, and whenever no presenter is found, execBox shows a real QMessageBox inside a
 * NestedLoopScope, so input the clerk made earlier is not delivered from inside the box's loop.
 * The error and information helpers build a request that has the application title, a final period
 * and OK. The Exception overload skips abandoned waits, and confirmOkCancel returns true only when
 * OK is pressed.
 */
#include "app/Dialogs.h"

#include "app/ClerkMessages.h"
#include "app/HeldInput.h"
#include "db/Errors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace {
QString applicationTitle()
{
    const QString name = QGuiApplication::applicationDisplayName();
    // An empty display name falls back to the application name.
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

QMessageBox::StandardButton execBox(QWidget* parent, const DialogRequest& request)
{
    // The box's own loop delivers nothing the clerk did while the program was
    // busy: that waits for the main loop, after the box.
    const HeldInput::NestedLoopScope boxLoop;
    QMessageBox box(request.icon, request.title, request.text, request.buttons, parent);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

DialogPresenter::DialogPresenter(QObject* parent) : QObject(parent) {}

void DialogPresenter::setResponder(Responder responder) { responder_ = std::move(responder); }

QMessageBox::StandardButton DialogPresenter::show(QWidget* parent, const DialogRequest& request) const
{
    if (responder_)
        return responder_(request);
    return execBox(parent, request);
}

DialogPresenter* DialogPresenter::of(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // Only a presenter created directly under the top-level window is found; one placed deeper in
    // the widget tree is ignored.
    return widget->window()->findChild<DialogPresenter*>(QString(), Qt::FindDirectChildrenOnly);
}

QMessageBox::StandardButton dialogs::show(QWidget* parent, const DialogRequest& request)
{
    // A null parent, or a window with no presenter, gets a real box.
    if (const DialogPresenter* presenter = DialogPresenter::of(parent))
        return presenter->show(parent, request);
    return execBox(parent, request);
}

QString dialogs::withFinalPeriod(const QString& message)
{
    const QString trimmed = message.trimmed();
    // The text is trimmed first, so "Hiba  " becomes "Hiba." and an empty message becomes ".".
    if (trimmed.endsWith(QLatin1Char('.')))
        return trimmed;
    return trimmed + QLatin1Char('.');
}

namespace {

// A message with its final period and an OK button.
void showMessage(QWidget* parent, const QString& message, QMessageBox::Icon icon)
{
    DialogRequest r;
    r.title = applicationTitle();
    r.text = dialogs::withFinalPeriod(message);
    r.icon = icon;
    r.buttons = QMessageBox::Ok;
    dialogs::show(parent, r);
}

} // namespace

void dialogs::showError(QWidget* parent, const QString& message)
{
    showMessage(parent, message, QMessageBox::Critical);
}

void dialogs::showInformation(QWidget* parent, const QString& message)
{
    showMessage(parent, message, QMessageBox::Information);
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
    // With Cancel as the default, pressing Enter does not confirm.
    r.defaultButton = QMessageBox::Cancel;
    // Escape, closing the box, or a responder that answers anything but OK all count as no.
    return show(parent, r) == QMessageBox::Ok;
}
