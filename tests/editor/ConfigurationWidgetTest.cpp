/*
 * Drives a ConfigurationWidget through Qt Test, with each test slot building a fresh editor and
 * reaching its children by object name. The slots check row labels, page switching, the rules that
 * tie fields to their switches, invalid marks and the validity flag from collectConfiguration, and
 * when edits and button presses reach the editor's signals. Data-driven slots get their rows from
 * the matching _data function, which QtTest runs first and whose columns QFETCH reads back by
 * name. Slots that need settled state call loadConfiguration before touching fields. Slots that
 * send mouse events or expect a tooltip show the editor and wait until it is exposed.
 */
#include "EditorTestSupport.h"

#include "editor/ConfigurationWidget.h"
#include "resources/KespResources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolTip>
#include <QtTest>

// The editor's pages, the rules between their fields and its buttons.
class ConfigurationWidgetTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before any test slot.
    void initTestCase();
    void everyFieldHasItsRowLabel_data();
    void everyFieldHasItsRowLabel();
    void selectorRowShowsPageOfSameIndex();
    void selectorIconsTurnAccentColouredWhenSelected();
    void channelBoxOffersAutomaticAndChannels1To11();
    void startsWithButtonsEnabledAndStatusUnknown();

    // Switches that enable, disable or empty the WAN address fields and the APN fields.
    void uncheckingWanDisablesDhcpAndClearsAddresses();
    void recheckingWanOpensEmptyAddressFieldsMarkingRequiredOnes();
    void togglingDhcpEmptiesAddressFields();
    void apnFieldsEditableOnlyWithoutAutoConfiguration();

    // The PIN and the WiFi key decide both their own invalid marks and the validity flag that
    // collectConfiguration reports.
    void pinAndWifiKeyDecideValidity_data();
    void pinAndWifiKeyDecideValidity();
    void uncheckingPinSwitchEmptiesPin();
    void pinFieldTakesAtMostSixDigits();

    // Which edits reach mightHaveChanges, and at what moment.
    void fieldsAnnounceChanges_data();
    void fieldsAnnounceChanges();
    void spinBoxArrowsAnnounceNothingUntilEditingFinishes();

    // Dialog buttons report on press, the file buttons on a completed click, and setHasChanges
    // decides which buttons are enabled.
    void dialogButtonsReportAtMouseDown_data();
    void dialogButtonsReportAtMouseDown();
    void firmwareButtonReportsOnCompletedClick();
    void configurationFileButtonsReportOnClick();
    void setHasChangesEnablesButtons_data();
    void setHasChangesEnablesButtons();

    // Checking the standby box shows an explanation as a tooltip.
    void checkingStandbyExplainsItAtThePointer();
};

// Registers the resources before any editor is built, so that the ":Icons/..." images compared in
// the icon test can be loaded.
void ConfigurationWidgetTest::initTestCase()
{
    initKespResources();
}

// Each row pairs a child's object name with the text its form row label must show. Texts such as
// "Status:" and "IP Adresse:" occur more than once, so the label's object name, checked in the
// test, is what tells those rows apart.
void ConfigurationWidgetTest::everyFieldHasItsRowLabel_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::newRow("mobileStatus") << "mobileStatus" << "Status:";
    QTest::newRow("signalStrength") << "signalStrength" << "Signalstärke:";
    QTest::newRow("standby") << "standby" << "Bereitschaftsmodus:";
    QTest::newRow("minimizeTraffic") << "minimizeTraffic" << "Datenverkehr minimieren :";
    QTest::newRow("pinEnabled") << "pinEnabled" << "SIM mit PIN geschützt:";
    QTest::newRow("pin") << "pin" << "PIN Code:";
    QTest::newRow("apnAuto") << "apnAuto" << "APN Auto-Konfiguration:";
    QTest::newRow("apn") << "apn" << "APN Name:";
    QTest::newRow("apnUsername") << "apnUsername" << "APN Benutzername:";
    QTest::newRow("apnPassword") << "apnPassword" << "APN Passwort:";
    QTest::newRow("port1Status") << "port1Status" << "Status:";
    QTest::newRow("wanEnabled") << "wanEnabled" << "Als WAN Interface benutzen:";
    QTest::newRow("wanDhcp") << "wanDhcp" << "IP Konfiguration per DHCP beziehen:";
    QTest::newRow("wanAddress") << "wanAddress" << "IP Adresse:";
    QTest::newRow("wanNetmask") << "wanNetmask" << "Netzwerkmaske:";
    QTest::newRow("wanGateway") << "wanGateway" << "Gateway:";
    QTest::newRow("wanDns1") << "wanDns1" << "DNS Server:";
    // An empty label: the second DNS field still needs a row label object, but that label shows no
    // text.
    QTest::newRow("wanDns2") << "wanDns2" << "";
    QTest::newRow("port2Status") << "port2Status" << "Port 2 Status:";
    QTest::newRow("lanAddress") << "lanAddress" << "IP Adresse:";
    QTest::newRow("lanNetmask") << "lanNetmask" << "Netzwerkmaske:";
    QTest::newRow("dhcpServerEnabled") << "dhcpServerEnabled" << "DHCP Server aktiviert:";
    QTest::newRow("dhcpStart") << "dhcpStart" << "Erste DHCP Klient-Adresse:";
    QTest::newRow("dhcpLimit") << "dhcpLimit" << "Anzahl Klient-Adressen:";
    QTest::newRow("wifiEnabled") << "wifiEnabled" << "WiFi aktiviert:";
    QTest::newRow("ssid") << "ssid" << "SSID:";
    QTest::newRow("wifiKey") << "wifiKey" << "Passwort:";
    QTest::newRow("channel") << "channel" << "Kanal:";
    QTest::newRow("zepaStatus") << "zepaStatus" << "Status:";
    QTest::newRow("zepaEnabled") << "zepaEnabled" << "Aktiviert:";
    QTest::newRow("lanInternetAccess") << "lanInternetAccess" << "Internetzugang für LAN Geräte:";
    QTest::newRow("smsCommands") << "smsCommands" << "SMS Kommandos:";
    QTest::newRow("model") << "model" << "Model:";
    QTest::newRow("serialNumber") << "serialNumber" << "Seriennummer:";
    QTest::newRow("firmwareRevision") << "firmwareRevision" << "Installierte Firmware:";
    QTest::newRow("firmwareUpdateButton") << "firmwareUpdateButton" << "Firmware aktuallisieren:";
    QTest::newRow("signalChart") << "signalChart" << "Verlauf:";
    QTest::newRow("saveConfigurationButton") << "saveConfigurationButton" << "Konfigurationsdatei:";
    // Like the second DNS field, the load button expects an empty row label.
    QTest::newRow("loadConfigurationButton") << "loadConfigurationButton" << "";
}

void ConfigurationWidgetTest::everyFieldHasItsRowLabel()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    ConfigurationWidget editor;
    // Object names are looked up as a const char*, so the QString is converted first; every name
    // here is plain ASCII.
    QWidget* widget = editorChild<QWidget>(editor, field.toLatin1().constData());
    // A field that shows a key stands in a row of its own with its change marker.
    QWidget* cell = widget->parentWidget()->objectName() == field + "Row" ? widget->parentWidget() : widget;
    // The form is the layout of the cell's parent widget. qobject_cast gives null if that layout
    // is not a QFormLayout, so the QVERIFY fails cleanly instead of crashing on the next line.
    auto* form = qobject_cast<QFormLayout*>(cell->parentWidget()->layout());
    QVERIFY(form);
    // labelForField returns the label of the row that holds cell, or null when the row has none.
    auto* rowLabel = qobject_cast<QLabel*>(form->labelForField(cell));
    QVERIFY(rowLabel);
    QCOMPARE(rowLabel->text(), label);
    // The label is named after its field, for example "pin" gives "pinLabel".
    QCOMPARE(rowLabel->objectName(), field + "Label");
}

void ConfigurationWidgetTest::selectorRowShowsPageOfSameIndex()
{
    ConfigurationWidget editor;
    auto* selector = editorChild<QListWidget>(editor, "pageSelector");
    auto* stack = editorChild<QStackedWidget>(editor, "pageStack");
    // Row texts and page object names are parallel lists: row n of the selector must show page n
    // of the stack.
    const QStringList texts{"Mobile", "Port 1", "LAN", "WiFi", "ZEPA", "Sicherheit", "Erweitert"};
    const QStringList pages{"mobilePage", "port1Page", "lanPage", "wifiPage",
                            "zepaPage", "securityPage", "advancedPage"};
    QCOMPARE(selector->count(), texts.size());
    QCOMPARE(selector->currentRow(), 0);
    QCOMPARE(stack->currentWidget()->objectName(), pages[0]);
    // Walking from the last row down to row 0 changes the current row on every step, because the
    // selector starts on row 0. Walking upward, the first step would set row 0 again and test no
    // switch.
    for (int row = texts.size() - 1; row >= 0; --row) {
        QCOMPARE(selector->item(row)->text(), texts[row]);
        selector->setCurrentRow(row);
        QCOMPARE(stack->currentWidget()->objectName(), pages[row]);
    }
}

void ConfigurationWidgetTest::selectorIconsTurnAccentColouredWhenSelected()
{
    ConfigurationWidget editor;
    auto* selector = editorChild<QListWidget>(editor, "pageSelector");
    // Image base names in row order; the seventh row ("Erweitert") uses the Firmware images.
    const QStringList bases{"Mobile", "Port1", "LAN", "WiFi", "ZEPA", "Security", "Firmware"};
    // Both sides are converted to one pixel format, so only a real pixel difference fails the
    // comparison, never a difference in format.
    const auto image = [](const QPixmap& pixmap) {
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    for (int row = 0; row < bases.size(); ++row) {
        const QIcon icon = selector->item(row)->icon();
        const QString base = ":Icons/" + bases[row];
        const QImage normal(base + ".png");
        const QImage selected(base + "-Selected.png");
        QVERIFY2(!normal.isNull() && !selected.isNull(), qPrintable(base));
        // If both files held the same picture, the Normal and Selected checks below could pass
        // without the icon changing at all.
        QVERIFY(normal != selected);
        QCOMPARE(image(icon.pixmap(QSize(32, 32), QIcon::Normal)),
                 normal.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(image(icon.pixmap(QSize(32, 32), QIcon::Selected)),
                 selected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

void ConfigurationWidgetTest::channelBoxOffersAutomaticAndChannels1To11()
{
    ConfigurationWidget editor;
    auto* channel = editorChild<QComboBox>(editor, "channel");
    QStringList entries;
    for (int i = 0; i < channel->count(); ++i)
        entries << channel->itemText(i);
    // Index 0 is the automatic entry, so index n stands for channel n, from 1 to 11.
    QCOMPARE(entries, (QStringList{"Automatisch", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                   "10", "11"}));
    QCOMPARE(channel->currentIndex(), 0);
}

void ConfigurationWidgetTest::startsWithButtonsEnabledAndStatusUnknown()
{
    ConfigurationWidget editor;
    // Until the first load: loading is what settles the buttons.
    QVERIFY(editorChild<QPushButton>(editor, "applyButton")->isEnabled());
    QVERIFY(editorChild<QPushButton>(editor, "resetButton")->isEnabled());
    QCOMPARE(editorChild<QPushButton>(editor, "applyButton")->text(), "Anwenden");
    QCOMPARE(editorChild<QPushButton>(editor, "resetButton")->text(), "Änderungen verwerfen");
    QCOMPARE(editorChild<QPushButton>(editor, "cancelButton")->text(), "Abbrechen");
    // "..." is the placeholder a reading shows before any device info or status has arrived.
    for (const char* name : {"mobileStatus", "signalStrength", "port1Status", "port2Status",
                             "zepaStatus", "model", "firmwareRevision"})
        QCOMPARE(editorChild<QLabel>(editor, name)->text(), "...");
    QCOMPARE(editorChild<QLineEdit>(editor, "serialNumber")->text(), "...");
}

void ConfigurationWidgetTest::uncheckingWanDisablesDhcpAndClearsAddresses()
{
    ConfigurationWidget editor;
    // staticConfiguration is expected to give a WAN with DHCP off and the address 192.168.10.2.
    editor.loadConfiguration(staticConfiguration());
    auto* wan = editorChild<QCheckBox>(editor, "wanEnabled");
    auto* dhcp = editorChild<QCheckBox>(editor, "wanDhcp");
    QVERIFY(!dhcp->isChecked());
    QCOMPARE(editorChild<QLineEdit>(editor, "wanAddress")->text(), "192.168.10.2");

    // "10.0" is an incomplete address, so it is marked invalid. Unchecking WAN must also drop that
    // mark, not just empty the text.
    editorChild<QLineEdit>(editor, "wanAddress")->setText("10.0");
    QVERIFY(isMarkedInvalid(editorChild<QLineEdit>(editor, "wanAddress")));

    wan->setChecked(false);
    QVERIFY(!dhcp->isChecked());
    QVERIFY(!dhcp->isEnabled());
    for (const char* name : {"wanAddress", "wanNetmask", "wanGateway", "wanDns1", "wanDns2"}) {
        auto* field = editorChild<QLineEdit>(editor, name);
        QVERIFY2(field->text().isEmpty(), name);
        QVERIFY2(!field->isEnabled(), name);
        QVERIFY2(!isMarkedInvalid(field), name);
    }
}

void ConfigurationWidgetTest::recheckingWanOpensEmptyAddressFieldsMarkingRequiredOnes()
{
    ConfigurationWidget editor;
    // An empty map is enough to settle the form before the switches are toggled.
    editor.loadConfiguration({});
    auto* wan = editorChild<QCheckBox>(editor, "wanEnabled");
    auto* dhcp = editorChild<QCheckBox>(editor, "wanDhcp");
    // Off and then on again: the address fields come back empty and enabled, with DHCP enabled but
    // unchecked.
    wan->setChecked(false);
    wan->setChecked(true);
    QVERIFY(dhcp->isEnabled());
    QVERIFY(!dhcp->isChecked());
    const struct
    {
        const char* name;
        bool required;
    } fields[] = {{"wanAddress", true}, {"wanNetmask", true}, {"wanGateway", false},
                  {"wanDns1", false}, {"wanDns2", false}};
    for (const auto& f : fields) {
        auto* field = editorChild<QLineEdit>(editor, f.name);
        QVERIFY2(field->isEnabled(), f.name);
        QVERIFY2(field->text().isEmpty(), f.name);
        QCOMPARE(isMarkedInvalid(field), f.required);
    }
}

void ConfigurationWidgetTest::togglingDhcpEmptiesAddressFields()
{
    ConfigurationWidget editor;
    editor.loadConfiguration({});
    auto* dhcp = editorChild<QCheckBox>(editor, "wanDhcp");
    auto* address = editorChild<QLineEdit>(editor, "wanAddress");
    // What a status update shows as the DHCP lease.
    editor.updateStatus({{"interface.eth0.1.address", "10.1.2.3"}});
    QCOMPARE(address->text(), "10.1.2.3");
    // Disabled while the address comes from DHCP, so the lease value cannot be edited.
    QVERIFY(!address->isEnabled());

    // With DHCP off the lease address is not kept as a static address: the field is emptied for
    // typing.
    dhcp->setChecked(false);
    QVERIFY(address->isEnabled());
    QVERIFY(address->text().isEmpty());
    address->setText("10.9.9.9");
    editorChild<QLineEdit>(editor, "wanDns2")->setText("10.9.9.8");

    // Switching DHCP on again throws away typed static values, including the second DNS server,
    // and disables every address field.
    dhcp->setChecked(true);
    for (const char* name : {"wanAddress", "wanNetmask", "wanGateway", "wanDns1", "wanDns2"}) {
        QVERIFY2(!editorChild<QLineEdit>(editor, name)->isEnabled(), name);
        QVERIFY2(editorChild<QLineEdit>(editor, name)->text().isEmpty(), name);
    }
}

void ConfigurationWidgetTest::apnFieldsEditableOnlyWithoutAutoConfiguration()
{
    ConfigurationWidget editor;
    auto* automatic = editorChild<QCheckBox>(editor, "apnAuto");
    const char* const fields[] = {"apn", "apnUsername", "apnPassword"};
    // A fresh editor, with nothing loaded, starts with APN auto-configuration on.
    QVERIFY(automatic->isChecked());
    for (const char* name : fields)
        QVERIFY2(!editorChild<QLineEdit>(editor, name)->isEnabled(), name);
    automatic->setChecked(false);
    for (const char* name : fields)
        QVERIFY2(editorChild<QLineEdit>(editor, name)->isEnabled(), name);
    automatic->setChecked(true);
    for (const char* name : fields)
        QVERIFY2(!editorChild<QLineEdit>(editor, name)->isEnabled(), name);
}

void ConfigurationWidgetTest::pinAndWifiKeyDecideValidity_data()
{
    // Inputs are the two switch states and their texts. The expected results are the invalid marks
    // on both fields and the validity flag. The rows show a PIN passes with 4 or 6 digits and
    // fails with 3, 1 or none once switched on. A key passes with 8 characters and fails with 7,
    // even with WiFi off.
    QTest::addColumn<bool>("pinEnabled");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<bool>("wifiEnabled");
    QTest::addColumn<QString>("wifiKey");
    QTest::addColumn<bool>("pinMarked");
    QTest::addColumn<bool>("keyMarked");
    QTest::addColumn<bool>("valid");
    QTest::newRow("no PIN, 8-character key") << false << "" << true << "12345678"
                                             << false << false << true;
    QTest::newRow("4-digit PIN") << true << "1234" << true << "12345678"
                                 << false << false << true;
    QTest::newRow("6-digit PIN") << true << "123456" << true << "12345678"
                                 << false << false << true;
    QTest::newRow("3-digit PIN") << true << "123" << true << "12345678"
                                 << true << false << false;
    QTest::newRow("1-digit PIN") << true << "1" << true << "12345678"
                                 << true << false << false;
    QTest::newRow("switched-on PIN, empty") << true << "" << true << "12345678"
                                            << true << false << false;
    QTest::newRow("7-character key") << false << "" << true << "1234567"
                                     << false << true << false;
    QTest::newRow("7-character key, WiFi off") << false << "" << false << "1234567"
                                               << false << true << false;
    QTest::newRow("8-character key, WiFi off") << false << "" << false << "abcdefgh"
                                               << false << false << true;
    // The router's own empty key, untouched while WiFi is off, blocks no other change.
    QTest::newRow("empty key, WiFi off") << false << "" << false << "" << false << true << true;
    // The same empty key with WiFi switched on is marked and blocks the configuration.
    QTest::newRow("empty key, WiFi switched on") << false << "" << true << "" << false << true << false;
}

void ConfigurationWidgetTest::pinAndWifiKeyDecideValidity()
{
    QFETCH(bool, pinEnabled);
    QFETCH(QString, pin);
    QFETCH(bool, wifiEnabled);
    QFETCH(QString, wifiKey);
    QFETCH(bool, pinMarked);
    QFETCH(bool, keyMarked);
    QFETCH(bool, valid);

    // A LAN address, so that the PIN and the key alone decide.
    const ConfigurationMap loaded{{"network.lan.ipaddr", "192.168.1.1"}};
    ConfigurationWidget editor;
    editor.loadConfiguration(loaded);
    editorChild<QCheckBox>(editor, "pinEnabled")->setChecked(pinEnabled);
    editorChild<QLineEdit>(editor, "pin")->setText(pin);
    editorChild<QCheckBox>(editor, "wifiEnabled")->setChecked(wifiEnabled);
    editorChild<QLineEdit>(editor, "wifiKey")->setText(wifiKey);

    QCOMPARE(isMarkedInvalid(editorChild<QLineEdit>(editor, "pin")), pinMarked);
    QCOMPARE(isMarkedInvalid(editorChild<QLineEdit>(editor, "wifiKey")), keyMarked);
    // Starts at the opposite of the expected answer, so the check proves that collectConfiguration
    // actually wrote the flag.
    bool configIsValid = !valid;
    const ConfigurationMap collected = editor.collectConfiguration(loaded, configIsValid);
    QCOMPARE(configIsValid, valid);
    // The collected PIN is the typed one only while the switch is on; otherwise it is empty.
    QCOMPARE(collected.value("network.mobile.pincode"), pinEnabled ? pin : QString());
}

void ConfigurationWidgetTest::uncheckingPinSwitchEmptiesPin()
{
    ConfigurationWidget editor;
    // A loaded PIN turns the switch on. Two digits are fewer than the four the validity rows
    // accept, so the field is marked at once.
    editor.loadConfiguration({{"network.mobile.pincode", "12"}});
    auto* pinEnabled = editorChild<QCheckBox>(editor, "pinEnabled");
    auto* pin = editorChild<QLineEdit>(editor, "pin");
    QVERIFY(pin->isEnabled());
    QVERIFY(isMarkedInvalid(pin));
    // Switching off empties the PIN and drops its mark, so a hidden short PIN never blocks the
    // configuration.
    pinEnabled->setChecked(false);
    QVERIFY(pin->text().isEmpty());
    QVERIFY(!pin->isEnabled());
    QVERIFY(!isMarkedInvalid(pin));
    // Switched on again, the empty PIN is too short at once.
    pinEnabled->setChecked(true);
    QVERIFY(pin->isEnabled());
    QVERIFY(isMarkedInvalid(pin));
}

void ConfigurationWidgetTest::pinFieldTakesAtMostSixDigits()
{
    ConfigurationWidget editor;
    editorChild<QCheckBox>(editor, "pinEnabled")->setChecked(true);
    auto* pin = editorChild<QLineEdit>(editor, "pin");
    // Non-digits are rejected and input stops at six digits: of "12a3-45 678" only 1, 2, 3, 4, 5
    // and 6 are kept, and 7 and 8 are refused.
    QTest::keyClicks(pin, "12a3-45 678");
    QCOMPARE(pin->text(), "123456");
}

void ConfigurationWidgetTest::fieldsAnnounceChanges_data()
{
    QTest::addColumn<QString>("field");
    // Check boxes, the channel box and the two key fields announce at once; the other
    // typed fields when editing finishes.
    for (const char* name : {"standby", "minimizeTraffic", "pinEnabled", "apnAuto", "wanEnabled",
                             "wanDhcp", "dhcpServerEnabled", "wifiEnabled", "zepaEnabled",
                             "lanInternetAccess", "smsCommands"})
        QTest::newRow(name) << name;
    for (const char* name : {"pin", "wifiKey", "channel"})
        QTest::newRow(name) << name;
    for (const char* name : {"apn", "apnUsername", "apnPassword", "wanAddress", "wanNetmask",
                             "wanGateway", "wanDns1", "wanDns2", "lanAddress", "ssid"})
        QTest::newRow(name) << name;
}

void ConfigurationWidgetTest::fieldsAnnounceChanges()
{
    QFETCH(QString, field);
    ConfigurationWidget editor;
    // APN auto-configuration off, a static WAN and a set PIN, so the APN, WAN address and PIN
    // fields are enabled for typing.
    editor.loadConfiguration({{"kesp.apn_detection.disabled", "1"},
                              {"network.wan.proto", "static"},
                              {"network.mobile.pincode", "1234"}});
    QSignalSpy spy(&editor, &ConfigurationWidget::mightHaveChanges);
    QWidget* widget = editorChild<QWidget>(editor, field.toLatin1().constData());

    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        box->toggle();
        // At least one, not exactly one, because a toggle can change dependent fields, and those
        // may announce too.
        QVERIFY(spy.count() >= 1);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A single index change, to channel 3, announces exactly once.
        combo->setCurrentIndex(3);
        QCOMPARE(spy.count(), 1);
    } else if (field == "pin" || field == "wifiKey") {
        auto* line = qobject_cast<QLineEdit*>(widget);
        // An invalid 7-character text announces as well as the valid 8-character one, so the
        // signal does not wait for the value to become valid.
        line->setText("1234567");
        QCOMPARE(spy.count(), 1);
        line->setText("12345678");
        QCOMPARE(spy.count(), 2);
    } else {
        auto* line = qobject_cast<QLineEdit*>(widget);
        QVERIFY(line->isEnabled());
        line->setText("10.0.0.1");
        // setText alone does not finish editing; the Return key press below does, and only then is
        // the change announced.
        QCOMPARE(spy.count(), 0);
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
    }
}

void ConfigurationWidgetTest::spinBoxArrowsAnnounceNothingUntilEditingFinishes()
{
    ConfigurationWidget editor;
    editor.loadConfiguration({});
    QSignalSpy spy(&editor, &ConfigurationWidget::mightHaveChanges);
    for (const char* name : {"dhcpStart", "dhcpLimit"}) {
        spy.clear();
        auto* box = editorChild<QSpinBox>(editor, name);
        // stepUp and the Up key each step the value. The expected 2 rests on the empty load
        // leaving both boxes at 0 with a step of 1.
        box->stepUp();
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(box->value(), 2);
        QCOMPARE(spy.count(), 0);
        // Return finishes editing, and exactly one announcement follows.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
    }
}

void ConfigurationWidgetTest::dialogButtonsReportAtMouseDown_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("signal");
    // SIGNAL() gives the signature string that QSignalSpy's const char* constructor takes, so each
    // row can name its own signal.
    QTest::newRow("apply") << "applyButton" << QByteArray(SIGNAL(applyButtonPressed()));
    QTest::newRow("reset") << "resetButton" << QByteArray(SIGNAL(resetButtonPressed()));
    QTest::newRow("cancel") << "cancelButton" << QByteArray(SIGNAL(cancelButtonPressed()));
}

void ConfigurationWidgetTest::dialogButtonsReportAtMouseDown()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    ConfigurationWidget editor;
    // Mouse events need a shown and exposed window.
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy pressed(&editor, signal.constData());
    QSignalSpy firmware(&editor, &ConfigurationWidget::firmwareUpdateRequested);
    QList<QSignalSpy*> others;
    // Spies on the two dialog signals that are not under test. They are created on the heap
    // because their number is only known at run time, and deleted at the end.
    for (const char* other : {SIGNAL(applyButtonPressed()), SIGNAL(resetButtonPressed()),
                              SIGNAL(cancelButtonPressed())})
        if (signal != other)
            others << new QSignalSpy(&editor, other);

    auto* target = editorChild<QPushButton>(editor, button.toLatin1().constData());
    // The press alone must report, before any release.
    QTest::mousePress(target, Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
    // Letting go outside the button takes nothing back and reports nothing more.
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(pressed.count(), 1);
    for (QSignalSpy* spy : others)
        QCOMPARE(spy->count(), 0);
    // No dialog button may trigger the firmware request.
    QCOMPARE(firmware.count(), 0);
    qDeleteAll(others);
}

void ConfigurationWidgetTest::firmwareButtonReportsOnCompletedClick()
{
    ConfigurationWidget editor;
    editor.show();
    // Row 6 shows the advanced page, which holds the firmware button; the button has to be visible
    // to receive mouse events.
    editorChild<QListWidget>(editor, "pageSelector")->setCurrentRow(6);
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy spy(&editor, &ConfigurationWidget::firmwareUpdateRequested);
    auto* button = editorChild<QPushButton>(editor, "firmwareUpdateButton");
    QCOMPARE(button->text(), "Datei wählen...");
    QTest::mousePress(button, Qt::LeftButton);
    // Unlike the dialog buttons, a press alone reports nothing: the request waits for the release
    // that completes the click.
    QCOMPARE(spy.count(), 0);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
}

void ConfigurationWidgetTest::configurationFileButtonsReportOnClick()
{
    ConfigurationWidget editor;
    editor.show();
    // The configuration file buttons are also on the advanced page.
    editorChild<QListWidget>(editor, "pageSelector")->setCurrentRow(6);
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy save(&editor, &ConfigurationWidget::saveConfigurationRequested);
    QSignalSpy load(&editor, &ConfigurationWidget::loadConfigurationRequested);
    QSignalSpy firmware(&editor, &ConfigurationWidget::firmwareUpdateRequested);
    auto* saveButton = editorChild<QPushButton>(editor, "saveConfigurationButton");
    auto* loadButton = editorChild<QPushButton>(editor, "loadConfigurationButton");
    QCOMPARE(saveButton->text(), "Konfiguration speichern...");
    QCOMPARE(loadButton->text(), "Konfiguration laden...");
    QTest::mouseClick(saveButton, Qt::LeftButton);
    QCOMPARE(save.count(), 1);
    QCOMPARE(load.count(), 0);
    QTest::mouseClick(loadButton, Qt::LeftButton);
    // Each click reports only its own request; the save count stays at one.
    QCOMPARE(save.count(), 1);
    QCOMPARE(load.count(), 1);
    QCOMPARE(firmware.count(), 0);
}

void ConfigurationWidgetTest::setHasChangesEnablesButtons_data()
{
    // Apply needs changes and a valid configuration; Reset needs only changes. Cancel is expected
    // to stay enabled in every row.
    QTest::addColumn<bool>("hasChanges");
    QTest::addColumn<bool>("configIsValid");
    QTest::addColumn<bool>("applyEnabled");
    QTest::addColumn<bool>("resetEnabled");
    QTest::newRow("changed and valid") << true << true << true << true;
    QTest::newRow("changed, invalid") << true << false << false << true;
    QTest::newRow("unchanged") << false << true << false << false;
    QTest::newRow("unchanged, invalid") << false << false << false << false;
}

void ConfigurationWidgetTest::setHasChangesEnablesButtons()
{
    QFETCH(bool, hasChanges);
    QFETCH(bool, configIsValid);
    QFETCH(bool, applyEnabled);
    QFETCH(bool, resetEnabled);
    ConfigurationWidget editor;
    editor.loadConfiguration({});
    // After a load both buttons are disabled, unlike a fresh editor, where they start enabled.
    QVERIFY(!editorChild<QPushButton>(editor, "applyButton")->isEnabled());
    QVERIFY(!editorChild<QPushButton>(editor, "resetButton")->isEnabled());
    // Starting from the opposite answer, so that the buttons have to move.
    editor.setHasChanges(!hasChanges, true);
    editor.setHasChanges(hasChanges, configIsValid);
    QCOMPARE(editorChild<QPushButton>(editor, "applyButton")->isEnabled(), applyEnabled);
    QCOMPARE(editorChild<QPushButton>(editor, "resetButton")->isEnabled(), resetEnabled);
    // Cancel stays enabled whatever setHasChanges is given.
    QVERIFY(editorChild<QPushButton>(editor, "cancelButton")->isEnabled());
}

void ConfigurationWidgetTest::checkingStandbyExplainsItAtThePointer()
{
    ConfigurationWidget editor;
    // A disabled mobile connection loads as a checked standby box.
    editor.loadConfiguration({{"network.mobile.disabled", "1"}});
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* standby = editorChild<QCheckBox>(editor, "standby");
    QVERIFY(standby->isVisible());
    // Hiding a tooltip need not take effect at once, so QTRY_VERIFY polls until it is gone.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    // Unchecking explains nothing; only checking standby shows the text.
    standby->setChecked(false);
    QVERIFY(!QToolTip::isVisible());
    standby->setChecked(true);
    // The tooltip may appear after a delay, so QTRY_VERIFY retries until it is visible or the wait
    // times out.
    QTRY_VERIFY(QToolTip::isVisible());
    // The whole text is compared, line breaks included.
    QCOMPARE(QToolTip::text(),
             "Im Bereitschaftsmodus stellt das KESP Rovured M keine\n"
             "Verbindung über das Mobilnetz mit dem Internet her.\n"
             "Mittels SMS-Kommandos kann die Verbindung inklusive\n"
             "Secure Remote Access (ZEPA) aktiviert werden.");
    // Hides the tooltip so it does not stay on screen after the editor is destroyed.
    QToolTip::hideText();
}

QTEST_MAIN(ConfigurationWidgetTest)
#include "ConfigurationWidgetTest.moc"
