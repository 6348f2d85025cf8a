#pragma once
// What the benchmarks that run the program's windows share: their main() and
// the clerk who takes a while to answer a question.

#include <QStringList>

#include <functional>

namespace bench {

// The frame of a benchmark's main(): the offscreen platform unless
// QT_QPA_PLATFORM names another (xcb under Xvfb), without its raise() line, a
// QApplication, and body called with the arguments after the program's name.
// An Exception out of body ends the program with its message on stderr and
// exit code 1; otherwise body's result is the exit code.
int runBenchmark(int argc, char** argv, const char* name, const std::function<int(const QStringList&)>& body);

// The value of an option "--name=N" among the arguments (a whole number of at
// least 0), taken out of them; fallback when it is not there. Raises
// Exception when its value is not such a number.
int takeOption(QStringList& arguments, const QString& name, int fallback);

// The clerk reading a question for ms milliseconds: the event loop keeps
// running meanwhile (timers, paints, sockets), as it does while a real message
// box is on the screen.
void keepEventLoopRunningFor(int ms);

} // namespace bench
