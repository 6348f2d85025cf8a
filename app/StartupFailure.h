#pragma once

#include <QString>

// The system's box for an error that ends the program before its window
// exists: error icon, "Application Error", the error's class, the executable
// and the message. Returns the exit code, 1.
int reportStartupFailure(const QString& errorClass, const QString& message);
