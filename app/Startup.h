#pragma once
// The program's start before its message loop: the deployment file, the main
// window with its connection, and the system's box when either fails.

#include <QString>
#include <memory>

class DialogPresenter;
class TForm1;

// The system's box for an error that ends the program before its window
// exists: error icon, "Application Error", the error's class, the executable
// and the message, shown through boxes. Returns the exit code, 1.
int reportStartupFailure(const DialogPresenter& boxes, const QString& errorClass, const QString& message);

// Reads the deployment file and creates the main window, which connects. On
// any error shows the box above through startupBoxes and returns null; the
// program then ends with exit code 1. Then finishes the sets of report files
// that killed exports left half in place (recoverInterruptedExports, with the
// Export folder beside the deployment file, which is the program's folder;
// an error there is shown in the window's standard box once its message
// loop runs: the window owns the presenter of its boxes).
std::unique_ptr<TForm1> createMainWindow(const QString& deploymentFile, const DialogPresenter& startupBoxes);
// The same, showing the start-up box as a real box.
std::unique_ptr<TForm1> createMainWindow(const QString& deploymentFile);
