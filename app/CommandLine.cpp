#include "app/CommandLine.h"

#include "app/MonthRange.h"
#include "app/UnattendedRun.h"
#include "sent/MonthGlance.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <cstdio>

namespace {

ParsedCommandLine failure(const QString& message)
{
    ParsedCommandLine out;
    out.kind = ParsedCommandLine::Error;
    out.text = message;
    return out;
}

QString monthRangeText()
{
    return QStringLiteral("%1-01 és %2-12").arg(monthRange::kFirstYear).arg(monthRange::kLastYear);
}

// Lines of the program's own: UTF-8 outside Windows, the ANSI code page there
// (what a log file the task writes is read with).
void writeTo(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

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

ParsedCommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A havi Quelmar jelentés ablak nélkül: adatgyűjtés és a három fájl létrehozása.\n"
                       "Argumentumok nélkül a program az ablakát nyitja meg.\n"
                       "Kilépési kód: 0 kész, 1 a futás vagy a fájlok létrehozása hibával állt le, "
                       "2 hibás argumentumok."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption collect(
        QStringLiteral("collect"),
        QStringLiteral("Adatok legyűjtése a hónapra, a készlet tábla újraépítésével (az ablak Igen válasza)."),
        QStringLiteral("ÉÉÉÉ-HH"));
    const QCommandLineOption noRebuild(
        QStringLiteral("no-rebuild"),
        QStringLiteral("A --collect csak az eladási listákat gyűjti, a készlet tábla marad (az ablak Nem válasza)."));
    const QCommandLineOption exportOption(
        QStringLiteral("export"),
        QStringLiteral("A három fájl létrehozása a hónap eladási listáiból és a készlet táblából."),
        QStringLiteral("ÉÉÉÉ-HH"));
    const QCommandLineOption exportDir(
        QStringLiteral("export-dir"),
        QStringLiteral("A fájlok mappája (a program melletti Export helyett); a mappának léteznie kell."),
        QStringLiteral("mappa"));
    const QCommandLineOption summary(
        QStringLiteral("summary"),
        QStringLiteral("A hónap utoljára elküldött fájljainak összevetése az előző hónapéval, az archívumból "
                       "(a standard kimenetre)."),
        QStringLiteral("ÉÉÉÉ-HH"));
    parser.addOptions({collect, noRebuild, exportOption, exportDir, summary});

    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        ParsedCommandLine out;
        out.kind = ParsedCommandLine::Help;
        out.text = parser.helpText();
        return out;
    }
    if (parser.isSet(version)) {
        ParsedCommandLine out;
        out.kind = ParsedCommandLine::Version;
        out.text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
            + QLatin1Char('\n');
        return out;
    }
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("Ismeretlen argumentum: \"%1\".").arg(parser.positionalArguments().constFirst()));
    for (const QCommandLineOption* o : {&collect, &exportOption, &exportDir, &summary}) {
        if (parser.values(*o).size() > 1)
            return failure(QStringLiteral("A --%1 csak egyszer adható meg.").arg(o->names().constFirst()));
    }

    UnattendedRequest request;
    auto month = [&](const QCommandLineOption& o, std::optional<Period>& into) {
        if (!parser.isSet(o))
            return true;
        into = parseMonthArgument(parser.value(o));
        return into.has_value();
    };
    if (!month(collect, request.collect))
        return failure(QStringLiteral("A --collect értéke nem érvényes hónap: \"%1\" (ÉÉÉÉ-HH, %2 között).")
                           .arg(parser.value(collect), monthRangeText()));
    if (!month(exportOption, request.exportMonth))
        return failure(QStringLiteral("Az --export értéke nem érvényes hónap: \"%1\" (ÉÉÉÉ-HH, %2 között).")
                           .arg(parser.value(exportOption), monthRangeText()));
    if (!month(summary, request.summary))
        return failure(QStringLiteral("A --summary értéke nem érvényes hónap: \"%1\" (ÉÉÉÉ-HH, %2 között).")
                           .arg(parser.value(summary), monthRangeText()));
    if (!request.collect && !request.exportMonth && !request.summary)
        return failure(QStringLiteral("Adja meg a --collect, az --export vagy a --summary kapcsolót (leírásuk: --help)."));
    if (parser.isSet(noRebuild) && !request.collect)
        return failure(QStringLiteral("A --no-rebuild csak a --collect mellett adható meg."));
    if (parser.isSet(exportDir)) {
        if (!request.exportMonth)
            return failure(QStringLiteral("Az --export-dir csak az --export mellett adható meg."));
        if (parser.value(exportDir).isEmpty())
            return failure(QStringLiteral("Az --export-dir értéke üres."));
        request.exportDir = QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(exportDir)));
    }
    request.rebuild = !parser.isSet(noRebuild);

    ParsedCommandLine out;
    out.kind = ParsedCommandLine::Run;
    out.request = request;
    return out;
}

int runCommandLine(int argc, char** argv)
{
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
    if (request.collect || request.exportMonth)
        code = runUnattended(request, [](const QString& line) { writeTo(stderr, line + QLatin1Char('\n')); });
    if (code == exitCode::kDone && request.summary)
        for (const QString& line : sent::monthAtAGlance(sent::archiveRoot(), *request.summary))
            writeTo(stdout, line + QLatin1Char('\n'));
    return code;
}
