#pragma once
// The boxes a data-aware widget shows when the window has not given it hooks
// of its own (the window routes every box through its dialog seam; a widget
// used alone still reports): the error with a final period, titled with the
// application's name, and an OK/Cancel question, Cancel the default.

#include <QString>
#include <functional>

class Exception;
class QWidget;

namespace fallback {

void reportError(QWidget* widget, const std::function<void(const Exception&)>& hook, const Exception& e);
bool confirm(QWidget* widget, const std::function<bool(const QString&)>& hook, const QString& question);

} // namespace fallback
