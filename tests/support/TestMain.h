#pragma once

#include "app/App.h"

#include <QTemporaryDir>
#include <QtTest>

// Runs a test class inside a real App, headless, with the application folder in a temporary
// folder so that nothing is written beside the test binary.
#define QUORVANE_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char** argv)                                                                                  \
    {                                                                                                                \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                          \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                 \
        App application(argc, argv);                                                                                 \
        application.setQuitOnLastWindowClosed(false);                                                                \
        QTemporaryDir applicationFolder;                                                                             \
        application.setApplicationFolder(applicationFolder.path());                                                  \
        TestClass test;                                                                                              \
        return QTest::qExec(&test, argc, argv);                                                                      \
    }
