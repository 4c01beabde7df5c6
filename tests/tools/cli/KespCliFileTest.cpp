// kesp-cli with configuration files: get --file saves, diff compares, apply writes;
// a refused file changes nothing. Against the simulated router.
#include "CliTestSupport.h"
#include "SimulatorProcess.h"

#include <QJsonObject>
#include <QtTest>

class KespCliFileTest : public QObject
{
    Q_OBJECT

private:
    CliTestFiles files;

private slots:
    void configurationFileBringsARouterBack();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void fileFromAnotherModelNeedsYes();
};

void KespCliFileTest::configurationFileBringsARouterBack()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const QString plain = files.path("router.json");
    const QString secret = files.path("router-with-secrets.json");

    const Run saved = runCli({"get", "--file", plain, "--device", device.uri()});
    QCOMPARE(saved.exitCode, 0);
    QVERIFY(saved.out.isEmpty());
    QVERIFY2(saved.err.contains("the secrets left out"), qPrintable(saved.err));
    const QJsonObject file = readJson(plain);
    QCOMPARE(file.value("format").toString(), QString("kesp-rovured-configuration"));
    const QJsonObject kept = file.value("configuration").toObject();
    QVERIFY(kept.contains("network.lan.ipaddr") && kept.contains("dhcp.lan.start"));
    for (const char* key : {"wireless.radio0_ap.key", "network.mobile.pincode", "network.mobile.password",
                            "kesp.apn_detection.actual_imsi", "network.@switch_vlan[0].ports"})
        QVERIFY2(!kept.contains(key), key);
    QCOMPARE(runCli({"get", "--file", secret, "--with-secrets", "--device", device.uri()}).exitCode, 0);
    QVERIFY(readJson(secret).value("configuration").toObject().contains("wireless.radio0_ap.key"));
    QCOMPARE(QFile(secret).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    // The router changes; the file shows how, and writes back only what differs.
    QCOMPARE(runCli({"set", "--device", device.uri(), "dhcp.lan.start=20", "network.lan.ipaddr=192.168.5.1",
                     "wireless.radio0_ap.key=ein-anderer-schluessel"})
                 .exitCode,
             0);
    const QString differences = QString("dhcp.lan.start: 20 -> %1\nnetwork.lan.ipaddr: 192.168.5.1 -> %2\n")
                                    .arg(kept.value("dhcp.lan.start").toString(),
                                         kept.value("network.lan.ipaddr").toString());
    const int writes = device.events("recv", "SSCQ").size();
    const Run diff = runCli({"diff", plain, "--device", device.uri()});
    QCOMPARE(diff.exitCode, 0);
    QCOMPARE(diff.out, differences);
    const Run dryRun = runCli({"apply", "--dry-run", plain, "--device", device.uri()});
    QCOMPARE(dryRun.exitCode, 0);
    QCOMPARE(dryRun.out, differences);
    QCOMPARE(device.events("recv", "SSCQ").size(), writes);

    const Run applied = runCli({"apply", plain, "--device", device.uri()});
    QCOMPARE(applied.exitCode, 0);
    QCOMPARE(applied.out, differences);
    QCOMPARE(device.events("recv", "SSCQ").size(), writes + 1);
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("dhcp.lan.start=%1\nnetwork.lan.ipaddr=%2\n")
                 .arg(kept.value("dhcp.lan.start").toString(), kept.value("network.lan.ipaddr").toString()));
    // A file without secrets leaves the router's key alone; the one with them restores it.
    QVERIFY(runCli({"get", "--show-secrets", "--device", device.uri()})
                .out.contains("wireless.radio0_ap.key=ein-anderer-schluessel\n"));
    const Run withSecrets = runCli({"apply", secret, "--device", device.uri()});
    QCOMPARE(withSecrets.exitCode, 0);
    QCOMPARE(withSecrets.out, QString("wireless.radio0_ap.key: ******** -> ********\n"));
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("wireless.radio0_ap.key=%1\n")
                 .arg(readJson(secret).value("configuration").toObject().value("wireless.radio0_ap.key").toString()));

    const Run same = runCli({"diff", secret, "--device", device.uri()});
    QCOMPARE(same.exitCode, 0);
    QVERIFY(same.out.isEmpty());
    QVERIFY(same.err.contains("no differences"));
}

void KespCliFileTest::refusedFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    const QByteArray head = R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "configuration": )";
    QTest::newRow("output of get --json") << QByteArray(R"({"network.lan.ipaddr": "192.168.1.1"})")
                                          << "not a configuration file of this tool";
    QTest::newRow("key=value lines") << QByteArray("network.lan.ipaddr=192.168.1.1\n") << "not a configuration file";
    QTest::newRow("newer format version")
        << QByteArray(R"({"format": "kesp-rovured-configuration", "formatVersion": 2, "configuration": {}})")
        << "format version 2 by a newer tool";
    QTest::newRow("unknown key") << head + R"({"dhcp.lan.start": "20", "network.lan.mtu": "1400"}})"
                                 << "network.lan.mtu: not a configuration key";
    QTest::newRow("invalid address") << head + R"({"dhcp.lan.start": "20", "network.lan.ipaddr": "192.168.1"}})"
                                     << "network.lan.ipaddr: an IPv4 address";
}

void KespCliFileTest::refusedFileChangesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    SimulatorProcess device;
    QVERIFY(device.start());
    const QString fileName = files.write("refused.json", contents);
    for (const char* command : {"apply", "diff"}) {
        const Run run = runCli({command, fileName, "--device", device.uri()});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message) && run.err.contains("nothing was changed"), qPrintable(run.err));
    }
    // Refused before a connection was made.
    QVERIFY(device.events("open").isEmpty());
}

void KespCliFileTest::fileFromAnotherModelNeedsYes()
{
    const quint16 port = freeSharedPort();
    SimulatorProcess device({"--port", QString::number(port), "--announce-port", QString::number(port),
                             "--announce-interval", "0.1", "--model", "KESP-Rovured-S"});
    QVERIFY(device.start());
    const QString fileName = files.write(
        "other-model.json",
        R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "model": "KESP-Rovured-M",
            "configuration": {"dhcp.lan.start": "42"}})");

    const Run refused = runCli({"apply", fileName, "--port", QString::number(port)});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("saved from a KESP-Rovured-M, this router is a KESP-Rovured-S"),
             qPrintable(refused.err));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());

    const Run applied = runCli({"apply", "--yes", fileName, "--port", QString::number(port)});
    QCOMPARE(applied.exitCode, 0);
    QCOMPARE(device.events("recv", "SSCQ").size(), 1);
    QCOMPARE(device.events("recv", "SSCQ").first().value("payload").toString(), QString("dhcp.lan.start=42\n"));
}

QTEST_GUILESS_MAIN(KespCliFileTest)
#include "KespCliFileTest.moc"
