#pragma once
// Every message box of the program goes through here, so that tests can answer
// them: set a responder and the boxes are not shown.

#include <QMessageBox>
#include <QString>
#include <functional>

class Exception;
class QWidget;

struct DialogRequest {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

namespace dialogs {

// Tests: answer every box with the function's result; an empty function shows
// real boxes again.
void setResponder(std::function<QMessageBox::StandardButton(const DialogRequest&)> responder);

QMessageBox::StandardButton show(QWidget* parent, const DialogRequest& request);

// The application's standard error box: the message with a final period when
// it has none, the error icon, OK, titled with the application's title.
void showError(QWidget* parent, const QString& message);
void showError(QWidget* parent, const Exception& e);

// The message with a final period added when it does not end with one.
QString withFinalPeriod(const QString& message);

// Runs a handler; an error that escapes it is shown in the standard error box
// and goes no further (errors must not cross Qt's event loop).
template <typename F>
void guarded(QWidget* parent, F&& handler);

// The standard confirmation of the data grids and the navigator (OK/Cancel).
bool confirmOkCancel(QWidget* parent, const QString& question);

} // namespace dialogs

#include "db/Errors.h"

template <typename F>
void dialogs::guarded(QWidget* parent, F&& handler)
{
    try {
        handler();
    } catch (const Exception& e) {
        showError(parent, e);
    } catch (const std::exception& e) {
        showError(parent, QString::fromUtf8(e.what()));
    }
}
