// The window's hand-over labels, read back by a real decoder: the router at hand's from
// "Erweitert", and the routers of a roll-out that ended from its panel.
#include "LabelReader.h"
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <resources/KespResources.h>

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Stands in for the system's PDF viewer: what the window asked to open.
class Viewer : public QObject
{
    Q_OBJECT

public:
    // Registers this object for file URLs, so a request to open a file calls open() and starts no
    // viewer. The destructor removes the handler, so a Viewer must exist before the call it should
    // record.
    Viewer() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~Viewer() override { QDesktopServices::unsetUrlHandler("file"); }
    // Every URL the window asked to open, in order.
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

class WindowLabelsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void routerAtHandGetsItsOwnLabel();
    void rolloutThatEndedGetsItsRoutersLabels();

private:
    // Holds the data folder and every file written by both slots; it is removed when the test
    // object goes.
    QTemporaryDir files;
};

void WindowLabelsTest::initTestCase()
{
    initKespResources();
    QVERIFY(files.isValid());
    useOwnDataFolder(files);
    KESP_REQUIRE_LABEL_DECODERS();
}

void WindowLabelsTest::routerAtHandGetsItsOwnLabel()
{
    // WiFi on, with a name whose characters the WiFi code escapes.
    const QString config = writeFile(files, "wifi.conf", "wireless.radio0.disabled=0\n"
                                                         "wireless.radio0_ap.ssid=Büro;Halle:1\n"
                                                         "wireless.radio0_ap.key=geheim,\"schluessel\"\n");
    // The simulated router reads its configuration from the file written above.
    WindowRig rig({"--config", config});
    QVERIFY(rig.device.start());
    QVERIFY(rig.showConfiguration());
    QVERIFY(field<QPushButton>(rig.window, "labelsButton"));
    // Created before the labels are written, so the request to open the PDF is recorded.
    Viewer viewer;
    const QString pdf = files.filePath("KR0000001.pdf");
    QVERIFY(rig.window.writeRouterLabels(pdf, "a4-3x8", {}));

    QCOMPARE(viewer.opened, QList<QUrl>{QUrl::fromLocalFile(pdf)});
    // Neither group nor others may read the written PDF.
    QCOMPARE(QFile::permissions(pdf) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QCOMPARE(field<QLabel>(rig.window, "outcomeLine")->text(), QString("1 Etikett in KR0000001.pdf gespeichert."));
    QVector<ReadLabel> read;
    QString why;
    // The reader gets the same layout name and the same empty value as the writer, and reads the
    // first label only.
    QVERIFY2(LabelReader::read(pdf, *LabelLayout::named(u"a4-3x8"), {}, LabelReader::first(1), read, why),
             qPrintable(why));
    QCOMPARE(read[0].barcodes, QByteArrayList{"KR0000001"});
    // In the WiFi code, ";", ":", ",", and '"' in name and key are escaped with a backslash, e.g.
    // Büro;Halle:1 becomes Büro\;Halle\:1.
    QCOMPARE(read[0].wifiCodes, QByteArrayList{"WIFI:T:WPA;S:Büro\\;Halle\\:1;P:geheim\\,\\\"schluessel\\\";;"});
}

void WindowLabelsTest::rolloutThatEndedGetsItsRoutersLabels()
{
    MessageBoxAnswerer boxes;
    MainWindow window(freeSharedPort());
    window.show();
    // The simulators below and the announcement datagram both use the port the window's workflow
    // listens on.
    const quint16 port = window.workflow().discoveryPort();
    const QString report = files.filePath("report.csv");
    QVERIFY(window.startRollout(
        {writeFile(files, "site.json", R"({"format": "kesp-rovured-configuration", "formatVersion": 1,
            "model": "KESP-Rovured-M", "serialNumber": "", "firmwareRevision": "", "saved": "",
            "configuration": {"wireless.radio0.disabled": "0", "network.lan.ipaddr": "192.168.10.1"}})"),
         writeFile(files, "units.csv", "serialNumber,wireless.radio0_ap.ssid,wireless.radio0_ap.key\n"
                                       "RO0001,Halle A,schluessel-a\nRO0002,Halle B,schluessel-b\n"),
         report, true}));
    // RO0002 goes first, the reverse of units.csv, so the label order can be checked against the
    // report.
    for (const QString serial : {"RO0002", "RO0001"}) {
        SimulatorProcess device({"--port", QString::number(port), "--serial", serial});
        QVERIFY(device.start());
        QUdpSocket socket;
        socket.writeDatagram("HGUA KESP-Rovured-M " + serial.toUtf8() + " 2.0.0", QHostAddress::LocalHostIPv6, port);
        // Each router gets one LCFG, and the window is back on the instruction page before the
        // next simulator starts.
        QTRY_COMPARE_WITH_TIMEOUT(device.events("recv", "LCFG").size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(MainWindow::InstructionPage), 5000);
    }
    window.stopRollout();
    // The panel keeps the counts and offers the labels.
    QVERIFY(field<QPushButton>(window, "rolloutLabelsButton")->isVisible());
    // The count is still shown after stopping: both routers.
    QCOMPARE(field<QLabel>(window, "rolloutCounts")->text(), QString("2 konfiguriert"));
    keepScreenshot(window, "app-rollout-ended");

    Viewer viewer;
    const QString pdf = files.filePath("site.pdf");
    // The same layout and {1.5, -1} are given to the reader below.
    QVERIFY(window.writeRolloutLabels(pdf, "roll-62x29", {1.5, -1}));
    QCOMPARE(viewer.opened.size(), 1);
    QVector<ReadLabel> read;
    QString why;
    QVERIFY2(LabelReader::read(pdf, *LabelLayout::named(u"roll-62x29"), {1.5, -1}, LabelReader::first(2), read, why),
             qPrintable(why));
    // In the report's order: the router done first gets the first label.
    QCOMPARE(read[0].barcodes, QByteArrayList{"RO0002"});
    // The SSID and key come from RO0002's row in units.csv.
    QCOMPARE(read[0].wifiCodes, QByteArrayList{"WIFI:T:WPA;S:Halle B;P:schluessel-b;;"});
    QCOMPARE(read[1].barcodes, QByteArrayList{"RO0001"});
    QVERIFY(boxes.titles.isEmpty());

    field<QPushButton>(window, "rolloutCloseButton")->click();
    // Closing the panel brings back the start button and hides the labels button.
    QVERIFY(field<QPushButton>(window, "rolloutStartButton")->isVisible());
    QVERIFY(!field<QPushButton>(window, "rolloutLabelsButton")->isVisible());
}

QTEST_MAIN(WindowLabelsTest)
#include "WindowLabelsTest.moc"
