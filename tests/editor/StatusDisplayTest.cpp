#include "EditorTestSupport.h"
#include "model/ConfigurationPayload.h"

#include "editor/ConfigurationWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// The live status in the editor: labels, the Port 1 lease and the wrong-PIN warning.
class StatusDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void labelsShowStatus_data();
    void labelsShowStatus();
    void leaseShownOnlyWhileWanUsesDhcp_data();
    void leaseShownOnlyWhileWanUsesDhcp();
    void wrongPinWarnsOncePerTransition();
    void statusKeepsUpdatingWhileWarningIsOpen();

private:
    static QMessageBox* openWarning(const ConfigurationWidget& editor);
};

QMessageBox* StatusDisplayTest::openWarning(const ConfigurationWidget& editor)
{
    // A closed box may linger until its deferred deletion; only a visible one counts.
    for (QMessageBox* box : editor.findChildren<QMessageBox*>("pinWarning"))
        if (box->isVisible())
            return box;
    return nullptr;
}

void StatusDisplayTest::labelsShowStatus_data()
{
    QTest::addColumn<ConfigurationMap>("status");
    QTest::addColumn<QStringList>("texts");   // mobile, signal, port 1, port 2, ZEPA
    QTest::newRow("all connected")
        << ConfigurationMap{{"interface.mobile.rssi", "-71"},
                            {"interface.mobile.modem-state", "0"},
                            {"interface.mobile.link", "true"},
                            {"interface.eth0.1.link", "true"},
                            {"interface.eth0.2.link", "true"},
                            {"interface.tap_kesp.link", "true"}}
        << QStringList{"Verbunden", "-71 dBm", "Verbunden", "Verbunden", "Verbunden"};
    QTest::newRow("connecting")
        << ConfigurationMap{{"interface.mobile.rssi", "-199"},
                            {"interface.mobile.modem-state", "0"},
                            {"interface.mobile.enabled", "true"},
                            {"interface.eth0.1.link", "True"},
                            {"interface.eth0.2.link", "1"},
                            {"interface.tap_kesp.enabled", "true"}}
        << QStringList{"Verbindet...", "-199 dBm", "Nicht Verbunden", "Nicht Verbunden",
                       "Verbindet..."};
    QTest::newRow("no signal, no SIM")
        << ConfigurationMap{{"interface.mobile.rssi", "-200"},
                            {"interface.mobile.modem-state", "-4"},
                            {"interface.mobile.link", "true"}}
        << QStringList{"SIM Karte nicht eingelegt.", "-", "Nicht Verbunden", "Nicht Verbunden",
                       "Aus"};
    QTest::newRow("unknown state")
        << ConfigurationMap{{"interface.mobile.rssi", "-90"},
                            {"interface.mobile.modem-state", "2"}}
        << QStringList{"Unbekannter Modem-Fehler.", "-90 dBm", "Nicht Verbunden",
                       "Nicht Verbunden", "Aus"};
}

void StatusDisplayTest::labelsShowStatus()
{
    QFETCH(ConfigurationMap, status);
    QFETCH(QStringList, texts);
    ConfigurationWidget editor;
    editor.updateStatus(status);
    QStringList shown;
    for (const char* name : {"mobileStatus", "signalStrength", "port1Status", "port2Status",
                             "zepaStatus"})
        shown << editorChild<QLabel>(editor, name)->text();
    QCOMPARE(shown, texts);
}

void StatusDisplayTest::leaseShownOnlyWhileWanUsesDhcp_data()
{
    QTest::addColumn<bool>("wan");
    QTest::addColumn<bool>("dhcp");
    QTest::addColumn<QString>("dns");
    QTest::addColumn<QStringList>("fields");
    const QStringList typed{"10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.3", "10.0.0.4"};
    QTest::newRow("DHCP, two servers")
        << true << true << "192.168.5.1 9.9.9.9"
        << QStringList{"192.168.5.20", "255.255.255.0", "192.168.5.1", "192.168.5.1", "9.9.9.9"};
    QTest::newRow("DHCP, no server")
        << true << true << ""
        << QStringList{"192.168.5.20", "255.255.255.0", "192.168.5.1", "", ""};
    QTest::newRow("DHCP, doubled space")
        << true << true << "192.168.5.1  9.9.9.9"
        << QStringList{"192.168.5.20", "255.255.255.0", "192.168.5.1", "192.168.5.1", ""};
    QTest::newRow("static") << true << false << "192.168.5.1" << typed;
    QTest::newRow("no WAN") << false << false << "192.168.5.1" << typed;
}

void StatusDisplayTest::leaseShownOnlyWhileWanUsesDhcp()
{
    QFETCH(bool, wan);
    QFETCH(bool, dhcp);
    QFETCH(QString, dns);
    QFETCH(QStringList, fields);
    const char* const names[] = {"wanAddress", "wanNetmask", "wanGateway", "wanDns1", "wanDns2"};

    ConfigurationWidget editor;
    ConfigurationMap configuration{
        {"network.wan.disabled", wan ? "0" : "1"},
        {"network.wan.proto", dhcp ? "dhcp" : "static"},
        {"network.wan.ipaddr", "10.0.0.2"},
        {"network.wan.netmask", "255.0.0.0"},
        {"network.wan.gateway", "10.0.0.1"},
        {"network.wan.dns", "10.0.0.3 10.0.0.4"},
    };
    editor.loadConfiguration(configuration);
    // A first update with other values proves that each update overwrites the last.
    editor.updateStatus({{"interface.eth0.1.address", "172.16.0.9"},
                         {"interface.eth0.1.dns", "172.16.0.1 172.16.0.2"}});
    editor.updateStatus({{"interface.eth0.1.address", "192.168.5.20"},
                         {"interface.eth0.1.netmask", "255.255.255.0"},
                         {"interface.eth0.1.gateway", "192.168.5.1"},
                         {"interface.eth0.1.dns", dns}});
    QStringList shown;
    for (const char* name : names)
        shown << editorChild<QLineEdit>(editor, name)->text();
    QCOMPARE(shown, fields);

    // The lease is shown, never configured: what is stored stays as it is.
    bool configIsValid = false;
    const ConfigurationMap collected = editor.collectConfiguration(configuration, configIsValid);
    if (dhcp)
        QCOMPARE(ConfigurationPayload::changes(configuration, collected), ConfigurationMap());
}

void StatusDisplayTest::wrongPinWarnsOncePerTransition()
{
    ConfigurationWidget editor;
    editor.loadConfiguration({{"network.mobile.pincode", "1234"}});
    auto* pinEnabled = editorChild<QCheckBox>(editor, "pinEnabled");
    auto* pin = editorChild<QLineEdit>(editor, "pin");
    QSignalSpy changes(&editor, &ConfigurationWidget::mightHaveChanges);

    // The very first update counts as a change of state.
    editor.updateStatus({{"interface.mobile.modem-state", "-8"}});
    QMessageBox* box = openWarning(editor);
    QVERIFY(box);
    QVERIFY(box->isModal());
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), "PIN zurückgesetzt");
    QCOMPARE(box->text(), "Die PIN wurde automatisch zurückgesetzt da sie inkorrekt zu sein scheint.");
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->standardButtons(), QMessageBox::Ok);
    QCOMPARE(editorChild<QLabel>(editor, "mobileStatus")->text(), "PIN ist inkorrekt.");
    // The form keeps the PIN until the user has read why it goes.
    QVERIFY(pinEnabled->isChecked());
    QCOMPARE(pin->text(), "1234");

    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!openWarning(editor));
    QVERIFY(!pinEnabled->isChecked());
    QVERIFY(pin->text().isEmpty());
    QVERIFY(!pin->isEnabled());
    QVERIFY(changes.count() > 0);
    bool configIsValid = false;
    QCOMPARE(editor.collectConfiguration({}, configIsValid).value("network.mobile.pincode"), "");

    editor.updateStatus({{"interface.mobile.modem-state", "-8"}});
    QVERIFY(!openWarning(editor));
    editor.updateStatus({{"interface.mobile.modem-state", "-2"}});
    QVERIFY(!openWarning(editor));
    editor.updateStatus({{"interface.mobile.modem-state", "-8"}});
    box = openWarning(editor);
    QVERIFY(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!openWarning(editor));
}

void StatusDisplayTest::statusKeepsUpdatingWhileWarningIsOpen()
{
    ConfigurationWidget editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.loadConfiguration({{"network.mobile.pincode", "1234"}});
    editor.updateStatus({{"interface.mobile.modem-state", "-8"}});
    QMessageBox* box = openWarning(editor);
    QVERIFY(box);

    // updateStatus has returned while the box is open: the owner's polling goes on.
    editor.updateStatus({{"interface.mobile.modem-state", "-8"},
                         {"interface.eth0.2.link", "true"}});
    QCOMPARE(editorChild<QLabel>(editor, "port2Status")->text(), "Verbunden");
    editor.updateStatus({{"interface.mobile.modem-state", "-6"}});
    QCOMPARE(editorChild<QLabel>(editor, "mobileStatus")->text(), "Kein Netzempfang.");
    editor.updateStatus({{"interface.mobile.modem-state", "-8"}});
    QCOMPARE(editor.findChildren<QMessageBox*>().size(), 1);
    QCOMPARE(openWarning(editor), box);

    // Escape closes it like OK.
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!openWarning(editor));
    QVERIFY(!editorChild<QCheckBox>(editor, "pinEnabled")->isChecked());
}

QTEST_MAIN(StatusDisplayTest)
#include "StatusDisplayTest.moc"
