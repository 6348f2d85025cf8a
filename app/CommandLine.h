#pragma once
// The program's command line. Without arguments the program opens its window;
// any argument asks for the monthly run without a window (UnattendedRun.h):
//
//   --collect YYYY-MM   collect as "Adatok legyűjtése" does, answering Yes
//   --no-rebuild        with --collect: answer No (the sales lists only)
//   --export YYYY-MM    write the three files as "Fájlok létrehozása" does
//   --export-dir DIR    the folder for the files instead of Export beside
//                       the executable (a relative DIR is taken from the
//                       current folder)
//   --summary YYYY-MM   print the month at a glance: the last set sent for
//                       the month against the last one of the month before,
//                       from the archive of sent sets (no database needed)
//   --help, --version
//
// Both --collect and --export: collect first, then export; --summary last.

#include "collect/Period.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace exitCode {
inline constexpr int kDone = 0;
inline constexpr int kRunFailed = 1;    // the run or the export raised an error
inline constexpr int kBadArguments = 2;
} // namespace exitCode

// What a run without a window is asked to do.
struct UnattendedRequest {
    std::optional<Period> collect;
    bool rebuild = true;
    std::optional<Period> exportMonth;
    QString exportDir; // absolute; empty: Export beside the executable
    std::optional<Period> summary;
};

struct ParsedCommandLine {
    enum Kind { Run, Help, Version, Error };
    Kind kind = Error;
    UnattendedRequest request; // for Run
    // Help: the help text; Version: the version line; Error: the one-line message.
    QString text;
};

// arguments as QCoreApplication::arguments() gives them, the program first.
ParsedCommandLine parseCommandLine(const QStringList& arguments);

// "YYYY-MM" within the months the window offers; nullopt for anything else.
std::optional<Period> parseMonthArgument(const QString& text);

// The program's main for the command line: its own QCoreApplication (no
// window, no platform plugin), the arguments, the run. Returns the exit code.
int runCommandLine(int argc, char** argv);
