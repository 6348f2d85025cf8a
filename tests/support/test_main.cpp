// The one main() of every test program: a QApplication (widgets need it; the
// platform is offscreen under ctest) and GoogleTest.

#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The test server's facts come in PG* variables; the client library would
    // also read them for any setting a test leaves empty, so take them out of
    // the environment and hand them out through TestDatabase only.
    TestServer::captureFromEnvironment();
    // Widget tests draw offscreen unless a display is asked for explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's local application data (the ERP's settings file, the list
    // of exports in progress) is a folder of the run's own: a test never
    // reads or writes the real user's.
    const QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
