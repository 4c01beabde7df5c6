// The configuration file: what a saved file holds, that it reads back the same, and
// that every file it cannot trust is refused whole with the reason.
#include "model/ConfigurationFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Registered with Qt's meta-type system so that QTest columns and QFETCH can carry Problem values.
Q_DECLARE_METATYPE(ConfigurationFile::Problem)

namespace {

// A router as it reports itself: every key, the derived and detected ones included.
ConfigurationMap routerConfiguration()
{
    // Holds user settings together with secrets, a detected IMSI, switch port lists derived from
    // the WAN switch, and a netmask that is shown only.
    return {
        {"network.mobile.disabled", "0"},
        {"kesp.status_checks.minimize_mobile_traffic", "1"},
        {"network.mobile.pincode", "4711"},
        {"kesp.apn_detection.disabled", "0"},
        {"kesp.apn_detection.actual_imsi", "262011234567890"},
        {"network.mobile.apn", "internet.example"},
        {"network.mobile.username", "user"},
        {"network.mobile.password", "apn-secret"},
        {"network.wan.disabled", "0"},
        {"network.@switch_vlan[0].ports", "1 6t"},
        {"network.@switch_vlan[1].ports", "0 6t"},
        {"network.wan.proto", "static"},
        {"network.wan.ipaddr", "192.168.10.2"},
        {"network.wan.netmask", "255.255.255.0"},
        {"network.wan.gateway", "192.168.10.1"},
        {"network.wan.dns", "192.168.10.1 9.9.9.9"},
        {"network.lan.ipaddr", "192.168.1.1"},
        {"network.lan.netmask", "255.255.255.0"},
        {"dhcp.lan.ignore", "0"},
        {"dhcp.lan.start", "100"},
        {"dhcp.lan.limit", "50"},
        {"wireless.radio0.disabled", "0"},
        {"wireless.radio0_ap.ssid", "Werkstatt"},
        {"wireless.radio0_ap.key", "geheim=123"},
        {"wireless.radio0.channel", "6"},
        {"kesp.zepa.disabled", "1"},
        {"firewall.@forwarding[0].dest", "wan"},
        {"kesp.control_messages.disabled", "0"},
    };
}

// These keys are written only when saving with secrets.
const QStringList secrets{"network.mobile.pincode", "network.mobile.password", "wireless.radio0_ap.key"};
// Derived, detected, or shown only: never in a file.
const QStringList notInFile{"kesp.apn_detection.actual_imsi", "network.@switch_vlan[0].ports",
                            "network.@switch_vlan[1].ports", "network.lan.netmask"};

// Model, serial number, firmware and saving time are fixed so the JSON fields can be compared
// exactly; the firmware can be changed to test keys that depend on it.
ConfigurationFile::Contents saved(bool withSecrets, const QString& firmware = "2.0.0")
{
    return ConfigurationFile::fromRouter(routerConfiguration(), "KESP-Rovured-M", "KR0000001", firmware,
                                         withSecrets, QDateTime(QDate(2026, 12, 16), QTime(5, 40, 12), Qt::UTC));
}

// A valid file's JSON with one change made to it.
QByteArray fileWith(const std::function<void(QJsonObject&)>& change)
{
    // Starts from a valid file saved without secrets, so each refusal row differs from an accepted
    // file in the one change it makes.
    QJsonObject object = QJsonDocument::fromJson(ConfigurationFile::toJson(saved(false))).object();
    change(object);
    // A QJsonObject holds each key only once, so the rows with a repeated key are written out as
    // text by hand.
    return QJsonDocument(object).toJson();
}

std::function<void(QJsonObject&)> withPair(const QString& key, const QJsonValue& value)
{
    // value() returns a copy, so the configuration object is taken out, changed and inserted back.
    return [key, value](QJsonObject& object) {
        QJsonObject configuration = object.value("configuration").toObject();
        configuration.insert(key, value);
        object.insert("configuration", configuration);
    };
}

} // namespace

class ConfigurationFileTest : public QObject
{
    Q_OBJECT

private slots:
    void savedFileHoldsWhatAUserSets_data();
    void savedFileHoldsWhatAUserSets();
    void keyTheFirmwareLacksIsLeftOut();
    void refusesWhatItCannotTrust_data();
    void refusesWhatItCannotTrust();
    void fileWithSecretsIsReadableByItsOwnerOnly();
    void missingFileIsRefused();
};

void ConfigurationFileTest::savedFileHoldsWhatAUserSets_data()
{
    QTest::addColumn<bool>("withSecrets");
    QTest::newRow("without secrets") << false;
    QTest::newRow("with secrets") << true;
}

void ConfigurationFileTest::savedFileHoldsWhatAUserSets()
{
    QFETCH(bool, withSecrets);
    const ConfigurationFile::Contents contents = saved(withSecrets);
    const ConfigurationMap router = routerConfiguration();
    for (auto it = router.cbegin(); it != router.cend(); ++it) {
        // A key must be in the file unless it is in notInFile, and a secret only when saving with
        // secrets. Example: network.lan.netmask never appears, and network.mobile.pincode appears
        // only with secrets.
        const bool expected = !notInFile.contains(it.key()) && (withSecrets || !secrets.contains(it.key()));
        QVERIFY2(contents.configuration.contains(it.key()) == expected, qPrintable(it.key()));
        if (expected)
            QCOMPARE(contents.configuration.value(it.key()), it.value());
    }
    // holdsSecrets must report whether the secret keys were kept.
    QCOMPARE(ConfigurationFile::holdsSecrets(contents), withSecrets);

    const QByteArray json = ConfigurationFile::toJson(contents);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QCOMPARE(object.value("format").toString(), QString("kesp-rovured-configuration"));
    QCOMPARE(object.value("formatVersion").toInt(), 1);
    QCOMPARE(object.value("model").toString(), QString("KESP-Rovured-M"));
    QCOMPARE(object.value("serialNumber").toString(), QString("KR0000001"));
    QCOMPARE(object.value("firmwareRevision").toString(), QString("2.0.0"));
    // The saving time is written as an ISO date in UTC with a trailing Z.
    QCOMPARE(object.value("saved").toString(), QString("2026-12-16T05:40:12Z"));
    if (!withSecrets)
        QVERIFY(!json.contains("4711") && !json.contains("apn-secret") && !json.contains("geheim"));

    ConfigurationFile::Refusal refusal;
    // Reading the written JSON must give back the same configuration and header fields, with
    // refusal left at None.
    const auto read = ConfigurationFile::fromJson(json, refusal);
    QVERIFY2(read, qPrintable(ConfigurationFile::text(refusal)));
    QCOMPARE(refusal.problem, ConfigurationFile::Problem::None);
    QCOMPARE(read->configuration, contents.configuration);
    QCOMPARE(read->model, contents.model);
    QCOMPARE(read->serialNumber, contents.serialNumber);
    QCOMPARE(read->firmwareRevision, contents.firmwareRevision);
    QCOMPARE(read->saved, contents.saved);
}

void ConfigurationFileTest::keyTheFirmwareLacksIsLeftOut()
{
    // The option came with 2.0.0-beta2; a router before it has no such key to keep.
    QVERIFY(!saved(false, "2.0.0-beta1").configuration.contains("kesp.status_checks.minimize_mobile_traffic"));
    // The key is kept only for firmware that has the option, so the check rests on the firmware
    // text given to fromRouter.
    QVERIFY(saved(false, "2.0.0-beta2").configuration.contains("kesp.status_checks.minimize_mobile_traffic"));
    // A router missing a key it has is saved with the value it uses for it.
    ConfigurationMap sparse = routerConfiguration();
    sparse.remove("wireless.radio0.disabled");
    const auto contents = ConfigurationFile::fromRouter(sparse, "M", "S", "2.0.0", false, QDateTime::currentDateTimeUtc());
    // A key missing from the router is filled in with the value the router uses when it is absent;
    // here "1" means WiFi off.
    QCOMPARE(contents.configuration.value("wireless.radio0.disabled"), QString("1"));
}

void ConfigurationFileTest::refusesWhatItCannotTrust_data()
{
    using Problem = ConfigurationFile::Problem;
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<Problem>("problem");
    QTest::addColumn<QString>("subject");
    // subject is the field, key or value that the refusal cites, and message is text that the
    // explanation must contain.
    QTest::addColumn<QString>("message");   // in what describe() says

    QTest::newRow("not JSON") << QByteArray("network.lan.ipaddr=192.168.1.1\n") << Problem::NotJson << ""
                              << "not a configuration file";
    // Valid JSON that is not an object is a different format, not broken JSON.
    QTest::newRow("a JSON list") << QByteArray("[1, 2]") << Problem::OtherFormat << "" << "not a configuration file";
    // A flat object of key pairs without the format field is refused as a different format.
    QTest::newRow("output of get --json")
        << QByteArray(R"({"network.lan.ipaddr": "192.168.1.1"})") << Problem::OtherFormat << ""
        << "not a configuration file of this tool";
    QTest::newRow("another format")
        << fileWith([](QJsonObject& o) { o.insert("format", "something-else"); }) << Problem::OtherFormat << ""
        << "not a configuration file of this tool";
    QTest::newRow("newer format version")
        << fileWith([](QJsonObject& o) { o.insert("formatVersion", 2); }) << Problem::NewerFormat << "2"
        << "format version 2 by a newer tool";
    // Past any integer type: judged as the number it is, not converted first.
    QTest::newRow("format version beyond 64 bits")
        << fileWith([](QJsonObject& o) { o.insert("formatVersion", 1.2e79); }) << Problem::NewerFormat << "1.2e+79"
        << "format version 1.2e+79 by a newer tool";
    QTest::newRow("format version beyond a double")
        << QByteArray(R"({"format": "kesp-rovured-configuration", "formatVersion": 1e400, "configuration": {}})")
        << Problem::NotJson << "" << "not JSON";
    QTest::newRow("negative format version")
        << fileWith([](QJsonObject& o) { o.insert("formatVersion", -9.3e18); }) << Problem::Malformed
        << "formatVersion" << "damaged";
    QTest::newRow("no format version")
        << fileWith([](QJsonObject& o) { o.remove("formatVersion"); }) << Problem::Malformed << "formatVersion"
        << "formatVersion is damaged";
    QTest::newRow("fractional format version")
        << fileWith([](QJsonObject& o) { o.insert("formatVersion", 1.5); }) << Problem::Malformed
        << "formatVersion" << "damaged";
    QTest::newRow("model not a text")
        << fileWith([](QJsonObject& o) { o.insert("model", 7); }) << Problem::Malformed << "model" << "model";
    QTest::newRow("saving time not a time")
        << fileWith([](QJsonObject& o) { o.insert("saved", "yesterday"); }) << Problem::Malformed << "saved"
        << "saved";
    QTest::newRow("no configuration")
        << fileWith([](QJsonObject& o) { o.remove("configuration"); }) << Problem::Malformed << "configuration"
        << "configuration";
    QTest::newRow("value not a text")
        << fileWith(withPair("dhcp.lan.start", 100)) << Problem::Malformed << "dhcp.lan.start" << "texts";
    QTest::newRow("unknown key")
        << fileWith(withPair("network.lan.mtu", "1400")) << Problem::UnknownKey << "network.lan.mtu"
        << "not a configuration key";
    QTest::newRow("detected IMSI")
        << fileWith(withPair("kesp.apn_detection.actual_imsi", "262011234567890")) << Problem::NotSetByUser
        << "kesp.apn_detection.actual_imsi" << "never taken from a file";
    QTest::newRow("switch port list")
        << fileWith(withPair("network.@switch_vlan[0].ports", "6t")) << Problem::NotSetByUser
        << "network.@switch_vlan[0].ports" << "follows network.wan.disabled";
    QTest::newRow("LAN netmask, shown only")
        << fileWith(withPair("network.lan.netmask", "255.255.0.0")) << Problem::NotSetByUser
        << "network.lan.netmask" << "never taken from a file";
    QTest::newRow("invalid address")
        << fileWith(withPair("network.lan.ipaddr", "192.168.1")) << Problem::InvalidValue << "network.lan.ipaddr"
        << "an IPv4 address";
    QTest::newRow("short WiFi key")
        << fileWith(withPair("wireless.radio0_ap.key", "kurz")) << Problem::InvalidValue
        << "wireless.radio0_ap.key" << "at least 8 characters";
    QTest::newRow("PIN with letters")
        << fileWith(withPair("network.mobile.pincode", "12ab")) << Problem::InvalidValue << "network.mobile.pincode"
        << "4 to 6 digits";
    QTest::newRow("line break in a value")
        << fileWith(withPair("wireless.radio0_ap.ssid", "Werk\nnetwork.lan.ipaddr=10.0.0.1")) << Problem::InvalidValue
        << "wireless.radio0_ap.ssid" << "control characters";
    QTest::newRow("static WAN without its address")
        << fileWith([](QJsonObject& o) {
               QJsonObject c = o.value("configuration").toObject();
               c.remove("network.wan.ipaddr");
               o.insert("configuration", c);
           })
        << Problem::InvalidValue << "network.wan.ipaddr" << "configured statically";
    QTest::newRow("DHCP WAN with a broken address")
        << fileWith([](QJsonObject& o) {
               withPair("network.wan.proto", "dhcp")(o);
               withPair("network.wan.ipaddr", "10.0.0")(o);
           })
        << Problem::InvalidValue << "network.wan.ipaddr" << "an IPv4 address or nothing";
    // A valid header with the configuration object left open; each row appends an object and the
    // closing brace.
    const QByteArray head = R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "configuration": )";
    // JSON allows a key twice; which value was meant is not known.
    QTest::newRow("key twice in the configuration")
        << head + R"({"network.lan.ipaddr": "192.168.1.1", "dhcp.lan.start": "100", "network.lan.ipaddr": "10.0.0.1"}})"
        << Problem::DuplicateKey << "network.lan.ipaddr" << "network.lan.ipaddr stands twice";
    QTest::newRow("key twice, once written with escapes")
        << head + R"({"network.lan.ipaddr": "192.168.1.1", "network.lan.ipaddr": "10.0.0.1"}})"
        << Problem::DuplicateKey << "network.lan.ipaddr" << "stands twice";
    QTest::newRow("field twice at the top")
        << QByteArray(R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "formatVersion": 1, "configuration": {}})")
        << Problem::DuplicateKey << "formatVersion" << "formatVersion stands twice";
    // Whoever wrote the file chose the key; shown, it must not act on the terminal.
    QTest::newRow("control characters in a key")
        << head + "{\"net\\u001b]0;owned\\u0007\\nkesp-cli: ok\": \"1\"}}" << Problem::UnknownKey
        << "net\x1b]0;owned\a\nkesp-cli: ok" << "net\\x1b]0;owned\\a\\nkesp-cli: ok: not a configuration key";
    QTest::newRow("channel out of range")
        << fileWith(withPair("wireless.radio0.channel", "14")) << Problem::InvalidValue << "wireless.radio0.channel"
        << "auto or a channel from 1 to 11";
}

void ConfigurationFileTest::refusesWhatItCannotTrust()
{
    QFETCH(QByteArray, json);
    QFETCH(ConfigurationFile::Problem, problem);
    QFETCH(QString, subject);
    QFETCH(QString, message);
    ConfigurationFile::Refusal refusal;
    // fromJson returns nothing on refusal and fills in refusal.
    QVERIFY(!ConfigurationFile::fromJson(json, refusal));
    QCOMPARE(refusal.problem, problem);
    QCOMPARE(refusal.subject, subject);
    const QString said = ConfigurationFile::text(refusal);
    QVERIFY2(said.contains(message), qPrintable(said));
    for (const QChar c : said)
        QVERIFY2(c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F), qPrintable(said));
    // The reason names the key and the rule, never a value that may be a secret.
    QVERIFY(!said.contains("kurz") && !said.contains("12ab"));
}

void ConfigurationFileTest::fileWithSecretsIsReadableByItsOwnerOnly()
{
#ifdef Q_OS_UNIX
    // The usual umask, so that a file without secrets is readable by others.
    const mode_t previous = ::umask(022);
#endif
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString plain = directory.filePath("plain.json");
    const QString secret = directory.filePath("secret.json");
    ConfigurationFile::Refusal refusal;
    QVERIFY(ConfigurationFile::save(plain, saved(false), refusal));
    QVERIFY(ConfigurationFile::save(secret, saved(true), refusal));
    // Saving over a readable file does not leave it readable.
    QVERIFY(ConfigurationFile::save(plain + ".2", saved(false), refusal));
    QVERIFY(ConfigurationFile::save(plain + ".2", saved(true), refusal));

    // Read or write access for group or others.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther;
    for (const QString& name : {secret, plain + ".2"}) {
        const QFileDevice::Permissions permissions = QFile(name).permissions();
        // Both files that hold secrets must be readable by their owner and grant group and others
        // nothing.
        QVERIFY(permissions & QFileDevice::ReadOwner);
        QCOMPARE(permissions & others, QFileDevice::Permissions());
    }
#ifdef Q_OS_UNIX
    // The file without secrets keeps others' read access, so the restriction applies only where
    // secrets are kept.
    QVERIFY(QFile(plain).permissions() & QFileDevice::ReadOther);
    ::umask(previous);
#endif

    const auto read = ConfigurationFile::load(secret, refusal);
    QVERIFY(read);
    // Loading the restricted file gives back the secret value unchanged.
    QCOMPARE(read->configuration.value("wireless.radio0_ap.key"), QString("geheim=123"));
}

void ConfigurationFileTest::missingFileIsRefused()
{
    ConfigurationFile::Refusal refusal;
    QVERIFY(!ConfigurationFile::load("/nonexistent/router.json", refusal));
    // A path that cannot be opened is refused as CannotRead, and the message names the path.
    QCOMPARE(refusal.problem, ConfigurationFile::Problem::CannotRead);
    QVERIFY(ConfigurationFile::text(refusal).contains("/nonexistent/router.json"));
}

QTEST_GUILESS_MAIN(ConfigurationFileTest)
#include "ConfigurationFileTest.moc"
