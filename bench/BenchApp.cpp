/*
 * Frame for the benchmark programs. runBenchmark builds a QApplication and passes the arguments to
 * the body. takeOption removes numeric options from those arguments before the body reads the
 * rest. keepEventLoopRunningFor spins a local event loop for a fixed time.
 */
#include "bench/BenchApp.h"

#include "bench/BenchDatabase.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace bench {

int runBenchmark(int argc, char** argv, const char* name, const std::function<int(const QStringList&)>& body)
{
    // Set before QApplication is constructed, because the platform plugin is chosen at
    // construction.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quietOffscreenRaise();
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    try {
        return body(arguments);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.message().toLocal8Bit().constData());
        return 1;
    }
}

int takeOption(QStringList& arguments, const QString& name, int fallback)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    // Only the first matching option is taken out; a repeated one stays among the arguments.
    // "--rounds=5" gives 5, while "--rounds=-1" and "--rounds=x" raise.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith(prefix))
            continue;
        bool ok = false;
        const int value = arguments[i].mid(prefix.size()).toInt(&ok);
        if (!ok || value < 0)
            throw Exception(QStringLiteral("%1 needs a whole number of at least 0").arg(prefix));
        arguments.removeAt(i);
        return value;
    }
    return fallback;
}

void keepEventLoopRunningFor(int ms)
{
    QEventLoop loop;
    // A precise timer keeps the loop's run close to ms, without the slack a coarse timer may add.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace bench
