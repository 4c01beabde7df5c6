// The real program on a virtual X display against the simulated router on the device
// port: it reads the configuration, shows it, and SIGTERM ends the configuration as
// the close button does (LCFG, close frame, exit status 0).
//
// The program listens on the device port 5554 and the router serves there. So that
// nothing else on the machine (another test, a demo) meets them there, the test and
// everything it starts run in a network namespace of their own.
#include "OwnNetworkNamespace.h"
#include "SimulatorProcess.h"

#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

namespace {

// Entered before main(): a user namespace can only be made while the process has a
// single thread, and Qt's application object starts more.
const QString namespaceProblem = enterOwnNetworkNamespace();

} // namespace

class ConfiguratorProcessTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void showsTheConfigurationAndEndsItOnSigterm();

private:
    QProcess xvfb;
    QString display;
};

void ConfiguratorProcessTest::initTestCase()
{
    if (!namespaceProblem.isEmpty())
        QSKIP(qPrintable("this test needs a network namespace of its own, to have the device port to itself: "
                         + namespaceProblem));
    const QString xvfbPath = QStandardPaths::findExecutable("Xvfb");
    if (xvfbPath.isEmpty())
        QSKIP("Xvfb is not installed (Debian package xvfb); the program needs a display");
    // -displayfd: the server picks a free display and prints its number when ready.
    xvfb.start(xvfbPath, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    QVERIFY(xvfb.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(xvfb.canReadLine() || (xvfb.waitForReadyRead(100) && xvfb.canReadLine()), 15000);
    display = ":" + QString::fromLatin1(xvfb.readLine().trimmed());
    QVERIFY(display.size() > 1);
}

void ConfiguratorProcessTest::cleanupTestCase()
{
    if (xvfb.state() == QProcess::NotRunning)
        return;
    xvfb.terminate();
    if (!xvfb.waitForFinished(5000))
        xvfb.kill();
}

void ConfiguratorProcessTest::showsTheConfigurationAndEndsItOnSigterm()
{
    const QString importPath = QStandardPaths::findExecutable("import");
    if (importPath.isEmpty())
        QSKIP("import is not installed (Debian package imagemagick); no screenshot can be taken");

    // The router as a user meets it: serving on the device port, announcing every second.
    SimulatorProcess device({"--port", "5554", "--announce-interval", "1"});
    QVERIFY(device.start());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(KESP_CONFIGURATOR), QStringList());
    QVERIFY(program.waitForStarted(10000));

    QTRY_VERIFY_WITH_TIMEOUT(!device.events("send", "SGRS").isEmpty(), 30000);
    // The next status poll comes 2 s later, long after the editor has been painted.
    QTRY_VERIFY_WITH_TIMEOUT(device.events("recv", "STRQ").size() >= 2, 10000);

    const QString screenshot = QDir::current().filePath("ConfiguratorProcessTest.png");
    QFile::remove(screenshot);
    QProcess shooter;
    shooter.start(importPath, {"-display", display, "-window", "root", screenshot});
    QVERIFY(shooter.waitForFinished(30000));
    QCOMPARE(shooter.exitCode(), 0);
    const QImage image(screenshot);
    QVERIFY2(!image.isNull(), qPrintable(screenshot));
    // The window sits at the top left of an otherwise black screen, and shows a page.
    QSet<QRgb> colours;
    for (int y = 0; y < 600; y += 7) {
        for (int x = 0; x < 800; x += 7)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 50, qPrintable(QString("%1 colours").arg(colours.size())));
    QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), qRgb(0, 0, 0));
    qInfo("screenshot: %s", qPrintable(screenshot));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(15000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(!device.events("closed").isEmpty(), 10000);
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    const QList<QJsonObject> closeFrames = device.events("close-frame");
    QCOMPARE(closeFrames.size(), 1);
    QCOMPARE(closeFrames.first().value("body").toBool(), false);
    // The simulator logs a close frame as its bytes arrive, possibly before a message read
    // with it, so the log's order is not the wire's. That the LCFG was handed on at all
    // shows it came first: a device takes no message after the close frame.
}

QTEST_GUILESS_MAIN(ConfiguratorProcessTest)
#include "ConfiguratorProcessTest.moc"
