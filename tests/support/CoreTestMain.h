#pragma once

#include <QByteArray>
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

// Runs a test class of the layers below the windows, headless, in a plain Qt application of the
// given class (QCoreApplication, or QGuiApplication where fonts and pages are drawn): no widgets
// and no application object of ours. Qt's test mode keeps anything that reaches the user's folders
// out of them.
#define QUORVANE_CORE_TEST_MAIN(TestClass, ApplicationClass)                                                           \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QTemporaryDir screenFolder;                                                                                    \
        useOffscreenScreen(screenFolder, 1920, 1200);                                                                  \
        ApplicationClass application(argc, argv);                                                                      \
        QStandardPaths::setTestModeEnabled(true);                                                                      \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
