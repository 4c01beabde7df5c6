// The window's roll-out: routers one after another on the window's port, each shown
// with the values it gets, written (by "Anwenden" or at once), read back, recorded and
// left, its result on the instruction page and never in a message box.
#include "MessageBoxAnswerer.h"
#include "WindowRig.h"

#include <resources/KespResources.h>
#include <widgets/RolloutDialog.h>

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A profile with empty serial, firmware and saved fields. Its single key, dhcp.lan.limit, goes to
// every router of the roll-out.
const QByteArray profileJson = R"({"format": "kesp-rovured-configuration", "formatVersion": 1,
 "model": "KESP-Rovured-M", "serialNumber": "", "firmwareRevision": "", "saved": "",
 "configuration": {"dhcp.lan.limit": "100"}})";

// A semicolon-separated table with one row per serial number, each with its own SSID, key and
// radio switch.
const QByteArray unitsCsv = "serialNumber;wireless.radio0_ap.ssid;wireless.radio0_ap.key;wireless.radio0.disabled\n"
                            "RO0001;Halle A;geheimschluessel-1;0\n"
                            "RO0002;Halle B;geheimschluessel-2;0\n";

// Announces a serial number with firmware 2.0.0 to the window's discovery port on the IPv6
// loopback.
void announce(quint16 port, const QString& serial)
{
    QUdpSocket socket;
    socket.writeDatagram("HGUA KESP-Rovured-M " + serial.toUtf8() + " 2.0.0", QHostAddress::LocalHostIPv6, port);
}

// Returns an empty string when the label is missing; field has already warned about it.
QString panelText(MainWindow& window, const char* name)
{
    auto* label = field<QLabel>(window, name);
    return label ? label->text() : QString();
}

// Splits the report on CRLF, drops empty lines and then the header row. A file that cannot be
// opened reads as empty and gives no rows.
QStringList reportRows(const QString& fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    if (!rows.isEmpty())
        rows.removeFirst();
    return rows;
}

} // namespace

class WindowRolloutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void takesRouterAfterRouterWithAutomaticApply();
    void showsTheValuesAndWritesThemOnApply();
    void writesWhatTheCommandLineWrites();
    void refusedTableStartsNothing();

private:
    QTemporaryDir files;
};

// The own data folder gives this test a fresh record of routers, in which neither serial is done
// yet.
void WindowRolloutTest::initTestCase()
{
    initKespResources();
    QVERIFY(files.isValid());
    useOwnDataFolder(files);
}

void WindowRolloutTest::takesRouterAfterRouterWithAutomaticApply()
{
    MessageBoxAnswerer boxes;
    MainWindow window(freeSharedPort());
    window.show();
    const quint16 port = window.workflow().discoveryPort();
    const QString report = files.filePath("report-auto.csv");
    // The arguments are the profile, the units table, the report path and true for writing at
    // once, without "Anwenden".
    QVERIFY(window.startRollout({writeFile(files, "profile.json", profileJson),
                                 writeFile(files, "units.csv", unitsCsv), report, true}));
    QCOMPARE(panelText(window, "rolloutTitle"), QString("Serienkonfiguration: profile.json"));
    QCOMPARE(panelText(window, "rolloutCounts"), QString("Noch kein Gerät."));
    // The dialog is built only when screenshots are kept; the roll-out itself was started above.
    if (!qEnvironmentVariableIsEmpty("KESP_SCREENSHOTS")) {
        RolloutDialog dialog(&window);
        dialog.findChild<QLineEdit*>("rolloutProfile")->setText(files.filePath("profile.json"));
        dialog.findChild<QLineEdit*>("rolloutUnits")->setText(files.filePath("units.csv"));
        dialog.findChild<QLineEdit*>("rolloutReport")->setText(report);
        dialog.show();
        keepScreenshot(dialog, "app-rollout-dialog");
    }

    const QString next = " Nächstes Gerät anschließen und die Konfigurationstaste drücken.";
    // Each pass starts a new simulator on the window's port and announces RO0001 first. In the
    // second pass RO0001 is already done, so after 500 ms the simulator must show no opened
    // connection before RO0002 is announced.
    for (const QString serial : {"RO0001", "RO0002"}) {
        SimulatorProcess device({"--port", QString::number(port)});
        QVERIFY(device.start());
        // The router done already is passed over; the next one is taken.
        announce(port, "RO0001");
        if (serial != "RO0001") {
            QTest::qWait(500);
            QVERIFY(device.events("open").isEmpty());
            announce(port, serial);
        }
        QTRY_COMPARE_WITH_TIMEOUT(panelText(window, "rolloutLastResult"), serial + " konfiguriert." + next, 20000);
        const QString own = serial == "RO0001" ? "geheimschluessel-1\nwireless.radio0_ap.ssid=Halle A\n"
                                               : "geheimschluessel-2\nwireless.radio0_ap.ssid=Halle B\n";
        // Exactly one write per router. The payload lists keys in sorted order: the profile's
        // dhcp.lan.limit=100, then the row's radio switch, key and SSID.
        QCOMPARE(device.events("recv", "SSCQ").size(), 1);
        QCOMPARE(device.events("recv", "SSCQ").first().value("payload").toString(),
                 "dhcp.lan.limit=100\nwireless.radio0.disabled=0\nwireless.radio0_ap.key=" + own);
        // An LCFG shows the router was left; only then does the window return to the instruction
        // page.
        QTRY_COMPARE_WITH_TIMEOUT(device.events("recv", "LCFG").size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(window.currentIndex(), int(MainWindow::InstructionPage), 5000);
        if (serial == "RO0001")
            keepScreenshot(window, "app-rollout");
    }
    QCOMPARE(panelText(window, "rolloutCounts"), QString("2 konfiguriert"));
    // The report uses semicolons like the table. Each row holds serial, model, firmware, result,
    // an empty field and the written keys separated by spaces. No part of a key's value may appear
    // in it.
    const QStringList rows = reportRows(report);
    QCOMPARE(rows.size(), 2);
    // The units table is separated by semicolons, as a German spreadsheet saves it: so is
    // the new report.
    QVERIFY2(rows[0].contains(";RO0001;KESP-Rovured-M;2.0.0;configured;;dhcp.lan.limit wireless.radio0.disabled "
                              "wireless.radio0_ap.key wireless.radio0_ap.ssid;"),
             qPrintable(rows[0]));
    QVERIFY(rows[1].contains(";RO0002;"));
    QVERIFY(!rows.join("\n").contains("geheim"));
    QVERIFY(boxes.titles.isEmpty());

    // After stopping, the stop button is hidden but the counts remain until the close button is
    // clicked. The start button then shows again.
    window.stopRollout();
    // Ended, the panel keeps the counts until it is closed.
    QVERIFY(!field<QPushButton>(window, "rolloutStopButton")->isVisibleTo(&window));
    QCOMPARE(panelText(window, "rolloutCounts"), QString("2 konfiguriert"));
    field<QPushButton>(window, "rolloutCloseButton")->click();
    keepScreenshot(window, "app-instructions-rollout-button");
    QVERIFY(field<QPushButton>(window, "rolloutStartButton")->isVisibleTo(&window));
}

// Here the table is comma-separated, and false means the row's values only fill the form: nothing
// may be written until "Anwenden" is clicked.
void WindowRolloutTest::showsTheValuesAndWritesThemOnApply()
{
    WindowRig rig;
    QVERIFY(rig.device.start());
    const QString report = files.filePath("report-manual.csv");
    QVERIFY(rig.window.startRollout({writeFile(files, "profile-manual.json", profileJson),
                                     writeFile(files, "units-manual.csv", "serialNumber,wireless.radio0_ap.ssid\n"
                                                                          "KR0000001,Lager Nord\n"),
                                     report, false}));
    QVERIFY(rig.showConfiguration());
    // As if typed: the form shows the row's value, nothing is written before "Anwenden".
    QTRY_COMPARE_WITH_TIMEOUT(field<QLineEdit>(rig.window, "ssid")->text(), QString("Lager Nord"), 5000);
    auto* apply = field<QPushButton>(rig.window, "applyButton");
    QTRY_VERIFY_WITH_TIMEOUT(apply->isEnabled(), 5000);
    QVERIFY(rig.device.events("recv", "SSCQ").isEmpty());
    apply->click();
    QTRY_COMPARE_WITH_TIMEOUT(panelText(rig.window, "rolloutLastResult"),
                              QString("KR0000001 konfiguriert. Nächstes Gerät anschließen und die "
                                      "Konfigurationstaste drücken."),
                              15000);
    // The written payload holds just the profile key and the row's single column.
    QCOMPARE(rig.device.events("recv", "SSCQ").first().value("payload").toString(),
             QString("dhcp.lan.limit=100\nwireless.radio0_ap.ssid=Lager Nord\n"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("recv", "LCFG").size(), 1, 5000);
    QCOMPARE(reportRows(report).size(), 1);
}

void WindowRolloutTest::writesWhatTheCommandLineWrites()
{
    // The APN goes to the router although automatic detection greys out its field: the
    // form shows the plan, the roll-out writes it.
    const QString profile = writeFile(files, "profile-apn.json", R"({"format": "kesp-rovured-configuration",
        "formatVersion": 1, "model": "KESP-Rovured-M", "serialNumber": "", "firmwareRevision": "", "saved": "",
        "configuration": {"dhcp.lan.limit": "100", "network.mobile.apn": "firma.example"}})");
    const QString units = writeFile(files, "units-apn.csv", unitsCsv);
    // Records of their own: the first test configured RO0002 already, and each of the
    // two roll-outs below would pass over a router the other one did.
    QTemporaryDir records;
    // Set before the window is built, so the window's record lands in this folder. The command
    // line is given its own file in it with --record.
    useOwnDataFolder(records);
    // Announces RO0002 every 200 ms or so until done() holds, giving up after 20 s; the bool says
    // whether done() was reached.
    const auto announceUntil = [](quint16 port, const std::function<bool()>& done) {
        return pumpUntil(done, 20000, [port] {
            announce(port, "RO0002");
            QTest::qWait(200);
        });
    };

    QString windowWrite;
    {
        MessageBoxAnswerer boxes;
        MainWindow window(freeSharedPort());
        window.show();
        const quint16 port = window.workflow().discoveryPort();
        SimulatorProcess device({"--port", QString::number(port)});
        QVERIFY(device.start());
        QVERIFY(window.startRollout({profile, units, files.filePath("report-window.csv"), true}));
        QVERIFY(announceUntil(port, [&] { return !device.events("recv", "LCFG").isEmpty(); }));
        QCOMPARE(device.events("recv", "SSCQ").size(), 1);
        windowWrite = device.events("recv", "SSCQ").first().value("payload").toString();
        QVERIFY(boxes.titles.isEmpty());
    }

    // The command line gets its own free port and simulator. With --count 1 it ends after one
    // router, and leaving the loop when it exits is the signal that it is done.
    const quint16 port = freeSharedPort();
    SimulatorProcess device({"--port", QString::number(port)});
    QVERIFY(device.start());
    QProcess cli;
    cli.start(QStringLiteral(KESP_CLI), {"rollout", profile, "--units", units, "--report",
                                         files.filePath("report-cli.csv"), "--port", QString::number(port), "--count",
                                         "1", "--record", records.filePath("cli.sqlite")});
    QVERIFY(announceUntil(port, [&] { return cli.state() == QProcess::NotRunning; }));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(device.events("recv", "SSCQ").size(), 1);
    // Both payloads must be equal to each other and to the expected list with the APN included.
    QCOMPARE(windowWrite, device.events("recv", "SSCQ").first().value("payload").toString());
    QCOMPARE(windowWrite, QString("dhcp.lan.limit=100\nnetwork.mobile.apn=firma.example\n"
                                  "wireless.radio0.disabled=0\nwireless.radio0_ap.key=geheimschluessel-2\n"
                                  "wireless.radio0_ap.ssid=Halle B\n"));
}

// An unknown column refuses the table. startRollout returns false, one box names row 1 and the
// column, no roll-out runs and no report file is created.
void WindowRolloutTest::refusedTableStartsNothing()
{
    MessageBoxAnswerer boxes;
    WindowRig rig;
    QVERIFY(!rig.window.startRollout({writeFile(files, "profile-refused.json", profileJson),
                                      writeFile(files, "units-refused.csv", "serialNumber,network.lan.adress\nRO1,x\n"),
                                      files.filePath("never.csv"), true}));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.titles.size(), 1, 5000);
    QVERIFY2(boxes.texts.first().contains("Zeile 1: Die Spalte network.lan.adress ist keine Einstellung des Geräts."),
             qPrintable(boxes.texts.first()));
    QVERIFY(!rig.window.rolloutRunning());
    QVERIFY(!QFile::exists(files.filePath("never.csv")));
}

QTEST_MAIN(WindowRolloutTest)
#include "WindowRolloutTest.moc"
