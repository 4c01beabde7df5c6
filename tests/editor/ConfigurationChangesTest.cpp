// What an apply writes, driven through the real editor: each user action gives a change
// the model's rules accept, an unrelated edit writes exactly its own pair whatever the
// router stored, and the disabled Apply button says which field stands in the way.
#include "EditorTestSupport.h"

#include "model/ConfigurationPayload.h"
#include "model/ConfigurationRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QtTest>

namespace {

// The owner's answer to every announcement of the editor, as the window gives it.
void answerAsTheWindowDoes(ConfigurationWidget& editor, const ConfigurationMap& loaded)
{
    // Captures loaded by value so the slot keeps its own copy. On each announcement it collects
    // the form and passes two things to setHasChanges: whether anything differs, and the form's
    // validity.
    QObject::connect(&editor, &ConfigurationWidget::mightHaveChanges, &editor, [&editor, loaded] {
        bool valid = false;
        const ConfigurationMap collected = editor.collectConfiguration(loaded, valid);
        // An invalid form also counts as changed, so Reset stays enabled while the second argument
        // keeps Apply disabled.
        editor.setHasChanges(!ConfigurationPayload::changes(loaded, collected).isEmpty() || !valid, valid);
    });
}

ConfigurationMap pairs(const QStringList& texts)
{
    ConfigurationMap map;
    for (const QString& text : texts) {
        // Splits at the first '=', so "a=b=c" gives key a and value b=c. A text with no '=' gives
        // index -1, so both key and value become the whole text.
        const int equals = text.indexOf(QLatin1Char('='));
        map.insert(text.left(equals), text.mid(equals + 1));
    }
    return map;
}

// Takes the map by value and overrides or adds each pair, so the caller's configuration stays
// untouched.
ConfigurationMap with(ConfigurationMap map, const QStringList& texts)
{
    const ConfigurationMap more = pairs(texts);
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Typed as a user does: the field's validator sees every keystroke.
void typeInto(QLineEdit* field, const QString& text)
{
    // Select-all and delete clear the old text before typing, and Return then finishes the edit as
    // a user would.
    field->setFocus();
    field->selectAll();
    field->del();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The configuration of staticConfiguration() with DHCP on Port 1 instead.
ConfigurationMap dhcpConfiguration()
{
    // Sets proto to dhcp and empties the four static address keys.
    return with(staticConfiguration(), {"network.wan.proto=dhcp", "network.wan.ipaddr=", "network.wan.netmask=",
                                        "network.wan.gateway=", "network.wan.dns="});
}

// The revision given to both the editor and checkChange; it is at or above 2.0.0-beta2, the first
// revision that allows traffic minimising.
constexpr char firmware[] = "2.0.0";

} // namespace

class ConfigurationChangesTest : public QObject
{
    Q_OBJECT

private slots:
    void userActionGivesAcceptedChange_data();
    void userActionGivesAcceptedChange();
    void unrelatedEditWritesOnlyItsPair_data();
    void unrelatedEditWritesOnlyItsPair();
    void disabledApplySaysWhichFieldIsInvalid_data();
    void disabledApplySaysWhichFieldIsInvalid();
    void textFieldsRefuseControlCharacters_data();
    void textFieldsRefuseControlCharacters();
    void controlCharacterFromTheRouterCanBeDeleted();
};

void ConfigurationChangesTest::userActionGivesAcceptedChange_data()
{
    QTest::addColumn<ConfigurationMap>("loaded");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("change");

    const ConfigurationMap detecting = with(staticConfiguration(), {"kesp.apn_detection.disabled=0"});
    // The IMSI the router's earlier detection recorded is cleared.
    QTest::newRow("APN detection on")
        << with(staticConfiguration(), {"kesp.apn_detection.actual_imsi=262011234567890"}) << "apnAuto"
        << QStringList{"kesp.apn_detection.disabled=0", "kesp.apn_detection.actual_imsi="};
    QTest::newRow("APN detection off") << detecting << "apnAuto" << QStringList{"kesp.apn_detection.disabled=1"};
    // Turning WAN off writes the disabled flag and both switch groups' port lists. Port 1 leaves
    // group 0, which keeps 6t, and joins group 1, which becomes "0 1 6t".
    QTest::newRow("WAN off") << staticConfiguration() << "wanEnabled"
                             << QStringList{"network.wan.disabled=1", "network.@switch_vlan[0].ports=6t",
                                            "network.@switch_vlan[1].ports=0 1 6t"};
    QTest::newRow("WAN on")
        << with(dhcpConfiguration(), {"network.wan.disabled=1", "network.@switch_vlan[0].ports=6t",
                                      "network.@switch_vlan[1].ports=0 1 6t"})
        << "wanEnabled"
        << QStringList{"network.wan.disabled=0", "network.@switch_vlan[0].ports=1 6t",
                       "network.@switch_vlan[1].ports=0 6t"};
    // Switching to DHCP writes proto and empties all four static address keys, just as the pppoe
    // row below does.
    QTest::newRow("DHCP on") << staticConfiguration() << "wanDhcp"
                             << QStringList{"network.wan.dns=", "network.wan.gateway=", "network.wan.ipaddr=",
                                            "network.wan.netmask=", "network.wan.proto=dhcp"};
    // The action text "static" clicks the box back off DHCP and types an address and a mask.
    // Gateway and DNS stay empty as loaded, so they are not written.
    QTest::newRow("DHCP off, address typed") << dhcpConfiguration() << "wanDhcp static"
                                             << QStringList{"network.wan.ipaddr=10.1.1.2", "network.wan.netmask=255.0.0.0",
                                                            "network.wan.proto=static"};
    QTest::newRow("PIN off") << staticConfiguration() << "pinEnabled" << QStringList{"network.mobile.pincode="};
    QTest::newRow("PIN on") << with(staticConfiguration(), {"network.mobile.pincode="}) << "pinEnabled 1234"
                            << QStringList{"network.mobile.pincode=1234"};
    // The channel action passes a combo index rather than a channel number; index 6 must collect
    // channel 6.
    QTest::newRow("channel 13 changed to 6") << with(staticConfiguration(), {"wireless.radio0.channel=13"})
                                             << "channel 6" << QStringList{"wireless.radio0.channel=6"};
    QTest::newRow("protocol pppoe switched to DHCP")
        << with(staticConfiguration(), {"network.wan.proto=pppoe"}) << "wanDhcp"
        << QStringList{"network.wan.dns=", "network.wan.gateway=", "network.wan.ipaddr=", "network.wan.netmask=",
                       "network.wan.proto=dhcp"};
    // A forwarding destination of lan shows as access off, so clicking the box writes wan.
    QTest::newRow("forwarding lan switched on") << with(staticConfiguration(), {"firewall.@forwarding[0].dest=lan"})
                                                << "lanInternetAccess" << QStringList{"firewall.@forwarding[0].dest=wan"};
    // The stored 300 is replaced by the 200 set on the spin box, and only that key is written.
    QTest::newRow("DHCP start 300 stepped down") << with(staticConfiguration(), {"dhcp.lan.start=300"})
                                                 << "dhcpStart 200" << QStringList{"dhcp.lan.start=200"};
    // The DNS key holds space-separated servers but the form has two fields, so editing the second
    // writes two servers and drops the third.
    QTest::newRow("third DNS server dropped by typing")
        << with(staticConfiguration(), {"network.wan.dns=1.1.1.1 2.2.2.2 3.3.3.3"}) << "wanDns2 9.9.9.9"
        << QStringList{"network.wan.dns=1.1.1.1 9.9.9.9"};
    // The stored key is empty, so this action types a key into the key field after clicking WiFi
    // on; both pairs are written.
    QTest::newRow("WiFi on with an empty stored key")
        << with(staticConfiguration(), {"wireless.radio0.disabled=1", "wireless.radio0_ap.key="})
        << "wifiEnabled 12345678" << QStringList{"wireless.radio0.disabled=0", "wireless.radio0_ap.key=12345678"};
}

void ConfigurationChangesTest::userActionGivesAcceptedChange()
{
    QFETCH(ConfigurationMap, loaded);
    QFETCH(QString, action);
    QFETCH(QStringList, change);

    ConfigurationWidget editor;
    editor.show();
    editor.setDeviceInfo("KESP Rovured M", "KR0000001", firmware);
    editor.loadConfiguration(loaded);

    const QString name = action.section(' ', 0, 0);
    const QString text = action.section(' ', 1);
    // Checkboxes are clicked as a user would, so their toggle handlers run; the typing that
    // follows depends on which box was clicked.
    if (auto* box = editor.findChild<QCheckBox*>(name)) {
        box->click();
        if (name == "pinEnabled")
            typeInto(editorChild<QLineEdit>(editor, "pin"), text);
        if (name == "wifiEnabled")
            typeInto(editorChild<QLineEdit>(editor, "wifiKey"), text);
        if (name == "wanDhcp" && text == "static") {
            typeInto(editorChild<QLineEdit>(editor, "wanAddress"), "10.1.1.2");
            typeInto(editorChild<QLineEdit>(editor, "wanNetmask"), "255.0.0.0");
        }
    } else if (name == "channel") {
        editorChild<QComboBox>(editor, "channel")->setCurrentIndex(text.toInt());
    } else if (auto* spin = editor.findChild<QSpinBox*>(name)) {
        spin->setValue(text.toInt());
    } else {
        // Any other name is a line edit, found by that name and typed into.
        typeInto(editorChild<QLineEdit>(editor, qPrintable(name)), text);
    }

    bool configIsValid = false;
    const ConfigurationMap collected = editor.collectConfiguration(loaded, configIsValid);
    const ConfigurationMap written = ConfigurationPayload::changes(loaded, collected);
    QCOMPARE(written, pairs(change));
    QVERIFY(configIsValid);
    // Besides matching the exact pairs, the written change must pass
    // ConfigurationRules::checkChange against the loaded map; the returned text names a broken
    // rule if there is one.
    const QString broken = ConfigurationRules::checkChange(written, loaded, firmware).text();
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void ConfigurationChangesTest::unrelatedEditWritesOnlyItsPair_data()
{
    // Whatever the form can or cannot show of the stored values (the model's table of
    // them), an untouched form writes nothing and an edit writes only its own pair.
    QTest::addColumn<ConfigurationMap>("loaded");
    QTest::addColumn<bool>("leaseShown");
    // One row per entry of unshowableValues, each giving a stored configuration and whether the
    // address fields show a lease.
    for (const UnshowableValue& row : unshowableValues())
        QTest::newRow(row.name) << row.storedConfiguration() << row.leaseShown;
}

void ConfigurationChangesTest::unrelatedEditWritesOnlyItsPair()
{
    QFETCH(ConfigurationMap, loaded);
    QFETCH(bool, leaseShown);

    ConfigurationWidget editor;
    editor.show();
    editor.setDeviceInfo("KESP Rovured M", "KR0000001", firmware);
    editor.loadConfiguration(loaded);
    // Under DHCP the address fields show the lease, which is not configuration.
    if (leaseShown)
        editor.updateStatus(pairs({"interface.eth0.1.address=100.64.0.7", "interface.eth0.1.netmask=255.192.0.0",
                                   "interface.eth0.1.dns=100.64.0.1"}));

    bool configIsValid = false;
    QCOMPARE(ConfigurationPayload::changes(loaded, editor.collectConfiguration(loaded, configIsValid)),
             ConfigurationMap());

    typeInto(editorChild<QLineEdit>(editor, "ssid"), "Neu");
    const ConfigurationMap collected = editor.collectConfiguration(loaded, configIsValid);
    // changedPairs renders changes as key=value lines, each ending in a line feed, so a single
    // line proves the edit wrote only the SSID.
    QCOMPARE(ConfigurationPayload::changedPairs(loaded, collected), QString("wireless.radio0_ap.ssid=Neu\n"));
}

void ConfigurationChangesTest::disabledApplySaysWhichFieldIsInvalid_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("text");
    // Empty: the form stays valid.
    QTest::addColumn<QString>("fieldLabel");
    QTest::addColumn<QString>("page");
    // When not empty, what the tooltip says of the rule.
    QTest::addColumn<QString>("because");

    // Rows with an empty because only check that the tooltip names the field and the page.
    QTest::newRow("half-typed LAN address") << "lanAddress" << "10.0.0." << "IP Adresse" << "LAN" << "";
    QTest::newRow("empty LAN address") << "lanAddress" << "" << "IP Adresse" << "LAN" << "";
    QTest::newRow("empty static WAN address") << "wanAddress" << "" << "IP Adresse" << "Port 1" << "";
    QTest::newRow("half-typed WAN netmask") << "wanNetmask" << "255.255" << "Netzwerkmaske" << "Port 1" << "";
    QTest::newRow("half-typed gateway") << "wanGateway" << "10.1" << "Gateway" << "Port 1" << "";
    QTest::newRow("half-typed second DNS server") << "wanDns2" << "8.8.8" << "DNS Server (zweiter)" << "Port 1" << "";
    // An empty gateway is allowed, so this row expects a valid form and an enabled Apply.
    QTest::newRow("empty gateway") << "wanGateway" << "" << "" << "" << "";
    // Clearing the stored key makes the form invalid even with WiFi off, unlike an empty key the
    // router itself stored.
    QTest::newRow("empty WiFi key, WiFi off") << "wifiKey" << "" << "Passwort" << "WiFi" << "";
    QTest::newRow("short PIN") << "pin" << "12" << "PIN Code" << "Mobile" << "";
    // How the addresses work together, said with the numbers.
    QTest::newRow("LAN address of the network") << "lanAddress" << "192.168.1.0" << "IP Adresse" << "LAN"
                                                << "Die LAN-Adresse 192.168.1.0 ist die Netzadresse des LAN "
                                                   "192.168.1.0/24.";
    QTest::newRow("WAN inside the LAN") << "wanAddress" << "192.168.1.5" << "IP Adresse" << "Port 1"
                                        << "Das WAN-Netz 192.168.1.0/24 überschneidet sich mit dem LAN 192.168.1.0/24.";
    QTest::newRow("gateway outside the WAN") << "wanGateway" << "10.9.9.9" << "Gateway" << "Port 1"
                                             << "Das Gateway 10.9.9.9 liegt nicht im WAN-Netz 192.168.10.0/24.";
    QTest::newRow("netmask with a gap") << "wanNetmask" << "255.0.255.0" << "Netzwerkmaske" << "Port 1"
                                        << "Die Netzwerkmaske 255.0.255.0 ist ungültig";
}

void ConfigurationChangesTest::disabledApplySaysWhichFieldIsInvalid()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, text);
    QFETCH(QString, fieldLabel);
    QFETCH(QString, page);
    QFETCH(QString, because);

    // Loads with WiFi off, so the WiFi row tests a key cleared while the radio is disabled.
    const ConfigurationMap loaded = with(staticConfiguration(), {"wireless.radio0.disabled=1"});
    ConfigurationWidget editor;
    editor.show();
    editor.loadConfiguration(loaded);
    // Connected before typing, so the announcement from each keystroke updates the buttons as the
    // window would.
    answerAsTheWindowDoes(editor, loaded);
    typeInto(editorChild<QLineEdit>(editor, qPrintable(fieldName)), text);

    auto* apply = editorChild<QPushButton>(editor, "applyButton");
    auto* reset = editorChild<QPushButton>(editor, "resetButton");
    bool configIsValid = false;
    editor.collectConfiguration(loaded, configIsValid);
    QCOMPARE(configIsValid, fieldLabel.isEmpty());
    QCOMPARE(apply->isEnabled(), fieldLabel.isEmpty());
    QVERIFY(reset->isEnabled());
    if (fieldLabel.isEmpty()) {
        QVERIFY(apply->toolTip().isEmpty());
        return;
    }
    // The tooltip quotes the label and the page in German quotation marks, so the expected strings
    // are built the same way.
    QVERIFY2(apply->toolTip().contains(QString("„%1“").arg(fieldLabel)), qPrintable(apply->toolTip()));
    QVERIFY2(apply->toolTip().contains(QString("Seite „%1“").arg(page)), qPrintable(apply->toolTip()));
    QVERIFY2(apply->toolTip().contains(because), qPrintable(apply->toolTip()));
    // The field is marked as an invalid address entry is.
    QVERIFY(isMarkedInvalid(editorChild<QLineEdit>(editor, qPrintable(fieldName))));

    // Reset reloads; the buttons and the tooltip go back to rest.
    editor.loadConfiguration(loaded);
    QVERIFY(!apply->isEnabled());
    QVERIFY(apply->toolTip().isEmpty());
}

void ConfigurationChangesTest::textFieldsRefuseControlCharacters_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("pasted");

    // A pasted line feed could add a second key=value line to the written pairs, because
    // changedPairs separates pairs with line feeds.
    const QString smuggled = QStringLiteral("12345678\nnetwork.lan.ipaddr=999.1.1.1");
    QTest::newRow("line feed in the WiFi key") << "wifiKey" << smuggled;
    QTest::newRow("carriage return in the WiFi key") << "wifiKey" << QStringLiteral("12345678\r");
    QTest::newRow("line feed in the APN password") << "apnPassword" << smuggled;
    QTest::newRow("NUL in the SSID") << "ssid" << (QStringLiteral("Werk") + QChar(0) + QStringLiteral("statt"));
    QTest::newRow("escape in the APN") << "apn" << QStringLiteral("inter\x1bnet");
}

void ConfigurationChangesTest::textFieldsRefuseControlCharacters()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, pasted);

    const ConfigurationMap loaded = staticConfiguration();   // manual APN: its fields are enabled
    ConfigurationWidget editor;
    editor.show();
    editor.loadConfiguration(loaded);
    auto* field = editorChild<QLineEdit>(editor, qPrintable(fieldName));
    QVERIFY(field->isEnabled());
    const QString before = field->text();

    QApplication::clipboard()->setText(pasted);
    field->setFocus();
    field->selectAll();
    // Both paste and insert must leave the field unchanged: the whole text is refused, not just
    // its control characters.
    field->paste();
    QCOMPARE(field->text(), before);
    field->insert(pasted);
    QCOMPARE(field->text(), before);
    // Without its control character the same text goes in: the paste itself works.
    QString clean = pasted;
    // Removes every character from 0x00 to 0x1f, leaving text the field must then accept.
    clean.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f]")));
    QApplication::clipboard()->setText(clean);
    field->selectAll();
    field->paste();
    QCOMPARE(field->text(), clean);

    bool configIsValid = false;
    const ConfigurationMap collected = editor.collectConfiguration(loaded, configIsValid);
    // Whatever each field holds, no collected value may carry a control character.
    for (const QString& value : collected)
        QVERIFY(!ConfigurationRules::hasControlCharacter(value));
}

void ConfigurationChangesTest::controlCharacterFromTheRouterCanBeDeleted()
{
    // The router sent an APN ending in a carriage return: the field shows it, Apply
    // says why it cannot write it, and the user takes it out with one Backspace.
    const ConfigurationMap loaded = with(staticConfiguration(), {"network.mobile.apn=internet\r"});
    ConfigurationWidget editor;
    editor.show();
    editor.loadConfiguration(loaded);
    answerAsTheWindowDoes(editor, loaded);
    auto* apn = editorChild<QLineEdit>(editor, "apn");
    auto* apply = editorChild<QPushButton>(editor, "applyButton");
    QCOMPARE(apn->text(), QString("internet\r"));

    // A new control character still does not go in, not even beside the old one.
    apn->setFocus();
    // Moving the cursor to the end and then one step left places it just before the stored
    // carriage return.
    apn->end(false);
    QTest::keyClick(apn, Qt::Key_Left);
    apn->insert(QStringLiteral("\n"));
    QCOMPARE(apn->text(), QString("internet\r"));
    // Editing the rest of the text works while the old one is there; it is not written.
    QTest::keyClicks(apn, "x");
    QCOMPARE(apn->text(), QString("internetx\r"));
    // Apply stays off while the carriage return remains, and its tooltip names control characters
    // (Steuerzeichen).
    QVERIFY(!apply->isEnabled());
    QVERIFY2(apply->toolTip().contains("Steuerzeichen"), qPrintable(apply->toolTip()));

    apn->end(false);
    // One Backspace at the end removes the carriage return, which makes the form valid and enables
    // Apply through answerAsTheWindowDoes.
    QTest::keyClick(apn, Qt::Key_Backspace);
    QCOMPARE(apn->text(), QString("internetx"));
    QVERIFY(apply->isEnabled());
    bool configIsValid = false;
    const ConfigurationMap collected = editor.collectConfiguration(loaded, configIsValid);
    QVERIFY(configIsValid);
    // Only the APN line is written, with the typed x and without the carriage return.
    QCOMPARE(ConfigurationPayload::changedPairs(loaded, collected), QString("network.mobile.apn=internetx\n"));
}

QTEST_MAIN(ConfigurationChangesTest)
#include "ConfigurationChangesTest.moc"
