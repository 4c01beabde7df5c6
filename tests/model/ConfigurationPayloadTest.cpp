/*
 * Data-driven Qt tests for ConfigurationPayload, the line-based "key=value" text read from and
 * written back to the router. parse turns a payload into a map, optionally keeping only keys a
 * filter accepts. sortedPairs must yield the same pairs one by one, in the map's key order.
 * changedPairs writes back only the edited pairs that differ, and notHeld lists written keys that
 * a read-back lost or holds with another value. Each test slot fetches the columns its _data slot
 * adds, and sortedPairs reuses the parse rows so both readers answer to one table.
 */
#include "model/ConfigurationPayload.h"

#include <QtTest>

class ConfigurationPayloadTest : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseKeepsOnlyTheKeysAFilterAccepts();
    void sortedPairsReadEveryPairAsParseDoes_data();
    void sortedPairsReadEveryPairAsParseDoes();
    void changedPairs_data();
    void changedPairs();
    void notHeld_data();
    void notHeld();
};

void ConfigurationPayloadTest::parse_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<ConfigurationMap>("expected");
    // Traced: "a=1" gives a pair, "b=" an empty value, "=c" an empty key, and "d=e=f" splits at
    // the first "=". The blank line and "g", which has no "=", give nothing.
    QTest::newRow("pairs, empty value, empty key, junk lines")
        << "a=1\nb=\n=c\nd=e=f\n\ng" << ConfigurationMap{{"a", "1"}, {"b", ""}, {"", "c"}, {"d", "e=f"}};
    QTest::newRow("later line wins") << "k=1\nk=2\n" << ConfigurationMap{{"k", "2"}};
    // Only the line feed ends a line, so CRLF input leaves a trailing "\r" in each value.
    QTest::newRow("carriage returns stay in the value") << "a=1\r\nb=2\r\n"
                                                        << ConfigurationMap{{"a", "1\r"}, {"b", "2\r"}};
    QTest::newRow("empty payload") << "" << ConfigurationMap{};
    QTest::newRow("secret holding equals signs")
        << "wireless.wifi.key=ab==cd=\n" << ConfigurationMap{{"wireless.wifi.key", "ab==cd="}};
    QTest::newRow("umlauts") << QString::fromUtf8("n=Grüße\n") << ConfigurationMap{{"n", QString::fromUtf8("Grüße")}};
}

void ConfigurationPayloadTest::parse()
{
    QFETCH(QString, payload);
    QFETCH(ConfigurationMap, expected);
    QCOMPARE(ConfigurationPayload::parse(payload), expected);
}

// Filter handed to parse: accepts any key whose first character is a lowercase k.
bool startsWithK(QStringView key)
{
    return key.startsWith(QLatin1Char('k'));
}

void ConfigurationPayloadTest::parseKeepsOnlyTheKeysAFilterAccepts()
{
    // x is dropped, k2 keeps "c=d" past its first "=", and the second k1 line still overrides the
    // first after filtering, giving e.
    QCOMPARE(ConfigurationPayload::parse(u"k1=a\nx=b\nk2=c=d\nk1=e\n", startsWithK),
             (ConfigurationMap{{"k1", "e"}, {"k2", "c=d"}}));
}

void ConfigurationPayloadTest::sortedPairsReadEveryPairAsParseDoes_data()
{
    // The same rows drive both readers, so sortedPairs cannot drift from parse on any case listed
    // there.
    parse_data();
}

void ConfigurationPayloadTest::sortedPairsReadEveryPairAsParseDoes()
{
    QFETCH(QString, payload);
    QFETCH(ConfigurationMap, expected);
    ConfigurationMap read;
    QStringList order;
    // Repeated keys must come out merged: on "later line wins", insert would leave k=2 in read
    // either way, but order would hold k twice and fail the second compare.
    for (const ConfigurationPayload::Pair& pair : ConfigurationPayload::sortedPairs(payload)) {
        read.insert(pair.key.toString(), pair.value.toString());
        order.append(pair.key.toString());
    }
    QCOMPARE(read, expected);
    // In the map's own order, each key once.
    QCOMPARE(order, expected.keys());
}

void ConfigurationPayloadTest::changedPairs_data()
{
    QTest::addColumn<ConfigurationMap>("current");
    QTest::addColumn<ConfigurationMap>("edited");
    QTest::addColumn<QString>("payload");
    // a is unchanged and not sent, b goes out with its new value, and c's empty value counts as
    // equal to the missing key in current, so nothing is written for it.
    QTest::newRow("only the changed pair; empty equals missing")
        << ConfigurationMap{{"a", "1"}, {"b", "2"}} << ConfigurationMap{{"a", "1"}, {"b", "3"}, {"c", ""}}
        << "b=3\n";
    QTest::newRow("ascending key order") << ConfigurationMap{{"a", "1"}, {"b", "1"}}
                                         << ConfigurationMap{{"b", "2"}, {"a", "9"}} << "a=9\nb=2\n";
    // Keys order by character code, and 'B' sorts before 'b'.
    QTest::newRow("capitals sort first") << ConfigurationMap{} << ConfigurationMap{{"b", "1"}, {"B", "1"}}
                                         << "B=1\nb=1\n";
    QTest::newRow("no difference") << ConfigurationMap{{"a", "1"}} << ConfigurationMap{{"a", "1"}} << "";
    // Dropping a key from the edited map is not written as a removal; only keys present in edited
    // can appear.
    QTest::newRow("keys only the device has are never sent")
        << ConfigurationMap{{"x", "1"}} << ConfigurationMap{} << "";
    // Values are not escaped or quoted, so an "=" or space in a value goes through as it is.
    QTest::newRow("values go as they are") << ConfigurationMap{} << ConfigurationMap{{"k", "a=b c"}}
                                           << "k=a=b c\n";
}

void ConfigurationPayloadTest::changedPairs()
{
    QFETCH(ConfigurationMap, current);
    QFETCH(ConfigurationMap, edited);
    QFETCH(QString, payload);
    QCOMPARE(ConfigurationPayload::changedPairs(current, edited), payload);
}

void ConfigurationPayloadTest::notHeld_data()
{
    QTest::addColumn<ConfigurationMap>("written");
    QTest::addColumn<ConfigurationMap>("readBack");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("all taken, other keys beside")
        << ConfigurationMap{{"a", "1"}, {"b", ""}} << ConfigurationMap{{"a", "1"}, {"b", ""}, {"c", "3"}} << QStringList{};
    // a reads back as "x", and c reads back "3 " with a trailing space, which is not trimmed; the
    // list comes out in key order, and b, read back equal, is left out.
    QTest::newRow("another value, in key order")
        << ConfigurationMap{{"b", "2"}, {"a", "1"}, {"c", "3"}} << ConfigurationMap{{"a", "x"}, {"b", "2"}, {"c", "3 "}}
        << QStringList{"a", "c"};
    // A key the router dropped is not taken, even when an empty value was written.
    QTest::newRow("key missing") << ConfigurationMap{{"a", ""}} << ConfigurationMap{} << QStringList{"a"};
    // With nothing written there is nothing to check, whatever the read-back holds.
    QTest::newRow("nothing written") << ConfigurationMap{} << ConfigurationMap{{"a", "1"}} << QStringList{};
}

void ConfigurationPayloadTest::notHeld()
{
    QFETCH(ConfigurationMap, written);
    QFETCH(ConfigurationMap, readBack);
    QFETCH(QStringList, expected);
    QCOMPARE(ConfigurationPayload::notHeld(written, readBack), expected);
}

QTEST_GUILESS_MAIN(ConfigurationPayloadTest)
#include "ConfigurationPayloadTest.moc"
