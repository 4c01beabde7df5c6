/*
 * Checks how StatusTexts turns a router's status map, keyed by StatusKeys, into the German texts
 * shown for it. Covered are the signal strength and the number behind it, the mobile modem state,
 * each port's link, the remote access link, port 1's lease with its DNS servers split apart, and
 * the full list of labelled lines in page order. Most cases are table-driven: a _data slot lists
 * status values and the expected text, and its partner builds a ConfigurationMap from them and
 * compares.
 */
#include "model/StatusTexts.h"

#include <QtTest>

class StatusTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void signalStrength_data();
    void signalStrength();
    void mobileStatusNamesEveryModemState_data();
    void mobileStatusNamesEveryModemState();
    void linkCountsOnlyTheExactTrue_data();
    void linkCountsOnlyTheExactTrue();
    void remoteAccessStatus_data();
    void remoteAccessStatus();
    void leaseSplitsDnsAtEverySingleSpace_data();
    void leaseSplitsDnsAtEverySingleSpace();
    void linesCoverTheWholeStatusInPageOrder();
};

// A value of -200 or below means no reading: the text is a dash and there is no number. -199 is
// the lowest value still shown and reported.
void StatusTextsTest::signalStrength_data()
{
    QTest::addColumn<QString>("rssi");
    QTest::addColumn<QString>("text");
    // The reading charted and logged; null where there is none.
    QTest::addColumn<QVariant>("reading");
    QTest::newRow("typical reading") << "-71" << "-71 dBm" << QVariant(-71);
    QTest::newRow("just above no reading") << "-199" << "-199 dBm" << QVariant(-199);
    QTest::newRow("no reading") << "-200" << "-" << QVariant();
    QTest::newRow("below no reading") << "-250" << "-" << QVariant();
    // Unparsable text counts as 0, which is a reading, so the text is shown as received;
    // a chart must not plot it as 0 dBm.
    QTest::newRow("empty") << "" << " dBm" << QVariant();
    QTest::newRow("not a number") << "n/a" << "n/a dBm" << QVariant();
}

void StatusTextsTest::signalStrength()
{
    QFETCH(QString, rssi);
    QFETCH(QString, text);
    QFETCH(QVariant, reading);
    // Only the RSSI key is set; both the text and the optional reading come from it.
    const ConfigurationMap status{{StatusKeys::mobileRssi, rssi}};
    QCOMPARE(StatusTexts::signalStrength(status), text);
    const std::optional<int> value = StatusTexts::signalReading(status);
    // A null QVariant in the table stands for no reading, so the optional must be empty exactly
    // then, and the values are compared only when one exists.
    QCOMPARE(value.has_value(), reading.isValid());
    if (value)
        QCOMPARE(*value, reading.toInt());
}

// State 1 and the codes -1 to -8 each have their own text whatever link and enabled say, so -1
// shows even with both set. State 0 falls back to link and enabled, and so does a missing or
// unreadable state: link "true" means connected whatever enabled says, enabled alone means
// connecting, and neither means standby. Any other code, such as 2 or -9, gives the unknown-error
// text.
void StatusTextsTest::mobileStatusNamesEveryModemState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << "1" << "" << "" << "Modem initialisieren.";
    QTest::newRow("0 linked") << "0" << "true" << "" << "Verbunden";
    QTest::newRow("0 linked and enabled") << "0" << "true" << "true" << "Verbunden";
    QTest::newRow("0 enabled") << "0" << "false" << "true" << "Verbindet...";
    QTest::newRow("0 neither") << "0" << "false" << "false" << "Bereitschaftmodus";
    QTest::newRow("missing state, linked") << "" << "true" << "" << "Verbunden";
    QTest::newRow("garbled state, enabled") << "x" << "" << "true" << "Verbindet...";
    QTest::newRow("-1") << "-1" << "true" << "true" << "Interner Modem-Fehler.";
    QTest::newRow("-2") << "-2" << "" << "" << "PIN fehlt.";
    QTest::newRow("-3") << "-3" << "" << ""
                        << "SIM-Karte gesperrt - SIM muss manuell entsperrt werden.";
    QTest::newRow("-4") << "-4" << "" << "" << "SIM Karte nicht eingelegt.";
    QTest::newRow("-5") << "-5" << "" << "" << "SMS Funktion nicht bereit.";
    QTest::newRow("-6") << "-6" << "" << "" << "Kein Netzempfang.";
    QTest::newRow("-7") << "-7" << "" << "" << "Kein Provider.";
    QTest::newRow("-8") << "-8" << "" << "" << "PIN ist inkorrekt.";
    QTest::newRow("2") << "2" << "true" << "true" << "Unbekannter Modem-Fehler.";
    QTest::newRow("-9") << "-9" << "" << "" << "Unbekannter Modem-Fehler.";
}

void StatusTextsTest::mobileStatusNamesEveryModemState()
{
    QFETCH(QString, state);
    QFETCH(QString, link);
    QFETCH(QString, enabled);
    QFETCH(QString, text);
    // All three keys are always present, empty where the row leaves them so.
    const ConfigurationMap status{{StatusKeys::mobileModemState, state},
                                  {StatusKeys::mobileLink, link},
                                  {StatusKeys::mobileEnabled, enabled}};
    QCOMPARE(StatusTexts::mobileStatus(status), text);
}

// Only the exact lowercase "true" counts as linked; "True", "1", "false" and empty all read as not
// connected.
void StatusTextsTest::linkCountsOnlyTheExactTrue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("true") << "true" << "Verbunden";
    QTest::newRow("capital T") << "True" << "Nicht Verbunden";
    QTest::newRow("digit 1") << "1" << "Nicht Verbunden";
    QTest::newRow("false") << "false" << "Nicht Verbunden";
    QTest::newRow("empty") << "" << "Nicht Verbunden";
}

void StatusTextsTest::linkCountsOnlyTheExactTrue()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    // Both ports follow the same rule, each with its own key.
    QCOMPARE(StatusTexts::port1Status({{StatusKeys::port1Link, value}}), text);
    QCOMPARE(StatusTexts::port2Status({{StatusKeys::port2Link, value}}), text);
    // Each port reads its own key only.
    QCOMPARE(StatusTexts::port1Status({{StatusKeys::port2Link, "true"}}), "Nicht Verbunden");
    QCOMPARE(StatusTexts::port2Status({{StatusKeys::port1Link, "true"}}), "Nicht Verbunden");
}

// The precedence is the same as for modem state 0: link beats enabled, and enabled alone means
// connecting. Anything but the exact "true" counts as unset, so "TRUE" with "True" gives "Aus".
void StatusTextsTest::remoteAccessStatus_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("linked") << "true" << "false" << "Verbunden";
    QTest::newRow("linked and enabled") << "true" << "true" << "Verbunden";
    QTest::newRow("enabled") << "false" << "true" << "Verbindet...";
    QTest::newRow("neither") << "false" << "false" << "Aus";
    QTest::newRow("capital T") << "TRUE" << "True" << "Aus";
}

void StatusTextsTest::remoteAccessStatus()
{
    QFETCH(QString, link);
    QFETCH(QString, enabled);
    QFETCH(QString, text);
    const ConfigurationMap status{{StatusKeys::tunnelLink, link},
                                  {StatusKeys::tunnelEnabled, enabled}};
    QCOMPARE(StatusTexts::remoteAccessStatus(status), text);
}

void StatusTextsTest::leaseSplitsDnsAtEverySingleSpace_data()
{
    QTest::addColumn<QString>("dns");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("secondary");
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("one") << "8.8.8.8" << "8.8.8.8" << "";
    QTest::newRow("two") << "8.8.8.8 1.1.1.1" << "8.8.8.8" << "1.1.1.1";
    QTest::newRow("three") << "8.8.8.8 1.1.1.1 9.9.9.9" << "8.8.8.8" << "1.1.1.1";
    QTest::newRow("doubled space") << "8.8.8.8  1.1.1.1" << "8.8.8.8" << "";
    QTest::newRow("leading space") << " 1.1.1.1" << "" << "1.1.1.1";
}

void StatusTextsTest::leaseSplitsDnsAtEverySingleSpace()
{
    QFETCH(QString, dns);
    QFETCH(QString, primary);
    QFETCH(QString, secondary);
    // Address, netmask and gateway stay fixed, so each row checks that they pass through unchanged
    // while only the DNS varies.
    const ConfigurationMap status{{StatusKeys::port1Address, "10.0.0.5"},
                                  {StatusKeys::port1Netmask, "255.255.255.0"},
                                  {StatusKeys::port1Gateway, "10.0.0.1"},
                                  {StatusKeys::port1Dns, dns}};
    const StatusTexts::Lease lease = StatusTexts::port1Lease(status);
    QCOMPARE(lease.address, "10.0.0.5");
    QCOMPARE(lease.netmask, "255.255.255.0");
    QCOMPARE(lease.gateway, "10.0.0.1");
    QCOMPARE(lease.primaryDns, primary);
    QCOMPARE(lease.secondaryDns, secondary);
}

// Only port 1 has address lines, and its DNS line shows the raw text with both servers. Keys left
// out still give lines: with no mobile link the state -6 shows its own text, and the tunnel with
// only enabled set reads as connecting.
void StatusTextsTest::linesCoverTheWholeStatusInPageOrder()
{
    const ConfigurationMap status{{StatusKeys::mobileRssi, "-80"},
                                  {StatusKeys::mobileModemState, "-6"},
                                  {StatusKeys::port1Link, "true"},
                                  {StatusKeys::port1Address, "10.0.0.5"},
                                  {StatusKeys::port1Netmask, "255.0.0.0"},
                                  {StatusKeys::port1Gateway, "10.0.0.1"},
                                  {StatusKeys::port1Dns, "10.0.0.2 10.0.0.3"},
                                  {StatusKeys::port2Link, "false"},
                                  {StatusKeys::tunnelEnabled, "true"}};
    QStringList printed;
    for (const StatusTexts::Line& line : StatusTexts::lines(status))
        printed << line.label + QLatin1String(": ") + line.text;
    const QStringList expected{
        "Mobile Status: Kein Netzempfang.",
        "Signalstärke: -80 dBm",
        "Port 1 Status: Verbunden",
        "Port 1 IP Adresse: 10.0.0.5",
        "Port 1 Netzwerkmaske: 255.0.0.0",
        "Port 1 Gateway: 10.0.0.1",
        "Port 1 DNS Server: 10.0.0.2 10.0.0.3",
        "Port 2 Status: Nicht Verbunden",
        "ZEPA Status: Verbindet...",
    };
    QCOMPARE(printed, expected);
}

QTEST_GUILESS_MAIN(StatusTextsTest)
#include "StatusTextsTest.moc"
