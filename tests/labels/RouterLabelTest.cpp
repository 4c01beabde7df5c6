// What a label shows for a router: the WiFi code's text with its characters escaped,
// and the values taken from a router's configuration or from what a roll-out gives it.
#include <labels/LabelLayout.h>
#include <labels/RouterLabel.h>
#include <model/ConfigurationKeys.h>

#include <QtTest>

namespace Keys = ConfigurationKeys;

// Each slot ending in _data fills a table of rows, and QtTest then runs the slot of the same name
// without that ending once per row, with QFETCH reading that row's columns.
class RouterLabelTest : public QObject
{
    Q_OBJECT

private slots:
    void wifiCodeEscapesItsSpecialCharacters_data();
    void wifiCodeEscapesItsSpecialCharacters();
    void plannedValuesMustHoldWhatTheLabelShows_data();
    void plannedValuesMustHoldWhatTheLabelShows();
    void routerConfigurationFallsBackToDefaults();
    void offsetIsTwoMillimetreValuesWithinTheLimit_data();
    void offsetIsTwoMillimetreValuesWithinTheLimit();
};

void RouterLabelTest::wifiCodeEscapesItsSpecialCharacters_data()
{
    // name and key go into wifiCode, and code holds the exact bytes it must return.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("code");
    // The layout is WIFI:T:WPA;S:, then the name, then ;P:, then the key, then a closing ;; and
    // spaces and hyphens pass through as they are.
    QTest::newRow("plain") << "Halle A" << "Schluessel-Halle-A" << QByteArray("WIFI:T:WPA;S:Halle A;P:Schluessel-Halle-A;;");
    // In C++ source, "a\\b" is a, one backslash, b, and the expected S:a\\\\b is two backslashes
    // in the bytes, so a backslash is doubled; the two-backslash key becomes four.
    QTest::newRow("backslash") << "a\\b" << "\\\\" << QByteArray("WIFI:T:WPA;S:a\\\\b;P:\\\\\\\\;;");
    // A semicolon gets one backslash before it, so P:\\;;; reads as an escaped semicolon followed
    // by the closing ;;.
    QTest::newRow("semicolon") << "a;b" << ";" << QByteArray("WIFI:T:WPA;S:a\\;b;P:\\;;;");
    QTest::newRow("comma") << "a,b" << "," << QByteArray("WIFI:T:WPA;S:a\\,b;P:\\,;;");
    QTest::newRow("colon") << "a:b" << ":" << QByteArray("WIFI:T:WPA;S:a\\:b;P:\\:;;");
    QTest::newRow("double quote") << "\"ab\"" << "\"" << QByteArray("WIFI:T:WPA;S:\\\"ab\\\";P:\\\";;");
    // Each special character gets exactly one backslash, and the backslashes added for later
    // characters are not escaped again; the name backslash, semicolon, comma, colon, quote becomes
    // five escaped pairs.
    QTest::newRow("all at once, escape not doubled")
        << "\\;,:\"" << "x\\;" << QByteArray("WIFI:T:WPA;S:\\\\\\;\\,\\:\\\";P:x\\\\\\;;;");
    // The expected bytes equal the input, so none of these characters is treated as special.
    QTest::newRow("untouched: quote, apostrophe, space, percent")
        << "'a b' %1 %2" << "#&<>=" << QByteArray("WIFI:T:WPA;S:'a b' %1 %2;P:#&<>=;;");
    // Characters outside ASCII are written as their UTF-8 bytes with no escape.
    QTest::newRow("umlauts as UTF-8") << QString::fromUtf8("Büro") << QString::fromUtf8("Grüße")
                                      << QByteArray("WIFI:T:WPA;S:B\xC3\xBCro;P:Gr\xC3\xBC\xC3\x9F" "e;;");
    // In a QString this character is a surrogate pair, yet it must come out as a single 4-byte
    // UTF-8 sequence, the same bytes it was built from.
    QTest::newRow("emoji as UTF-8, beyond 16 bits") << QString::fromUtf8("\xF0\x9F\x98\x80") << "k"
                                                    << QByteArray("WIFI:T:WPA;S:\xF0\x9F\x98\x80;P:k;;");
}

void RouterLabelTest::wifiCodeEscapesItsSpecialCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QByteArray, code);
    QCOMPARE(RouterLabel::wifiCode(name, key), code);
}

void RouterLabelTest::plannedValuesMustHoldWhatTheLabelShows_data()
{
    QTest::addColumn<ConfigurationMap>("values");
    // Holds the key the refusal must name; the row expects a label exactly when this is empty.
    QTest::addColumn<QString>("unknown");   // empty: a label is made
    QTest::addColumn<bool>("wifiCode");
    // on holds every key the label draws on, with WiFi switched on because wifiDisabled is "0".
    const ConfigurationMap on{{Keys::wifiDisabled, "0"}, {Keys::wifiSsid, "Halle"},
                              {Keys::wifiKey, "Schluessel"}, {Keys::lanAddress, "192.168.1.1"}};
    // Copies on and drops one key, so each refusal row lacks exactly the key it names.
    const auto without = [&](const char* key) {
        ConfigurationMap values = on;
        values.remove(key);
        return values;
    };
    // With WiFi switched off, the name and key are removed, and the LAN address stays.
    ConfigurationMap off = on;
    off.insert(Keys::wifiDisabled, "1");
    off.remove(Keys::wifiKey);
    off.remove(Keys::wifiSsid);
    QTest::newRow("WiFi on with name and key") << on << "" << true;
    QTest::newRow("WiFi off needs neither name nor key") << off << "" << false;
    // A profile saved without its secrets: the router keeps a key nobody here knows.
    QTest::newRow("WiFi on, key left to the router") << without(Keys::wifiKey) << Keys::wifiKey << false;
    QTest::newRow("WiFi on, name left to the router") << without(Keys::wifiSsid) << Keys::wifiSsid << false;
    QTest::newRow("WiFi switch left to the router") << without(Keys::wifiDisabled) << Keys::wifiDisabled << false;
    QTest::newRow("LAN address left to the router") << without(Keys::lanAddress) << Keys::lanAddress << false;
}

void RouterLabelTest::plannedValuesMustHoldWhatTheLabelShows()
{
    QFETCH(ConfigurationMap, values);
    QFETCH(QString, unknown);
    QFETCH(bool, wifiCode);
    LabelRefusal refusal;
    const auto label = RouterLabel::fromPlannedValues("RO1", values, refusal);
    // A label is returned exactly when no key is unknown, and refusal is read only when none is
    // returned.
    QCOMPARE(bool(label), unknown.isEmpty());
    if (!label) {
        QCOMPARE(refusal.problem, LabelRefusal::Problem::UnknownValue);
        QCOMPARE(refusal.subject, unknown);
        // The text starts with the router name and a colon, then names the missing key.
        QVERIFY(refusal.text().startsWith("RO1: "));
        QVERIFY(refusal.text().contains(unknown));
        return;
    }
    QCOMPARE(label->hasWifiCode(), wifiCode);
    QCOMPARE(label->lanAddress, QString("192.168.1.1"));
}

void RouterLabelTest::routerConfigurationFallsBackToDefaults()
{
    // A router that stores no WiFi switch has WiFi off, and one with WiFi on but an
    // empty key gets no code either.
    QVERIFY(!RouterLabel::fromRouter("RO1", {}).hasWifiCode());
    // fromRouter always returns a label and never refuses; with WiFi on and no key stored, wifiOn
    // holds but no code is made.
    const RouterLabel noKey = RouterLabel::fromRouter("RO1", {{Keys::wifiDisabled, "0"}, {Keys::wifiSsid, "Halle"}});
    QVERIFY(noKey.wifiOn);
    QVERIFY(!noKey.hasWifiCode());
    // Here the SSID is missing but the key is present, and that still gives a code.
    QVERIFY(RouterLabel::fromRouter("RO1", {{Keys::wifiDisabled, "0"}, {Keys::wifiKey, "Schluessel"}}).hasWifiCode());
}

void RouterLabelTest::offsetIsTwoMillimetreValuesWithinTheLimit_data()
{
    // text is passed to parseOffset, taken tells whether it must be accepted, and offset is the
    // point expected when it is.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("fractions and signs") << "1.5,-2" << true << QPointF(1.5, -2);
    // Both limits, -10 and 10, are accepted, and so is a leading plus sign.
    QTest::newRow("the limits") << "-10,+10" << true << QPointF(-10, 10);
    // Whitespace around each value is ignored.
    QTest::newRow("spaces around") << " 0.25 , 3 " << true << QPointF(0.25, 3);
    // Just past the limit: 10.01 is refused.
    QTest::newRow("beyond the limit") << "10.01,0" << false << QPointF();
    QTest::newRow("far beyond") << "0,-250" << false << QPointF();
    QTest::newRow("one value") << "2" << false << QPointF();
    QTest::newRow("three values") << "1,2,3" << false << QPointF();
    // The comma separates the two values, so a decimal comma splits the text into three fields and
    // it is refused.
    QTest::newRow("decimal comma") << "1,5,2" << false << QPointF();
    QTest::newRow("semicolon") << "1;2" << false << QPointF();
    // Text that a lenient number parser would take as NaN, infinity or an exponent number is
    // refused.
    QTest::newRow("not a number") << "nan,0" << false << QPointF();
    QTest::newRow("infinite") << "inf,0" << false << QPointF();
    QTest::newRow("exponent") << "1e1,0" << false << QPointF();
    QTest::newRow("empty value") << ",1" << false << QPointF();
}

void RouterLabelTest::offsetIsTwoMillimetreValuesWithinTheLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(QPointF, offset);
    const auto parsed = LabelLayout::parseOffset(text);
    // The result is accepted exactly when the row says so, and its point is compared only then.
    QCOMPARE(bool(parsed), taken);
    if (parsed)
        QCOMPARE(*parsed, offset);
}

QTEST_GUILESS_MAIN(RouterLabelTest)
#include "RouterLabelTest.moc"
