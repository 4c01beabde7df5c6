// The firmware update as the window runs it, against the simulated router: the bytes
// on the wire, the upload and install dialogs and the failure message.
#include "FirmwareImageBytes.h"
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <resources/KespResources.h>
#include <widgets/FirmwareInstallDialog.h>
#include <widgets/FirmwareUploadDialog.h>

#include <QCryptographicHash>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

// Each test builds its own WindowRig, the window and the simulated router, writes an image into
// the shared directory, hands its path to uploadFirmware, and then checks the dialogs, the message
// boxes and the events the simulator logged.
class FirmwareUpdateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void uploadsTheImageAfterTheLongKeepAlive();
    void refusesUnsoundImagesSayingWhy_data();
    void refusesUnsoundImagesSayingWhy();
    void reportsAnImageTheDeviceRefuses();
    void reportsADeviceThatVanishesBeforeAnswering();

private:
    QString writeFile(const QString& name, const QByteArray& bytes);
    // Holds every file the tests write for the whole run; a name written again, as bad.qzw for
    // each data row, is overwritten because WriteOnly truncates.
    QTemporaryDir directory;
};

namespace {

// The first four bytes of a sound image; whole, cut to three and reversed, they build files that
// must be refused as no image at all.
const QByteArray imageMagic("\x27\x05\x19\x56", 4);
const QString failureText = QStringLiteral("Die Firmware konnte nicht aktualisiert werden.");

// A sound image of size bytes, header included.
QByteArray image(int size)
{
    // The data part is 64 bytes shorter than the result; image(4096), for example, wraps 4032 data
    // bytes.
    return FirmwareImageBytes::image(FirmwareImageBytes::data(size - 64));
}

bool isShown(QWidget* widget)
{
    // Takes null because findChild returns null before the dialog exists, so a QTRY can poll it
    // from the start.
    return widget && widget->isVisible();
}

} // namespace

void FirmwareUpdateTest::initTestCase()
{
    initKespResources();
    QVERIFY(directory.isValid());
}

QString FirmwareUpdateTest::writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(directory.filePath(name));
    // A failed write only warns and the path is still returned, so the test goes on and fails on
    // what the window reports.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning() << "cannot write" << file.fileName();
    return file.fileName();
}

void FirmwareUpdateTest::uploadsTheImageAfterTheLongKeepAlive()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    MessageBoxAnswerer boxes;
    // 3 MiB + 17 = 3145745 bytes, large enough that the upload reports its progress several times.
    const QByteArray bytes = image(3 * 1024 * 1024 + 17);
    // Connected before the upload starts, so the first report, with nothing sent, is caught.
    QSignalSpy progress(&rig.window.workflow(), &RouterWorkflow::uploadProgress);
    rig.window.uploadFirmware(writeFile("good.qzw", bytes));

    auto* upload = rig.window.findChild<FirmwareUploadDialog*>();
    QVERIFY(upload);
    QTRY_VERIFY_WITH_TIMEOUT(isShown(rig.window.findChild<FirmwareInstallDialog*>()), 20000);
    // The install dialog takes the upload dialog's place; both are never up together.
    QVERIFY(!upload->isVisible());

    // The upload's progress, in bytes of the FURQ message: from nothing to all of it,
    // never backwards, and the dialog's line says where it got to.
    const qint64 message = bytes.size() + 10;
    QVERIFY(progress.size() >= 2);
    QCOMPARE(progress.first(), (QList<QVariant>{qint64(0), message}));
    QCOMPARE(progress.last(), (QList<QVariant>{message, message}));
    // Strictly greater, so a report repeated without progress fails as well.
    for (int i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i][0].toLongLong() > progress[i - 1][0].toLongLong());
    auto* percentage = upload->findChild<QLabel*>("uploadProgress");
    QVERIFY(percentage);
    QCOMPARE(percentage->text(), QString("100 %"));
    auto* install = rig.window.findChild<FirmwareInstallDialog*>();
    QCOMPARE(install->secondsTotal(), 125);
    QVERIFY(install->isModal());

    // One KALV announcing the long interval, then the image byte for byte.
    QList<QJsonObject> received = rig.device.events("recv");
    // Keeps the last FURQ; it must have a message before it, hence the check for more than 0.
    int furq = -1;
    for (int i = 0; i < received.size(); ++i) {
        if (received[i].value("primitive").toString() == "FURQ")
            furq = i;
    }
    QVERIFY(furq > 0);
    QCOMPARE(received[furq - 1].value("primitive").toString(), QString("KALV"));
    // The keep-alive just before the upload carries 120000 in its correlation field, where the
    // ordinary ones carry the 8000 checked in the refusal test.
    QCOMPARE(received[furq - 1].value("correlation").toInt(), 120000);
    QCOMPARE(received[furq].value("correlation").toInt(), 0);
    QCOMPARE(received[furq].value("length").toInt(), bytes.size());
    // Same length and same SHA-256 as the file shows that the device got the image byte for byte.
    QCOMPARE(received[furq].value("sha256").toString(),
             QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));

    // The device restarts: the window listens again under the install dialog.
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);
    // No message box is shown, and the install dialog stays up while the window waits for the
    // router to come back.
    QCOMPARE(rig.window.currentIndex(), int(MainWindow::InstructionPage));
    QVERIFY(boxes.titles.isEmpty());
    QVERIFY(install->isVisible());
}

void FirmwareUpdateTest::refusesUnsoundImagesSayingWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    const QString notAnImage = "Die Datei ist keine Firmware-Datei für das KESP Rovured M.";
    // Byte 5000 lies in the data, past the 64 header bytes, and byte 16 lies in the header;
    // flipping one bit in each breaks one checksum apiece.
    const QByteArray good = image(8192);
    QByteArray badData = good;
    badData[5000] = char(badData[5000] ^ 0x40);
    QByteArray badHeader = good;
    badHeader[16] = char(badHeader[16] ^ 0x01);
    QTest::newRow("empty") << QByteArray() << notAnImage;
    QTest::newRow("three bytes of the magic") << imageMagic.left(3) << notAnImage;
    QTest::newRow("magic and nothing else") << imageMagic << notAnImage;
    // Four reversed magic bytes plus " and more", 9 characters, make the 13 bytes.
    QTest::newRow("magic in the other byte order") << QByteArray("\x56\x19\x05\x27 and more", 13) << notAnImage;
    // 8192 − 1000 leaves 7192 bytes.
    QTest::newRow("truncated") << good.left(good.size() - 1000)
                               << "Die Firmware-Datei hat die falsche Länge: Sie ist unvollständig oder zu lang.";
    QTest::newRow("damaged data") << badData
                                  << "Die Firmware-Datei ist beschädigt: Die Prüfsumme ihrer Daten stimmt nicht.";
    QTest::newRow("damaged header") << badHeader
                                    << "Die Firmware-Datei ist beschädigt: Die Prüfsumme ihres Kopfes stimmt nicht.";
}

void FirmwareUpdateTest::refusesUnsoundImagesSayingWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    WindowRig rig;
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    MessageBoxAnswerer boxes;
    rig.window.uploadFirmware(writeFile("bad.qzw", bytes));

    // The general failure, the reason, and the assurance that nothing reached the device, in one
    // box.
    QCOMPARE(boxes.texts, QStringList{failureText + "\n\n" + problem + "\nEs wurde nichts an das Gerät gesendet."});
    QCOMPARE(boxes.titles, QStringList{"Firmware aktualisieren"});
    QVERIFY(!rig.window.findChild<FirmwareUploadDialog*>());
    // Let anything that might have been queued reach the device, then look.
    rig.window.workflow().readStatus();
    const int polls = rig.device.events("send", "STRS").size();
    QTRY_VERIFY_WITH_TIMEOUT(rig.device.events("send", "STRS").size() > polls, 5000);
    QCOMPARE(rig.device.events("recv", "FURQ").size(), 0);
    for (const QJsonObject& keepAlive : rig.device.events("recv", "KALV"))
        QCOMPARE(keepAlive.value("correlation").toInt(), 8000);
    QVERIFY(rig.window.workflow().connected());
}

void FirmwareUpdateTest::reportsAnImageTheDeviceRefuses()
{
    // The simulator answers FURQ with status 5.
    WindowRig rig({"--status", "FURQ:5"});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    MessageBoxAnswerer boxes;
    rig.window.uploadFirmware(writeFile("refused.qzw", image(4096)));
    auto* upload = rig.window.findChild<FirmwareUploadDialog*>();
    QVERIFY(isShown(upload));

    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{failureText}, 10000);
    QVERIFY(!upload->isVisible());
    QVERIFY(!rig.window.findChild<FirmwareInstallDialog*>());
    QCOMPARE(rig.device.events("send", "FURS").first().value("status").toInt(), 5);
    // The connection ends after every answer.
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("close-frame").size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.workflow().state(), RouterWorkflow::State::Listening, 10000);

    // A second update reuses the dialog.
    QVERIFY(rig.showConfiguration());
    rig.window.uploadFirmware(writeFile("refused-again.qzw", image(4096)));
    // The first update's dialog is reused; no second one is created.
    QCOMPARE(rig.window.findChildren<FirmwareUploadDialog*>().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 2, 10000);
}

void FirmwareUpdateTest::reportsADeviceThatVanishesBeforeAnswering()
{
    // The simulator never answers FURQ.
    WindowRig rig({"--no-answer", "FURQ"});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    MessageBoxAnswerer boxes;
    rig.window.uploadFirmware(writeFile("unanswered.qzw", image(4096)));
    auto* upload = rig.window.findChild<FirmwareUploadDialog*>();
    // Waiting for the FURQ to arrive makes the router vanish while the window waits for the
    // answer, not before the upload.
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "FURQ").size(), 1, 10000);
    QVERIFY(isShown(upload));

    // The link ends without an answer; the window shows the same bare failure as a refusal does
    // and then returns to the instruction page.
    rig.device.terminate();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{failureText}, 10000);
    QVERIFY(!upload->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.currentIndex(), int(MainWindow::InstructionPage), 5000);
}

QTEST_MAIN(FirmwareUpdateTest)
#include "FirmwareUpdateTest.moc"
