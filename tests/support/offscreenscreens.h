#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Runs a window test on the offscreen platform with the screens described
// by `screensJson` (the platform's configuration file format), so that a
// test can move a window between screens of different sizes.
template<typename Test>
int runOnOffscreenScreens(int argc, char *argv[], const QByteArray &screensJson)
{
    QTemporaryDir config;
    const QString file = config.filePath(QStringLiteral("screens.json"));
    QFile json(file);
    if (!json.open(QIODevice::WriteOnly) || json.write(screensJson) != screensJson.size())
        return 1;
    json.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(file));
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
