// kesp-cli firmware: a checked image leaves whole, a damaged one never leaves, the
// router's answer (or its silence) is told. Against the simulated router.
#include "CliTestSupport.h"
#include "FirmwareImageBytes.h"
#include "SimulatorProcess.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QtTest>

// Each slot starts its own simulator and writes images into the shared temporary folder.
class KespCliFirmwareTest : public QObject
{
    Q_OBJECT

private:
    CliTestFiles files;

private slots:
    void firmwareUploadsACheckedImage();
    void firmwareRefusesDamagedImagesBeforeConnecting_data();
    void firmwareRefusesDamagedImagesBeforeConnecting();
    void firmwareReportsTheRoutersRefusal();
    void firmwareResultIsWaitedForOnlySoLong();
};

void KespCliFirmwareTest::firmwareUploadsACheckedImage()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    // 3 MiB of data, so the upload runs through every tenth of progress.
    QByteArray data(3 * 1024 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 1000);
    const QByteArray image = FirmwareImageBytes::image(data);
    const QString fileName = files.write("good.qzw", image);

    const Run run = runCli({"firmware", "--yes", "--device", device.uri(), fileName});
    QCOMPARE(run.exitCode, 0);
    // The hash covers the whole image file, header included, and must match both the output and
    // what the simulator received.
    const QString sha = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
    QVERIFY(run.out.contains("KESP-2.0.1-x"));   // the image's name, from its header
    QVERIFY(run.out.contains(sha));
    // Not a terminal: a line for each tenth reached, in order, the last at 100 %.
    QStringList tenths;
    for (const QString& line : run.err.split('\n')) {
        if (line.startsWith("uploaded "))
            tenths << line;
    }
    QVERIFY2(!tenths.isEmpty(), qPrintable(run.err));
    QVERIFY2(tenths.last().startsWith("uploaded 100 %"), qPrintable(run.err));
    QVERIFY(tenths.size() <= 10);
    int previous = 0;
    for (const QString& line : tenths) {
        // "uploaded " is nine characters, so the next three hold the percentage, e.g. " 50" or
        // "100".
        const int percent = line.mid(9, 3).trimmed().toInt();
        // Each line must reach a later tenth than the one before: 10 then 20 passes, 15 then 19
        // fails. Because previous starts at 0, the first line must be at least 10 %.
        QVERIFY2(percent / 10 > previous / 10, qPrintable(run.err));
        previous = percent;
    }
    QVERIFY(!run.err.contains('\r'));

    const QList<QJsonObject> received = device.events("recv");
    // The index of the last FURQ received; it must have a message before it.
    int upload = -1;
    for (int i = 0; i < received.size(); ++i) {
        if (received[i].value("primitive").toString() == "FURQ")
            upload = i;
    }
    QVERIFY(upload > 0);
    QCOMPARE(received[upload].value("sha256").toString(), sha);
    QCOMPARE(received[upload - 1].value("primitive").toString(), QString("KALV"));
    // The message just before the upload must be a KALV carrying 120000 as its correlation.
    QCOMPARE(received[upload - 1].value("correlation").toVariant().toLongLong(), 120000LL);
}

void KespCliFirmwareTest::firmwareRefusesDamagedImagesBeforeConnecting_data()
{
    const QByteArray good = FirmwareImageBytes::image(QByteArray(4096, 'x'));
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("message");
    // Each row changes a copy of the good image in one way; its message names the check that must
    // catch it.
    QByteArray badData = good;
    badData[100] = 'y';
    QByteArray badHeader = good;
    badHeader[40] = 'Z';
    QByteArray swapped = good;
    swapped.replace(0, 4, QByteArray("\x56\x19\x05\x27", 4));
    QTest::newRow("data checksum") << badData << "data checksum";
    QTest::newRow("header checksum") << badHeader << "header checksum";
    // One byte short, while the header still announces 4096 bytes of data.
    QTest::newRow("truncated") << good.left(good.size() - 1) << "announces 4096 bytes";
    QTest::newRow("magic in the other byte order") << swapped << "not a firmware image";
    QTest::newRow("empty") << QByteArray() << "not a firmware image";
}

void KespCliFirmwareTest::firmwareRefusesDamagedImagesBeforeConnecting()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, message);
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run run = runCli({"firmware", "--yes", "--device", device.uri(), files.write("bad.qzw", image)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // Refused before connecting: the simulator never saw a connection open.
    QVERIFY(device.events("open").isEmpty());
}

void KespCliFirmwareTest::firmwareReportsTheRoutersRefusal()
{
    // The simulator answers the upload with status 5; the program exits with 4 after exactly one
    // FURS was sent.
    SimulatorProcess device({"--status", "FURQ:5"});
    QVERIFY(device.start());
    const QString fileName = files.write("refused.qzw", FirmwareImageBytes::image(QByteArray(1000, 'z')));
    const Run run = runCli({"firmware", "--yes", "--device", device.uri(), fileName});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(device.events("send", "FURS").size(), 1);
}

// The last line on stderr, which a passed deadline or a lost connection must be.
void KespCliFirmwareTest::firmwareResultIsWaitedForOnlySoLong()
{
    SimulatorProcess device({"--no-answer", "FURQ"});
    QVERIFY(device.start());
    const QString fileName = files.write("unanswered.qzw", FirmwareImageBytes::image(QByteArray(1000, 'q')));
    // With FURQ unanswered, the 1 s deadline must end the run with exit code 1 after the whole
    // image was sent.
    const Run run = runCli({"firmware", "--yes", "--answer-timeout", "1", "--device", device.uri(), fileName});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(lastLine(run.err).startsWith("kesp-cli firmware: the router gave no result within 1 s after the whole "
                                          "image had reached it"),
             qPrintable(run.err));
    QCOMPARE(device.events("recv", "FURQ").size(), 1);
    // One upload request and one LCFG received.
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
}

QTEST_GUILESS_MAIN(KespCliFirmwareTest)
#include "KespCliFirmwareTest.moc"
