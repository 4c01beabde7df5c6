/*
 * Pins down how FirmwareVersion splits revision text into three numbers, a pre-release after a
 * dash and a build after the next point, and when the result counts as valid. It also pins down
 * how operator< orders versions. Parsing is checked field by field from a table, for std::string
 * and literal input alike, and for text cut short by a zero byte. Ordering is checked in both
 * directions for each pair, and no version may be less than itself.
 */
#include "model/FirmwareVersion.h"

#include <QtTest>

#include <string>

class FirmwareVersionTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesRevisionText_data();
    void parsesRevisionText();
    void standardStringAndLiteralParseAlike();
    void zeroByteEndsBuildText();
    void ordersVersions_data();
    void ordersVersions();
    void noVersionIsLessThanItself_data();
    void noVersionIsLessThanItself();
};

void FirmwareVersionTest::parsesRevisionText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("patch");
    QTest::addColumn<QByteArray>("preRelease");
    QTest::addColumn<QByteArray>("build");
    // In the expected columns, -1 stands for a number that was not read and an empty array for a
    // missing part.
    QTest::addColumn<bool>("valid");

    QTest::newRow("release") << QByteArray("2.0.0") << 2 << 0 << 0 << QByteArray() << QByteArray() << true;
    QTest::newRow("pre-release") << QByteArray("2.0.0-beta2") << 2 << 0 << 0 << QByteArray("beta2") << QByteArray() << true;
    QTest::newRow("pre-release and build") << QByteArray("2.0.0-beta1.42") << 2 << 0 << 0 << QByteArray("beta1") << QByteArray("42") << true;
    QTest::newRow("build keeps its points") << QByteArray("1.4.7-rc1.b.3") << 1 << 4 << 7 << QByteArray("rc1") << QByteArray("b.3") << true;
    QTest::newRow("multi-digit numbers") << QByteArray("10.200.3000") << 10 << 200 << 3000 << QByteArray() << QByteArray() << true;
    // Reading stops at the first number that fails, leaving the later numbers at -1. A version is
    // valid only with all three numbers present and none of them negative.
    QTest::newRow("two numbers") << QByteArray("2.0") << 2 << 0 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("trailing point") << QByteArray("2.0.") << 2 << 0 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("one number") << QByteArray("7") << 7 << -1 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << -1 << -1 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("no digits") << QByteArray("abc") << -1 << -1 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("letter first") << QByteArray("x2.0.0") << -1 << -1 << -1 << QByteArray() << QByteArray() << false;
    // Numbers after the third are ignored and do not spoil validity.
    QTest::newRow("fourth number ignored") << QByteArray("1.2.3.4") << 1 << 2 << 3 << QByteArray() << QByteArray() << true;
    QTest::newRow("empty second token") << QByteArray("2..0") << 2 << -1 << -1 << QByteArray() << QByteArray() << false;
    // An empty pre-release or build after its separator leaves that part empty, and the version is
    // still valid.
    QTest::newRow("dash without pre-release") << QByteArray("2.0.0-") << 2 << 0 << 0 << QByteArray() << QByteArray() << true;
    QTest::newRow("point without build") << QByteArray("2.0.0-rc1.") << 2 << 0 << 0 << QByteArray("rc1") << QByteArray() << true;
    QTest::newRow("empty pre-release before build") << QByteArray("2.0.0-.5") << 2 << 0 << 0 << QByteArray() << QByteArray("5") << true;
    // Each number ends at its first non-digit, and the rest up to the next point is dropped:
    // "2a.0b.0c-x" gives 2, 0, 0 and pre-release x.
    QTest::newRow("digits then letters") << QByteArray("2a.0b.0c-x") << 2 << 0 << 0 << QByteArray("x") << QByteArray() << true;
    // Leading whitespace and a plus sign before a number are accepted. Whitespace alone between
    // two points, as in the "whitespace inside" row, is not a number.
    QTest::newRow("leading whitespace and plus") << QByteArray(" 2.\t+1.\n3") << 2 << 1 << 3 << QByteArray() << QByteArray() << true;
    // A negative number is stored as read, yet it makes the version invalid.
    QTest::newRow("negative number is read") << QByteArray("-1.2.3") << -1 << 2 << 3 << QByteArray() << QByteArray() << false;
    QTest::newRow("sign without digits") << QByteArray("2.-.3") << 2 << -1 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("whitespace inside") << QByteArray("2. .3") << 2 << -1 << -1 << QByteArray() << QByteArray() << false;
    // Numbers must fit a 32-bit int. Both limits are stored, one past either limit fails that
    // number, and a value too large even for 64 bits fails the very first number.
    QTest::newRow("int32 maximum") << QByteArray("2147483647.0.0") << 2147483647 << 0 << 0 << QByteArray() << QByteArray() << true;
    QTest::newRow("int32 minimum") << QByteArray("1.-2147483648.0") << 1 << (-2147483647 - 1) << 0 << QByteArray() << QByteArray() << false;
    QTest::newRow("above int32") << QByteArray("1.2147483648.0") << 1 << -1 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("below int32") << QByteArray("1.2.-2147483649") << 1 << 2 << -1 << QByteArray() << QByteArray() << false;
    QTest::newRow("far above int64") << QByteArray("99999999999999999999999.0.0") << -1 << -1 << -1 << QByteArray() << QByteArray() << false;
}

void FirmwareVersionTest::parsesRevisionText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, patch);
    QFETCH(QByteArray, preRelease);
    QFETCH(QByteArray, build);
    QFETCH(bool, valid);

    const FirmwareVersion version(text);
    QCOMPARE(version.major, major);
    QCOMPARE(version.minor, minor);
    QCOMPARE(version.patch, patch);
    QCOMPARE(version.preRelease, preRelease);
    QCOMPARE(version.build, build);
    QCOMPARE(version.isValid(), valid);
}

void FirmwareVersionTest::standardStringAndLiteralParseAlike()
{
    // The std::string and the string literal constructors must produce the same fields.
    const FirmwareVersion fromString(std::string("3.1.4-beta7.99"));
    const FirmwareVersion fromLiteral("3.1.4-beta7.99");
    for (const FirmwareVersion& version : {fromString, fromLiteral}) {
        QCOMPARE(version.major, 3);
        QCOMPARE(version.minor, 1);
        QCOMPARE(version.patch, 4);
        QCOMPARE(version.preRelease, QByteArray("beta7"));
        QCOMPARE(version.build, QByteArray("99"));
    }
}

void FirmwareVersionTest::zeroByteEndsBuildText()
{
    // Seventeen bytes: twelve of version text, a zero byte and four bytes of junk. The zero byte
    // ends the build.
    const QByteArray text("2.0.0-rc1.42\0junk", 17);
    const FirmwareVersion version(text);
    QCOMPARE(version.preRelease, QByteArray("rc1"));
    QCOMPARE(version.build, QByteArray("42"));
}

void FirmwareVersionTest::ordersVersions_data()
{
    QTest::addColumn<QByteArray>("lower");
    QTest::addColumn<QByteArray>("higher");

    QTest::newRow("pre-releases by text") << QByteArray("2.0.0-beta1") << QByteArray("2.0.0-beta2");
    // With equal numbers, a pre-release sorts before the release itself.
    QTest::newRow("pre-release before release") << QByteArray("2.0.0-beta2") << QByteArray("2.0.0");
    QTest::newRow("numbers before pre-release") << QByteArray("1.9.9") << QByteArray("2.0.0-alpha");
    // Pre-releases and builds compare byte by byte: "beta10" sorts before "beta2" because '1' is
    // below '2', and build "10" sorts before "9" the same way.
    QTest::newRow("byte order, not numeric") << QByteArray("2.0.0-beta10") << QByteArray("2.0.0-beta2");
    QTest::newRow("beta before rc") << QByteArray("2.0.0-beta2") << QByteArray("2.0.0-rc1");
    QTest::newRow("prefix first") << QByteArray("2.0.0-rc") << QByteArray("2.0.0-rc1");
    QTest::newRow("major decides") << QByteArray("1.99.99") << QByteArray("2.0.0");
    QTest::newRow("minor decides") << QByteArray("2.0.99") << QByteArray("2.1.0");
    QTest::newRow("patch decides") << QByteArray("2.1.1") << QByteArray("2.1.10");
    // Any valid version sorts before any invalid one, even 99.0.0 before "1.0". Invalid ones then
    // compare by their stored numbers, so "abc" with -1 comes before "1.0".
    QTest::newRow("valid before invalid") << QByteArray("99.0.0") << QByteArray("1.0");
    QTest::newRow("valid before garbage") << QByteArray("0.0.0") << QByteArray("abc");
    QTest::newRow("invalid ones by stored numbers") << QByteArray("abc") << QByteArray("1.0");
    // "-.1" has an empty pre-release, like the plain release, so the build decides and no build
    // comes first.
    QTest::newRow("no build before build") << QByteArray("2.0.0") << QByteArray("2.0.0-.1");
    QTest::newRow("pre-release without build first") << QByteArray("2.0.0-rc1") << QByteArray("2.0.0-rc1.1");
    QTest::newRow("builds by text") << QByteArray("2.0.0-rc1.10") << QByteArray("2.0.0-rc1.9");
}

void FirmwareVersionTest::ordersVersions()
{
    QFETCH(QByteArray, lower);
    QFETCH(QByteArray, higher);

    // Checking both directions catches an operator that answers true both ways.
    QVERIFY(FirmwareVersion(lower) < FirmwareVersion(higher));
    QVERIFY(!(FirmwareVersion(higher) < FirmwareVersion(lower)));
}

void FirmwareVersionTest::noVersionIsLessThanItself_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("release") << QByteArray("2.0.0");
    QTest::newRow("pre-release and build") << QByteArray("2.0.0-beta1.42");
    QTest::newRow("invalid") << QByteArray("2.0");
    QTest::newRow("garbage") << QByteArray("abc");
}

void FirmwareVersionTest::noVersionIsLessThanItself()
{
    QFETCH(QByteArray, text);
    const FirmwareVersion version(text);
    const FirmwareVersion equal(text);
    // A strict ordering needs this irreflexivity, also between two versions parsed separately from
    // the same text, invalid ones included.
    QVERIFY(!(version < version));
    QVERIFY(!(version < equal));
    QVERIFY(!(equal < version));
}

QTEST_APPLESS_MAIN(FirmwareVersionTest)
#include "FirmwareVersionTest.moc"
