/*
 * A Qt Test suite that feeds status maps to a ConfigurationWidget through updateStatus,
 * loadConfiguration and setDeviceInfo, then reads back the child widgets it finds by object name
 * with editorChild. Each data-driven slot is paired with a _data table, and the rows are run one
 * at a time. Every test builds its own editor, so no state passes from one row to the next. The
 * PIN warning is reached only through openWarning, and tests that close it wait with QTRY_VERIFY
 * because the box goes away only after events are processed.
 */
#include "EditorTestSupport.h"
#include "model/ConfigurationPayload.h"

#include "editor/ConfigurationWidget.h"
#include "widgets/SignalChartWidget.h"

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
    void signalChartFollowsStatusAnswers_data();
    void signalChartFollowsStatusAnswers();

private:
    static QMessageBox* openWarning(const ConfigurationWidget& editor);
};

// Returns the first visible box named "pinWarning", or null when none is open; tests use a null
// result to tell that the warning has closed.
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
    // Each status is a flat key/value map of strings, with the same keys the editor reads from the
    // device.
    QTest::addColumn<QStringList>("texts");   // mobile, signal, port 1, port 2, ZEPA
    QTest::newRow("all connected")
        << ConfigurationMap{{"interface.mobile.rssi", "-71"},
                            {"interface.mobile.modem-state", "0"},
                            {"interface.mobile.link", "true"},
                            {"interface.eth0.1.link", "true"},
                            {"interface.eth0.2.link", "true"},
                            {"interface.tap_kesp.link", "true"}}
        << QStringList{"Verbunden", "-71 dBm", "Verbunden", "Verbunden", "Verbunden"};
    // Only the exact text "true" counts as a link: "True" and "1" show "Nicht Verbunden". An
    // interface that is enabled but has no link shows "Verbindet...", and -199 is still printed as
    // a reading.
    QTest::newRow("connecting")
        << ConfigurationMap{{"interface.mobile.rssi", "-199"},
                            {"interface.mobile.modem-state", "0"},
                            {"interface.mobile.enabled", "true"},
                            {"interface.eth0.1.link", "True"},
                            {"interface.eth0.2.link", "1"},
                            {"interface.tap_kesp.enabled", "true"}}
        << QStringList{"Verbindet...", "-199 dBm", "Nicht Verbunden", "Nicht Verbunden",
                       "Verbindet..."};
    // Modem state -4 overrides the link flag for the mobile text, -200 is shown as "-", and a
    // missing tap_kesp key shows "Aus".
    QTest::newRow("no signal, no SIM")
        << ConfigurationMap{{"interface.mobile.rssi", "-200"},
                            {"interface.mobile.modem-state", "-4"},
                            {"interface.mobile.link", "true"}}
        << QStringList{"SIM Karte nicht eingelegt.", "-", "Nicht Verbunden", "Nicht Verbunden",
                       "Aus"};
    // A modem state the table does not list falls back to the generic modem error text.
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
    // The order of these names must match the order of the texts column.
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
    // These are the configured values, which the fields keep when no lease is shown, whether the
    // WAN is static or disabled.
    const QStringList typed{"10.0.0.2", "255.0.0.0", "10.0.0.1", "10.0.0.3", "10.0.0.4"};
    // The lease DNS text is split at spaces into the two DNS fields, the first server going to
    // wanDns1.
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
    // A disabled value of "1" is the "no WAN" row, where even the dhcp key has no effect on what
    // is shown.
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
    // configIsValid is only an out parameter here; the check below looks at the collected map
    // alone.
    const ConfigurationMap collected = editor.collectConfiguration(configuration, configIsValid);
    // Only the DHCP rows are checked for unchanged configuration, since the leased values must not
    // be read back as edits.
    if (dhcp)
        QCOMPARE(ConfigurationPayload::changes(configuration, collected), ConfigurationMap());
}

void StatusDisplayTest::wrongPinWarnsOncePerTransition()
{
    ConfigurationWidget editor;
    editor.loadConfiguration({{"network.mobile.pincode", "1234"}});
    auto* pinEnabled = editorChild<QCheckBox>(editor, "pinEnabled");
    auto* pin = editorChild<QLineEdit>(editor, "pin");
    // The spy shows that clearing the PIN after the warning is reported like a user edit.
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

    // The PIN is cleared only once the box is acknowledged, not when the state arrives.
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!openWarning(editor));
    QVERIFY(!pinEnabled->isChecked());
    QVERIFY(pin->text().isEmpty());
    QVERIFY(!pin->isEnabled());
    QVERIFY(changes.count() > 0);
    bool configIsValid = false;
    // The pincode is collected as an empty string and not dropped, so the cleared PIN is part of
    // what is sent.
    QCOMPARE(editor.collectConfiguration({}, configIsValid).value("network.mobile.pincode"), "");

    // Repeating -8 is no transition and stays silent, and -2 gives no box either. The later -8 is
    // a fresh transition into the wrong-PIN state and warns again.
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
    // The editor is shown and exposed so that the Escape key below reaches a real window.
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
    // Labels still follow each update while the modal box is open.
    editor.updateStatus({{"interface.mobile.modem-state", "-6"}});
    QCOMPARE(editorChild<QLabel>(editor, "mobileStatus")->text(), "Kein Netzempfang.");
    editor.updateStatus({{"interface.mobile.modem-state", "-8"}});
    // Even after -6 and then -8, a new transition, no second box appears while the first one is
    // still open.
    QCOMPARE(editor.findChildren<QMessageBox*>().size(), 1);
    QCOMPARE(openWarning(editor), box);

    // Escape closes it like OK.
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!openWarning(editor));
    QVERIFY(!editorChild<QCheckBox>(editor, "pinEnabled")->isChecked());
}

void StatusDisplayTest::signalChartFollowsStatusAnswers_data()
{
    // One status answer per entry, its interface.mobile.rssi as received ("absent" for
    // an answer without the key); "reconnect" is the window admitting the device again.
    QTest::addColumn<QStringList>("answers");
    // count is the number of status answers kept, runs is the number of unbroken traces, and
    // lowest is the bottom of the chart's dBm axis.
    QTest::addColumn<int>("count");
    QTest::addColumn<QVariant>("current");
    QTest::addColumn<QVariant>("best");
    QTest::addColumn<int>("runs");
    QTest::addColumn<int>("lowest");
    // A null QVariant stands for an empty current or best reading.
    const QVariant none;
    QTest::newRow("rising") << QStringList{"-101", "-93", "-77"} << 3 << QVariant(-77) << QVariant(-77) << 1
                            << -110;
    QTest::newRow("falling") << QStringList{"-60", "-75", "-88"} << 3 << QVariant(-88) << QVariant(-60) << 1
                             << -110;
    // The -200 answer counts but breaks the trace into two runs. The -199 reading drops the axis
    // floor from the -110 the other rows keep down to -200.
    QTest::newRow("-200 is no reading, -199 is one")
        << QStringList{"-80", "-200", "-199", "-81"} << 4 << QVariant(-81) << QVariant(-80) << 2 << -200;
    // Out-of-range, absent and non-numeric answers each count (7) and each break the trace, so the
    // four readings form four runs. best is the highest reading, -70.
    QTest::newRow("below -200, absent, not a number")
        << QStringList{"-70", "-250", "-71", "absent", "-72", "n/a", "-73"} << 7 << QVariant(-73)
        << QVariant(-70) << 4 << -110;
    // An answer without a reading empties current while best keeps -70.
    QTest::newRow("no reading at the end") << QStringList{"-70", "-200"} << 2 << none << QVariant(-70) << 1
                                           << -110;
    // Admitting the device again drops the history, so only the -90 after it is kept.
    QTest::newRow("reconnect") << QStringList{"-50", "-51", "reconnect", "-90"} << 1 << QVariant(-90)
                               << QVariant(-90) << 1 << -110;
    // After the reset, even the axis floor lowered by -199 goes back to -110.
    QTest::newRow("reconnect without answers yet")
        << QStringList{"-50", "-199", "reconnect"} << 0 << none << none << 0 << -110;
}

void StatusDisplayTest::signalChartFollowsStatusAnswers()
{
    QFETCH(QStringList, answers);
    QFETCH(int, count);
    QFETCH(QVariant, current);
    QFETCH(QVariant, best);
    QFETCH(int, runs);
    QFETCH(int, lowest);

    ConfigurationWidget editor;
    // The first setDeviceInfo admits the device; the "reconnect" entries repeat the same call to
    // start a new session.
    editor.setDeviceInfo("KESP Rovured M", "KR-1", "2.0.0");
    auto* chart = editorChild<SignalChartWidget>(editor, "signalChart");
    // Under the signal strength, on the Mobile page.
    QCOMPARE(chart->parentWidget(), editorChild<QWidget>(editor, "mobilePage"));
    for (const QString& rssi : answers) {
        if (rssi == "reconnect")
            editor.setDeviceInfo("KESP Rovured M", "KR-1", "2.0.0");
        else if (rssi == "absent")
            editor.updateStatus({{"interface.mobile.modem-state", "0"}});
        else
            editor.updateStatus({{"interface.mobile.rssi", rssi}});
    }
    QCOMPARE(chart->readingCount(), count);
    // current() and best() are tested for emptiness and then dereferenced, and each result is
    // wrapped in a QVariant so an empty one compares equal to the null column value.
    QCOMPARE(chart->current() ? QVariant(*chart->current()) : QVariant(), current);
    QCOMPARE(chart->best() ? QVariant(*chart->best()) : QVariant(), best);
    QCOMPARE(chart->traces().size(), runs);
    QCOMPARE(chart->lowestDbm(), lowest);
}

// QTEST_MAIN creates the QApplication that the widgets and message boxes need, then runs every
// private slot.
QTEST_MAIN(StatusDisplayTest)
#include "StatusDisplayTest.moc"
