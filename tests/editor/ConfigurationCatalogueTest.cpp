/*
 * Tests how ConfigurationWidget maps configuration keys to its form. loadConfiguration fills the
 * named child widgets from a map, and collectConfiguration turns the form back into a map and
 * reports validity through its bool out-parameter. ConfigurationPayload::changes then reduces the
 * collected map to the pairs that differ from what was loaded. setDeviceInfo supplies model,
 * serial and firmware, and the firmware gates features such as traffic minimising. Tests that
 * check visibility show the editor and wait for it to be exposed, because isVisible is only true
 * inside a shown window.
 */
#include "EditorTestSupport.h"

#include "model/ConfigurationPayload.h"
#include "model/ConfigurationRules.h"

#include "editor/ConfigurationWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// The mapping between the editor's fields and the device's configuration keys.
class ConfigurationCatalogueTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyMapLoadsAsDefaultForm();
    void emptyMapCollectsDefaults();
    void fullConfigurationCollectsUnchanged();
    void loadOverwritesEdits();
    void loadDisablesButtons();
    void standbyRowFollowsLoadedValue_data();
    void standbyRowFollowsLoadedValue();
    void uncheckingWanCollectsLanOnlyPort();
    void switchingApnDetectionBackOnClearsImsi();
    void firmwareGatesTrafficMinimising_data();
    void firmwareGatesTrafficMinimising();
};

void ConfigurationCatalogueTest::emptyMapLoadsAsDefaultForm()
{
    ConfigurationWidget editor;
    editor.setDeviceInfo("KESP Rovured M", "123", "2.0.0");
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // An empty map stands for a router storing no keys, so every field checked below shows its
    // default.
    editor.loadConfiguration({});

    const auto box = [&editor](const char* name) { return editorChild<QCheckBox>(editor, name); };
    const auto line = [&editor](const char* name) { return editorChild<QLineEdit>(editor, name); };
    // The standby row and its label stay hidden unless a standby value of 1 is loaded.
    QVERIFY(!box("standby")->isVisible());
    QVERIFY(!editorChild<QLabel>(editor, "standbyLabel")->isVisible());
    QVERIFY(!box("standby")->isChecked());
    QVERIFY(!box("minimizeTraffic")->isChecked());
    QVERIFY(!box("pinEnabled")->isChecked());
    QVERIFY(line("pin")->text().isEmpty());
    // With the PIN box unchecked the PIN field is disabled, just as the APN fields are below while
    // automatic detection is on.
    QVERIFY(!line("pin")->isEnabled());
    QVERIFY(box("apnAuto")->isChecked());
    for (const char* name : {"apn", "apnUsername", "apnPassword"})
        QVERIFY2(!line(name)->isEnabled(), name);
    QVERIFY(box("wanEnabled")->isChecked());
    QVERIFY(box("wanDhcp")->isChecked());
    for (const char* name : {"wanAddress", "wanNetmask", "wanGateway", "wanDns1", "wanDns2",
                             "lanAddress", "lanNetmask", "ssid", "wifiKey"})
        QVERIFY2(line(name)->text().isEmpty(), name);
    QVERIFY(box("dhcpServerEnabled")->isChecked());
    QCOMPARE(editorChild<QSpinBox>(editor, "dhcpStart")->value(), 0);
    QCOMPARE(editorChild<QSpinBox>(editor, "dhcpLimit")->value(), 0);
    QVERIFY(!box("wifiEnabled")->isChecked());
    // Automatisch is the channel combo's text when no channel is stored.
    QCOMPARE(editorChild<QComboBox>(editor, "channel")->currentText(), "Automatisch");
    QVERIFY(box("zepaEnabled")->isChecked());
    QVERIFY(box("lanInternetAccess")->isChecked());
    QVERIFY(box("smsCommands")->isChecked());
}

void ConfigurationCatalogueTest::emptyMapCollectsDefaults()
{
    // The form shows the defaults of a router that stores nothing; untouched, they are
    // not written back: collecting gives nothing a router would not hold already.
    ConfigurationWidget editor;
    editor.setDeviceInfo("KESP Rovured M", "123", "2.0.0");
    editor.loadConfiguration({});
    bool configIsValid = true;
    // An empty collected map means nothing would be written, so no default may show up as a pair.
    QCOMPARE(editor.collectConfiguration({}, configIsValid), ConfigurationMap());
    // The empty LAN address and WiFi key are the router's; untouched, they block nothing.
    QVERIFY(configIsValid);
}

void ConfigurationCatalogueTest::fullConfigurationCollectsUnchanged()
{
    ConfigurationWidget editor;
    editor.setDeviceInfo("KESP Rovured M", "123", "2.0.0");
    editor.loadConfiguration(staticConfiguration());
    // Starts false so the assertion proves that collectConfiguration sets it to true.
    bool configIsValid = false;
    const ConfigurationMap collected = editor.collectConfiguration(staticConfiguration(), configIsValid);
    // changes keeps only differing pairs, so an empty result means every key survives a load
    // followed by a collect.
    QCOMPARE(ConfigurationPayload::changes(staticConfiguration(), collected), ConfigurationMap());
    QVERIFY(configIsValid);
}

void ConfigurationCatalogueTest::loadOverwritesEdits()
{
    ConfigurationWidget editor;
    editor.setDeviceInfo("KESP Rovured M", "123", "2.0.0");
    editor.loadConfiguration(staticConfiguration());
    // These edits touch checkboxes, a line edit, the combo and a spin box, so the reload must
    // overwrite each kind of widget.
    editorChild<QCheckBox>(editor, "wanEnabled")->setChecked(false);
    editorChild<QCheckBox>(editor, "apnAuto")->setChecked(true);
    editorChild<QCheckBox>(editor, "pinEnabled")->setChecked(false);
    editorChild<QLineEdit>(editor, "ssid")->setText("anders");
    editorChild<QComboBox>(editor, "channel")->setCurrentIndex(1);
    editorChild<QSpinBox>(editor, "dhcpLimit")->setValue(7);

    // What "Änderungen verwerfen" does: load the device's configuration again.
    editor.loadConfiguration(staticConfiguration());
    bool configIsValid = false;
    const ConfigurationMap collected = editor.collectConfiguration(staticConfiguration(), configIsValid);
    QCOMPARE(ConfigurationPayload::changes(staticConfiguration(), collected), ConfigurationMap());
}

void ConfigurationCatalogueTest::loadDisablesButtons()
{
    ConfigurationWidget editor;
    // Marks the form as changed first, so disabled buttons afterwards show that loadConfiguration
    // reset them; Cancel stays usable.
    editor.setHasChanges(true, true);
    editor.loadConfiguration(staticConfiguration());
    QVERIFY(!editorChild<QPushButton>(editor, "applyButton")->isEnabled());
    QVERIFY(!editorChild<QPushButton>(editor, "resetButton")->isEnabled());
    QVERIFY(editorChild<QPushButton>(editor, "cancelButton")->isEnabled());
}

void ConfigurationCatalogueTest::standbyRowFollowsLoadedValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("shownAndChecked");
    QTest::addColumn<int>("announcementsOnReload");
    // Only the stored value 1 shows and ticks the standby row; a stored 0 or a missing key hides
    // it.
    QTest::newRow("standby") << "1" << true << 1;
    QTest::newRow("online") << "0" << false << 0;
    QTest::newRow("missing") << QString() << false << 0;
}

void ConfigurationCatalogueTest::standbyRowFollowsLoadedValue()
{
    QFETCH(QString, value);
    QFETCH(bool, shownAndChecked);
    QFETCH(int, announcementsOnReload);
    ConfigurationMap configuration = staticConfiguration();
    // A null QString marks the row that removes the key rather than storing an empty value.
    if (value.isNull())
        configuration.remove("network.mobile.disabled");
    else
        configuration.insert("network.mobile.disabled", value);

    ConfigurationWidget editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.loadConfiguration(configuration);
    auto* standby = editorChild<QCheckBox>(editor, "standby");
    // isVisible depends on the shown editor, which is why the test shows it and waits above.
    QCOMPARE(standby->isVisible(), shownAndChecked);
    QCOMPARE(editorChild<QLabel>(editor, "standbyLabel")->isVisible(), shownAndChecked);
    QCOMPARE(standby->isChecked(), shownAndChecked);

    // Loading the same map again changes no field, so only the load's own closing
    // announcement remains, and it comes after the buttons were disabled.
    editor.setHasChanges(true, true);
    QSignalSpy spy(&editor, &ConfigurationWidget::mightHaveChanges);
    bool applyEnabledAtAnnouncement = true;
    connect(&editor, &ConfigurationWidget::mightHaveChanges, &editor, [&] {
        applyEnabledAtAnnouncement = editorChild<QPushButton>(editor, "applyButton")->isEnabled();
    });
    editor.loadConfiguration(configuration);
    // The expected count from the data table is 1 for the standby row and 0 for the other rows.
    QCOMPARE(spy.count(), announcementsOnReload);
    if (announcementsOnReload)
        QVERIFY(!applyEnabledAtAnnouncement);
}

void ConfigurationCatalogueTest::uncheckingWanCollectsLanOnlyPort()
{
    ConfigurationWidget editor;
    editor.loadConfiguration(staticConfiguration());
    editorChild<QCheckBox>(editor, "wanEnabled")->setChecked(false);
    bool configIsValid = false;
    const ConfigurationMap collected =
        editor.collectConfiguration(staticConfiguration(), configIsValid);
    // The port joins the LAN switch group; its static setup stays stored for the day
    // it is the WAN port again (the greyed fields are not the user's edit).
    const ConfigurationMap expected{{"network.wan.disabled", "1"},
                                    {"network.@switch_vlan[0].ports", "6t"},
                                    {"network.@switch_vlan[1].ports", "0 1 6t"}};
    QCOMPARE(ConfigurationPayload::changes(staticConfiguration(), collected), expected);
    QVERIFY(configIsValid);
}

void ConfigurationCatalogueTest::switchingApnDetectionBackOnClearsImsi()
{
    const QString imsiKey = "kesp.apn_detection.actual_imsi";
    ConfigurationWidget editor;
    editor.loadConfiguration(staticConfiguration());   // detection off
    bool configIsValid = false;
    // While detection is unchanged, the IMSI key is not collected at all.
    QVERIFY(!editor.collectConfiguration(staticConfiguration(), configIsValid).contains(imsiKey));

    editorChild<QCheckBox>(editor, "apnAuto")->setChecked(true);
    const ConfigurationMap collected =
        editor.collectConfiguration(staticConfiguration(), configIsValid);
    QCOMPARE(collected.value("kesp.apn_detection.disabled"), "0");
    QVERIFY(collected.contains(imsiKey));
    // The key is present with an empty value, not absent: the empty string is what gets written to
    // clear the recorded IMSI.
    QCOMPARE(collected.value(imsiKey), "");
    // The manual APN stays stored, untouched, under detection.
    for (const char* key : {"network.mobile.apn", "network.mobile.username", "network.mobile.password"})
        QCOMPARE(collected.value(key), staticConfiguration().value(key));

    // Detection that was already on is not restarted.
    ConfigurationMap detecting = staticConfiguration();
    detecting.insert("kesp.apn_detection.disabled", "0");
    editor.loadConfiguration(detecting);
    // Loading with detection already on leaves the box checked, so collecting writes no IMSI key.
    QVERIFY(!editor.collectConfiguration(detecting, configIsValid).contains(imsiKey));
}

void ConfigurationCatalogueTest::firmwareGatesTrafficMinimising_data()
{
    QTest::addColumn<QString>("revision");
    QTest::addColumn<bool>("available");
    // Beta2 is the first revision with the feature; earlier betas, alphas and lower versions lack
    // it, and a revision that cannot be parsed counts as new enough.
    QTest::newRow("2.0.0-beta1") << "2.0.0-beta1" << false;
    QTest::newRow("1.9.9") << "1.9.9" << false;
    QTest::newRow("2.0.0-alpha3") << "2.0.0-alpha3" << false;
    QTest::newRow("2.0.0-beta2") << "2.0.0-beta2" << true;
    QTest::newRow("2.0.0") << "2.0.0" << true;
    QTest::newRow("2.0.1") << "2.0.1" << true;
    QTest::newRow("unparsable") << "devel" << true;
}

void ConfigurationCatalogueTest::firmwareGatesTrafficMinimising()
{
    QFETCH(QString, revision);
    QFETCH(bool, available);
    const QString key = "kesp.status_checks.minimize_mobile_traffic";
    const QString t2 = "Das KESP Rovured M sendet in diesem Modus so wenig\n"
                       "Daten wie nur möglich über die mobile Verbindung.\n"
                       "Durch das Aktivieren dieser Option können nicht alle\n"
                       "Statuszustände des Gateways zuverlässig ermittelt werden.";
    const QString t3 = "Um dieses Feature aktivieren zu können, muss die Firmware Ihres\n"
                       "KESP Rovured M auf Version 2.0.0-beta2 oder neuer aktualisiert werden!";

    ConfigurationWidget editor;
    // The box is gated from either direction: a gate that only ever disabled (or only
    // ever enabled) would pass one of the two calls.
    editor.setDeviceInfo("KESP Rovured M", "0815", available ? "1.0.0" : "3.0.0");
    editor.setDeviceInfo("KESP Rovured M", "4711", revision);
    QCOMPARE(editorChild<QLabel>(editor, "model")->text(), "KESP Rovured M");
    QCOMPARE(editorChild<QLineEdit>(editor, "serialNumber")->text(), "4711");
    QCOMPARE(editorChild<QLabel>(editor, "firmwareRevision")->text(), revision);

    auto* box = editorChild<QCheckBox>(editor, "minimizeTraffic");
    QCOMPARE(box->isEnabled(), available);
    // The tooltip either explains the mode or names the firmware required, so it is compared in
    // full.
    QCOMPARE(box->toolTip(), available ? t2 : t3);

    // A stored 1 shows as checked, and is collected back, only where the firmware allows the
    // feature.
    editor.loadConfiguration({{key, "1"}});
    QCOMPARE(box->isChecked(), available);
    bool configIsValid = false;
    const ConfigurationMap collected = editor.collectConfiguration({{key, "1"}}, configIsValid);
    // Where the box is gated off, the key is left out of the collected map rather than written as
    // 0.
    QCOMPARE(collected.contains(key), available);
    if (available)
        QCOMPARE(collected.value(key), "1");
}

QTEST_MAIN(ConfigurationCatalogueTest)
#include "ConfigurationCatalogueTest.moc"
