#pragma once

#include "CoreTestMain.h"
#include "app/App.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs a test class inside a real App, headless, with the application folder in a temporary
// folder so that nothing is written beside the test binary: a portable copy, with its DataFiles
// beside it. Qt's test mode keeps anything that still reaches the user's folders out of them.
#define QUORVANE_TEST_MAIN_ON_SCREEN(TestClass, width, height)                                                         \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QTemporaryDir screenFolder;                                                                                    \
        useOffscreenScreen(screenFolder, width, height);                                                               \
        App application(argc, argv);                                                                                   \
        application.setQuitOnLastWindowClosed(false);                                                                  \
        QStandardPaths::setTestModeEnabled(true);                                                                      \
        QTemporaryDir applicationFolder;                                                                               \
        QDir(applicationFolder.path()).mkdir(QStringLiteral("DataFiles"));                                             \
        application.setApplicationFolder(applicationFolder.path());                                                    \
        application.setSettingsFile(applicationFolder.filePath(QStringLiteral("Quorvane.conf")));                      \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// A desktop screen on which every window fits at its given size.
#define QUORVANE_TEST_MAIN(TestClass) QUORVANE_TEST_MAIN_ON_SCREEN(TestClass, 1920, 1200)
