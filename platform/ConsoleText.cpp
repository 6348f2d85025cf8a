#include "platform/ConsoleText.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace platform {

#ifdef Q_OS_WIN

namespace {

// The standard handle of the stream. A GUI-subsystem process started from a
// command prompt without redirection has none: it borrows its parent's
// console, if any, and writes there.
HANDLE streamHandle(ConsoleStream stream)
{
    const DWORD which = stream == ConsoleStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE h = GetStdHandle(which);
    if (h && h != INVALID_HANDLE_VALUE)
        return h;
    static HANDLE parentConsole = [] {
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return INVALID_HANDLE_VALUE;
        return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }();
    return parentConsole;
}

} // namespace

void writeConsoleText(ConsoleStream stream, const QString& text)
{
    HANDLE h = streamHandle(stream);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(h, &mode)) {
        WriteConsoleW(h, reinterpret_cast<const wchar_t*>(text.utf16()), DWORD(text.size()), &written, nullptr);
        return;
    }
    // A log file on Windows has CR LF line ends, like the lines a script's
    // own commands add to it.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = lines.toUtf8();
    WriteFile(h, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
}

#else

void writeConsoleText(ConsoleStream stream, const QString& text)
{
    std::FILE* f = stream == ConsoleStream::Output ? stdout : stderr;
    std::fputs(text.toLocal8Bit().constData(), f);
    std::fflush(f);
}

#endif

} // namespace platform
