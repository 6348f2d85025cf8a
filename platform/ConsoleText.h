#pragma once
// The program's own lines on standard output or standard error, readable
// wherever they land.
//
// On Windows a console shows them as written (UTF-16 through the console's
// own call, whatever its code page: a Hungarian console's 852 would garble
// the ANSI bytes), and a file or pipe gets UTF-8 with CR LF line ends, which
// Notepad and the usual log readers take without a byte-order mark. A program built without
// a console of its own (the window's .exe started with arguments) writes to
// the console of the process that started it, when there is one. Elsewhere
// the text goes out in the locale's encoding, as every other tool's does.

#include <QString>

namespace platform {

enum class ConsoleStream { Output, Error };

void writeConsoleText(ConsoleStream stream, const QString& text);

} // namespace platform
