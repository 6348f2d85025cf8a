#include "app/Dialogs.h"

#include "db/Errors.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {
std::function<QMessageBox::StandardButton(const DialogRequest&)>& responder()
{
    static std::function<QMessageBox::StandardButton(const DialogRequest&)> r;
    return r;
}

// What the clerk can do about a row kept in edit, for the list it is in: the
// inventory list's pending correction is also saved by a refresh and by the
// export, the customer list's by a refresh of its navigator.
QString keptRowNote(const QString& dataSetName)
{
    QString when = QStringLiteral("a következő mentéskor");
    if (dataSetName == QLatin1String("ZQuery4"))
        when = QStringLiteral("a következő mentéskor, frissítéskor vagy a fájlok létrehozásakor");
    else if (dataSetName == QLatin1String("ZQuery5"))
        when = QStringLiteral("a következő mentéskor vagy frissítéskor");
    return QStringLiteral("A módosítás megmaradt: a sor szerkesztés alatt áll, és %1 kerül az adatbázisba, "
                          "amint a szerver újra elérhető (Esc: a módosítás elvetése).")
        .arg(when);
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
    const auto* sql = dynamic_cast<const EZSQLException*>(&e);
    if (sql && sql->abandoned())
        return;
    if (sql && sql->rowKept()) {
        showError(parent, sql->message() + QLatin1Char('\n') + keptRowNote(sql->dataSetName()));
        return;
    }
    showError(parent, e.message());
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
