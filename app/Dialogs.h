#pragma once
// Every message box of the program goes through here, and is shown by a
// DialogPresenter. The window owns one: every box of the window, and of the
// widgets in it, goes to that presenter. The start-up, before the window
// exists, is handed one of its own (Startup.h). A test answers a presenter
// instead of letting it show boxes.

#include <QMessageBox>
#include <QObject>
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

class DialogPresenter : public QObject {
    Q_OBJECT
public:
    using Responder = std::function<QMessageBox::StandardButton(const DialogRequest&)>;

    explicit DialogPresenter(QObject* parent = nullptr);

    // Tests: answer every box with the function's result instead of showing
    // it; an empty function shows real boxes again.
    void setResponder(Responder responder);
    // Shows the box over parent (none: a box of its own) and returns the
    // button pressed.
    QMessageBox::StandardButton show(QWidget* parent, const DialogRequest& request) const;

    // The presenter owned by the widget's window; null when it has none.
    static DialogPresenter* of(const QWidget* widget);

private:
    Responder responder_;
};

namespace dialogs {

// Shows the box through the presenter of the parent's window; a parent whose
// window has none (or no parent) gets a real box.
QMessageBox::StandardButton show(QWidget* parent, const DialogRequest& request);

// The application's standard error box: the message with a final period when
// it has none, the error icon, OK, titled with the application's title.
void showError(QWidget* parent, const QString& message);
void showError(QWidget* parent, const Exception& e);
// A fact to be read: the information icon, OK, titled as an error is.
void showInformation(QWidget* parent, const QString& message);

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
