// The one main() of every test program: a QApplication (widgets need it; the
// platform is offscreen under ctest) and GoogleTest.

#include "support/TestDatabase.h"

#include <QApplication>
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
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
