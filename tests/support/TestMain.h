#pragma once

#include "app/App.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Headless tests run on the offscreen platform with one screen of the given size in pixels, so that
// what fits on screen does not depend on the platform's default screen. Does nothing when another
// platform was asked for.
inline void useOffscreenScreen(const QTemporaryDir& folder, int width, int height)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(config));
    file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(width)
                   .arg(height)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
}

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
