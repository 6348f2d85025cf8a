/*
 * Parses the program's arguments into a ParsedCommandLine and runs what it asks for.
 * parseCommandLine first gathers every option's values by name, answering at once on any unknown
 * or malformed argument. Help and version then take precedence over everything else. After that
 * come the checks that each valued option appears at most once, that every month is valid and that
 * the options are combined correctly. runCommandLine makes its own QCoreApplication, prints help,
 * the version or the error, or runs the unattended collect/export and then the summary, and
 * returns the exit code.
 */
#include "app/CommandLine.h"

#include "app/MonthRange.h"
#include "app/UnattendedRun.h"
#include "platform/ConsoleText.h"
#include "sent/MonthGlance.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <cstdio>

namespace {

// An Error result. Its text is the one line that runCommandLine prints after the program name.
ParsedCommandLine failure(const QString& message)
{
    ParsedCommandLine out;
    out.kind = ParsedCommandLine::Error;
    out.text = message;
    return out;
}

// The range text shown in the messages: January of kFirstYear to December of kLastYear.
QString monthRangeText()
{
    return QStringLiteral("%1-01 és %2-12").arg(monthRange::kFirstYear).arg(monthRange::kLastYear);
}

// stdout goes to the console's output stream, and any other stream goes to its error stream.
void writeTo(std::FILE* stream, const QString& text)
{
    platform::writeConsoleText(stream == stdout ? platform::ConsoleStream::Output : platform::ConsoleStream::Error,
                               text);
}

} // namespace

// The pattern needs exactly four digits, a dash and two digits. "2024-5" does not match at all,
// and "2024-13" matches but fails the range check.
std::optional<Period> parseMonthArgument(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const Period p{m.captured(1).toInt(), m.captured(2).toInt()};
    if (p.year < monthRange::kFirstYear || p.year > monthRange::kLastYear || p.month < 1 || p.month > 12)
        return std::nullopt;
    return p;
}

namespace {

// The options, in the order the help lists them.
struct CommandOption {
    QString name;     // without the leading "--"
    QString valueName; // empty: a switch without a value
    QString text;
};

// The list is a function-local static. It is built once, and the pointers that findOption returns
// into it stay valid.
const QList<CommandOption>& options()
{
    static const QList<CommandOption> list = {
        {QStringLiteral("collect"), QStringLiteral("ÉÉÉÉ-HH"),
         QStringLiteral("Adatok legyűjtése a hónapra (az ablak „Adatok legyűjtése” gombja, Igen válasszal): a "
                        "készlet táblát újraépíti, a benne tett kézi javítások elvesznek.")},
        {QStringLiteral("no-rebuild"), QString(),
         QStringLiteral("A --collect csak az eladási listákat gyűjti, a készlet tábla és javításai maradnak (az "
                        "ablak Nem válasza). Javított készletű hónaphoz ezt használja.")},
        {QStringLiteral("export"), QStringLiteral("ÉÉÉÉ-HH"),
         QStringLiteral("A három fájl létrehozása a hónap eladási listáiból és a készlet táblából (az ablak "
                        "„Fájlok létrehozása” gombja).")},
        {QStringLiteral("export-dir"), QStringLiteral("mappa"),
         QStringLiteral("A fájlok mappája a program melletti Export helyett (a relatív út az aktuális mappától "
                        "értendő); a mappának léteznie kell.")},
        {QStringLiteral("summary"), QStringLiteral("ÉÉÉÉ-HH"),
         QStringLiteral("A hónap utoljára elküldött fájljainak összevetése az előző hónapéval, az archívumból (a "
                        "standard kimenetre); adatbázis nem kell hozzá.")},
        {QStringLiteral("help"), QString(), QStringLiteral("Ez a leírás.")},
        {QStringLiteral("version"), QString(), QStringLiteral("A program verziója.")},
    };
    return list;
}

// Linear search by name without the leading "--". Returns nullptr for an unknown name.
const CommandOption* findOption(const QString& name)
{
    for (const CommandOption& o : options())
        if (o.name == name)
            return &o;
    return nullptr;
}

QString helpText()
{
    const QString program = QCoreApplication::applicationName();
    QString text = QStringLiteral("Használat: %1 [kapcsolók]\n"
                                  "A havi Quelmar jelentés ablak nélkül: adatgyűjtés és a három fájl létrehozása.\n"
                                  "Kapcsolók nélkül a program az ablakát nyitja meg.\n\nKapcsolók:\n")
                       .arg(program);
    // Help and version also show their short forms. An option that takes a value shows its value
    // name in angle brackets, for example "--export <ÉÉÉÉ-HH>".
    for (const CommandOption& o : options()) {
        QString head = QStringLiteral("--") + o.name;
        if (o.name == QLatin1String("help"))
            head = QStringLiteral("-h, --help");
        else if (o.name == QLatin1String("version"))
            head = QStringLiteral("-v, --version");
        else if (!o.valueName.isEmpty())
            head += QStringLiteral(" <%1>").arg(o.valueName);
        text += QStringLiteral("  %1\n      %2\n").arg(head, o.text);
    }
    text += QStringLiteral("\nA --collect és az --export együtt: előbb gyűjt, aztán létrehozza a fájlokat.\n"
                           "Hónap: ÉÉÉÉ-HH, %1 között.\n"
                           "Kilépési kód: 0 kész; 1 a futás vagy a fájlok létrehozása hibával állt le (a "
                           "standard hibakimenet utolsó sora mondja, mivel); 2 hibás argumentumok, semmi sem "
                           "történt.\n")
                .arg(monthRangeText());
    return text;
}

// A usage error, with the way to the description of the options.
ParsedCommandLine usageError(const QString& message)
{
    // Every usage error ends with a pointer to --help under the program's name.
    return failure(message + QStringLiteral(" A kapcsolók leírása: %1 --help")
                                 .arg(QCoreApplication::applicationName()));
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    // Every option's values in the order given; a switch has empty ones.
    QHash<QString, QStringList> given;
    // The loop starts at 1 to skip the program itself. It returns on the first argument it cannot
    // accept, so later arguments are never examined.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("-h") || arg == QLatin1String("-?")) {
            given[QStringLiteral("help")] << QString();
            continue;
        }
        if (arg == QLatin1String("-v")) {
            given[QStringLiteral("version")] << QString();
            continue;
        }
        // A lone "--" and any argument not starting with "--" land here. A dash followed by
        // anything is reported as an unknown switch, and everything else as an unknown argument.
        if (!arg.startsWith(QLatin1String("--")) || arg.size() == 2) {
            if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
                return usageError(QStringLiteral("Ismeretlen kapcsoló: „%1”.").arg(arg));
            return usageError(QStringLiteral("Ismeretlen argumentum: \"%1\".").arg(arg));
        }
        const qsizetype equals = arg.indexOf(QLatin1Char('='));
        // For "--export=2024-05", equals is 8, so mid(2, 6) gives "export" and the value is
        // "2024-05". Without "=", the whole rest of the argument is the name.
        const QString name = arg.mid(2, equals < 0 ? -1 : equals - 2);
        const CommandOption* option = findOption(name);
        if (!option)
            return usageError(QStringLiteral("Ismeretlen kapcsoló: „--%1”.").arg(name));
        // A switch may not carry "=value", and each occurrence records an empty value.
        if (option->valueName.isEmpty()) {
            if (equals >= 0)
                return usageError(QStringLiteral("A --%1 kapcsoló nem kap értéket.").arg(name));
            given[name] << QString();
        } else if (equals >= 0) {
            given[name] << arg.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // Without "=", the next argument is taken as the value, whatever it looks like.
            given[name] << arguments[++i];
        } else {
            return usageError(QStringLiteral("A --%1 kapcsoló után hiányzik az értéke (%2).")
                                  .arg(name, option->valueName));
        }
    }
    const auto isSet = [&](const char* name) { return given.contains(QLatin1String(name)); };
    // Returns the first value given, or an empty string when the option is absent.
    const auto value = [&](const char* name) { return given.value(QLatin1String(name)).value(0); };

    // Help wins over version, and both win over any error the later checks would find.
    if (isSet("help")) {
        ParsedCommandLine out;
        out.kind = ParsedCommandLine::Help;
        out.text = helpText();
        return out;
    }
    if (isSet("version")) {
        ParsedCommandLine out;
        out.kind = ParsedCommandLine::Version;
        out.text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
            + QLatin1Char('\n');
        return out;
    }
    // Each valued option may appear only once. A repeated --no-rebuild is accepted.
    for (const char* name : {"collect", "export", "export-dir", "summary"}) {
        if (given.value(QLatin1String(name)).size() > 1)
            return usageError(QStringLiteral("A --%1 csak egyszer adható meg.").arg(QLatin1String(name)));
    }

    UnattendedRequest request;
    // Returns true when the option is absent. When it is present, returns whether its value
    // parsed, leaving nullopt in into on failure.
    auto month = [&](const char* name, std::optional<Period>& into) {
        if (!isSet(name))
            return true;
        into = parseMonthArgument(value(name));
        return into.has_value();
    };
    if (!month("collect", request.collect))
        return usageError(QStringLiteral("A --collect értéke nem érvényes hónap: \"%1\" (ÉÉÉÉ-HH, %2 között).")
                              .arg(value("collect"), monthRangeText()));
    if (!month("export", request.exportMonth))
        return usageError(QStringLiteral("Az --export értéke nem érvényes hónap: \"%1\" (ÉÉÉÉ-HH, %2 között).")
                              .arg(value("export"), monthRangeText()));
    if (!month("summary", request.summary))
        return usageError(QStringLiteral("A --summary értéke nem érvényes hónap: \"%1\" (ÉÉÉÉ-HH, %2 között).")
                              .arg(value("summary"), monthRangeText()));
    // A run must ask for at least one of collect, export or summary.
    if (!request.collect && !request.exportMonth && !request.summary)
        return usageError(QStringLiteral("Adja meg a --collect, az --export vagy a --summary kapcsolót."));
    if (isSet("no-rebuild") && !request.collect)
        return usageError(QStringLiteral("A --no-rebuild csak a --collect mellett adható meg."));
    if (isSet("export-dir")) {
        if (!request.exportMonth)
            return usageError(QStringLiteral("Az --export-dir csak az --export mellett adható meg."));
        if (value("export-dir").isEmpty())
            return usageError(QStringLiteral("Az --export-dir értéke üres."));
        // A relative folder is resolved against the current folder and cleaned, so "out/../x"
        // becomes the absolute path of "x".
        request.exportDir = QDir::cleanPath(QDir::current().absoluteFilePath(value("export-dir")));
    }
    // rebuild stays true unless --no-rebuild was given.
    request.rebuild = !isSet("no-rebuild");

    ParsedCommandLine out;
    out.kind = ParsedCommandLine::Run;
    out.request = request;
    return out;
}

int runCommandLine(int argc, char** argv)
{
    // The application object must exist before arguments() and applicationName() are read.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUELMAR_VERSION));

    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    switch (parsed.kind) {
    case ParsedCommandLine::Help:
    case ParsedCommandLine::Version:
        writeTo(stdout, parsed.text);
        return exitCode::kDone;
    case ParsedCommandLine::Error:
        writeTo(stderr, QCoreApplication::applicationName() + QStringLiteral(": ") + parsed.text + QLatin1Char('\n'));
        return exitCode::kBadArguments;
    case ParsedCommandLine::Run:
        break;
    }
    const UnattendedRequest& request = parsed.request;
    int code = exitCode::kDone;
    // The unattended run starts only when collect or export was asked for. Each line it reports is
    // written to stderr.
    if (request.collect || request.exportMonth)
        code = runUnattended(request, [](const QString& line) { writeTo(stderr, line + QLatin1Char('\n')); });
    // The summary is printed only when no run was needed or the run finished with kDone.
    if (code == exitCode::kDone && request.summary)
        for (const QString& line : sent::monthAtAGlance(sent::archiveRoot(), *request.summary))
            writeTo(stdout, line + QLatin1Char('\n'));
    return code;
}
