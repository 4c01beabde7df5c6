// kesp-cli as a technician runs it, against the simulated router; the router's frame
// log shows what crossed the wire.
#include "FirmwareImageBytes.h"
#include "SimulatorProcess.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <signal.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList& arguments, int timeoutMs = 30000)
{
    QProcess process;
    process.start(QStringLiteral(KESP_CLI), arguments);
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "timed out";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// A port free for TCP and UDP: the router serves on the port it announces to.
quint16 freeSharedPort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer server;
        QUdpSocket socket;
        if (server.listen(QHostAddress::LocalHostIPv6, 0) && socket.bind(QHostAddress::AnyIPv6, server.serverPort()))
            return server.serverPort();
    }
    return 0;
}

QJsonObject readJson(const QString& fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList announcing(quint16 port, const QString& firmware)
{
    return {"--port", QString::number(port), "--announce-port", QString::number(port), "--announce-interval", "1",
            "--firmware", firmware};
}

quint16 freeUdpPort()
{
    QUdpSocket socket;
    socket.bind(QHostAddress(QHostAddress::AnyIPv6), 0);
    return socket.localPort();
}

} // namespace

class KespCliTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir files;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(files.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

private slots:
    void discoverPrintsTheFirstAnnouncementAsJson();
    void discoverGivesUpWhenNothingIsHeard();
    void getPrintsSortedPairsAndHidesSecrets();
    void setWritesOnlyChangedPairsAndReadsThemBack();
    void setRefusesInvalidInputBeforeConnecting_data();
    void setRefusesInvalidInputBeforeConnecting();
    void setJudgesAStaticSetupAsAWhole();
    void lineFeedInAValueNeverReachesTheRouter();
    void setKeepsToTheKeysTheFirmwareHas();
    void admitsRoutersByTheirFirmware_data();
    void admitsRoutersByTheirFirmware();
    void statusPrintsTheWindowsWords();
    void statusWatchJsonPrintsOneTimedObjectPerLine();
    void configurationFileBringsARouterBack();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void fileFromAnotherModelNeedsYes();
    void leaveEndsTheConfigurationCleanly();
    void otherCertificateIsRefusedBeforeAnythingIsSent();
    void firmwareUploadsACheckedImage();
    void firmwareRefusesDamagedImagesBeforeConnecting_data();
    void firmwareRefusesDamagedImagesBeforeConnecting();
    void firmwareReportsTheRoutersRefusal();
};

void KespCliTest::discoverPrintsTheFirstAnnouncementAsJson()
{
    const quint16 port = freeUdpPort();
    QProcess cli;
    cli.start(QStringLiteral(KESP_CLI), {"discover", "--json", "--first", "--port", QString::number(port)});
    QVERIFY(cli.waitForStarted());
    QUdpSocket sender;
    // Announce until it has been heard, as a device does.
    QTRY_VERIFY_WITH_TIMEOUT((sender.writeDatagram("HGUA KESP-M KR7 2.0.0", QHostAddress::LocalHostIPv6, port),
                              cli.state() == QProcess::NotRunning),
                             10000);
    QCOMPARE(cli.exitCode(), 0);
    const QList<QByteArray> lines = cli.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject device = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(device.value("model").toString(), QString("KESP-M"));
    QCOMPARE(device.value("serialNumber").toString(), QString("KR7"));
    QCOMPARE(device.value("firmwareRevision").toString(), QString("2.0.0"));
    QCOMPARE(device.value("uri").toString(), QString("wss://[::1]:%1").arg(port));
    QCOMPARE(device.value("interface").toString(), QString());
}

void KespCliTest::discoverGivesUpWhenNothingIsHeard()
{
    const Run run = runCli({"discover", "--timeout", "0.5", "--port", QString::number(freeUdpPort())});
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.err.contains("no device heard"));
    QCOMPARE(runCli({"discover", "--timeout", "soon"}).exitCode, 2);
    QCOMPARE(runCli({"frobnicate"}).exitCode, 2);
}

void KespCliTest::getPrintsSortedPairsAndHidesSecrets()
{
    SimulatorProcess device;
    QVERIFY(device.start());

    const Run hidden = runCli({"get", "--device", device.uri()});
    QCOMPARE(hidden.exitCode, 0);
    const QStringList lines = hidden.out.split('\n', Qt::SkipEmptyParts);
    QStringList sorted = lines;
    sorted.sort();
    QCOMPARE(lines, sorted);
    QVERIFY(lines.contains("wireless.radio0_ap.key=********"));
    QVERIFY(hidden.err.contains(device.events("listening").value(0).value("fingerprint").toString()));

    const Run shown = runCli({"get", "--json", "--show-secrets", "--device", device.uri()});
    QCOMPARE(shown.exitCode, 0);
    const QJsonObject configuration = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    QCOMPARE(configuration.size(), lines.size());
    QVERIFY(configuration.value("wireless.radio0_ap.key").toString() != "********");
    QVERIFY(!configuration.value("wireless.radio0_ap.key").toString().isEmpty());

    // Each run ended the configuration with LCFG and an empty close frame.
    QTRY_COMPARE_WITH_TIMEOUT(device.events("close-frame").size(), 2, 5000);
    QCOMPARE(device.events("recv", "LCFG").size(), 2);
}

void KespCliTest::setWritesOnlyChangedPairsAndReadsThemBack()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run run = runCli({"set", "--device", device.uri(), "wireless.radio0_ap.key=ab=cd=efgh",
                            "network.lan.ipaddr=192.168.1.1", "dhcp.lan.start=20"});
    QCOMPARE(run.exitCode, 0);
    // Only the pairs that differ, in key order, the value with its "=" intact.
    const QList<QJsonObject> writes = device.events("recv", "SSCQ");
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].value("payload").toString(), QString("dhcp.lan.start=20\nwireless.radio0_ap.key=ab=cd=efgh\n"));
    QVERIFY(run.out.contains("dhcp.lan.start: 100 -> 20"));
    QVERIFY(run.out.contains("wireless.radio0_ap.key: ******** -> ********"));
    QVERIFY(!run.out.contains("ab=cd"));
    QCOMPARE(device.events("recv", "SGRQ").size(), 2); // read, write, read back

    const Run back = runCli({"get", "--show-secrets", "--device", device.uri()});
    QVERIFY(back.out.contains("wireless.radio0_ap.key=ab=cd=efgh\n"));

    // Port 1 as LAN port takes the switch port lists with it, as in the window.
    QCOMPARE(runCli({"set", "--device", device.uri(), "network.wan.disabled=1"}).exitCode, 0);
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("network.@switch_vlan[0].ports=6t\nnetwork.@switch_vlan[1].ports=0 1 6t\n"
                     "network.wan.disabled=1\n"));

    // Nothing differs: nothing is written.
    QCOMPARE(runCli({"set", "--device", device.uri(), "dhcp.lan.start=20"}).exitCode, 0);
    QCOMPARE(device.events("recv", "SSCQ").size(), 2);
}

void KespCliTest::setRefusesInvalidInputBeforeConnecting_data()
{
    QTest::addColumn<QString>("pair");
    QTest::addColumn<QString>("message");
    QTest::newRow("short PIN") << "network.mobile.pincode=12" << "network.mobile.pincode: a PIN is 4 to 6 digits";
    QTest::newRow("PIN with letters") << "network.mobile.pincode=12a4" << "a PIN is 4 to 6 digits";
    QTest::newRow("short WiFi key") << "wireless.radio0_ap.key=1234567" << "at least 8 characters";
    QTest::newRow("incomplete address") << "network.lan.ipaddr=192.168.1" << "network.lan.ipaddr: an IPv4 address";
    QTest::newRow("switch") << "kesp.zepa.disabled=yes" << "a switch is 0 or 1";
    QTest::newRow("unknown key") << "network.lan.mtu=1400" << "not a configuration key";
    QTest::newRow("derived key") << "network.@switch_vlan[0].ports=6t" << "follows network.wan.disabled";
    QTest::newRow("channel") << "wireless.radio0.channel=14" << "auto or a channel from 1 to 11";
    QTest::newRow("no equals sign") << "network.lan.ipaddr" << "is not KEY=VALUE";
    QTest::newRow("line feed in a value") << "wireless.radio0_ap.key=12345678\nnetwork.lan.ipaddr=999.1.1.1"
                                          << "control characters";
    QTest::newRow("carriage return in a value") << "network.mobile.password=geheim\r" << "control characters";
    QTest::newRow("LAN netmask, which the window only shows") << "network.lan.netmask=255.255.0.0"
                                                              << "not changed by this program";
    QTest::newRow("IMSI on its own") << "kesp.apn_detection.actual_imsi=" << "follows kesp.apn_detection.disabled";
}

void KespCliTest::setRefusesInvalidInputBeforeConnecting()
{
    QFETCH(QString, pair);
    QFETCH(QString, message);
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run run = runCli({"set", "--device", device.uri(), "dhcp.lan.start=20", pair});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(device.events("open").isEmpty());
}

void KespCliTest::setJudgesAStaticSetupAsAWhole()
{
    SimulatorProcess device;   // Port 1 is the WAN port, by DHCP
    QVERIFY(device.start());
    const Run bare = runCli({"set", "--device", device.uri(), "network.wan.proto=static"});
    QCOMPARE(bare.exitCode, 2);
    QVERIFY2(bare.err.contains("network.wan.ipaddr: an IPv4 address"), qPrintable(bare.err));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());

    QCOMPARE(runCli({"set", "--device", device.uri(), "network.wan.proto=static", "network.wan.ipaddr=10.1.1.2",
                     "network.wan.netmask=255.0.0.0"})
                 .exitCode,
             0);
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("network.wan.ipaddr=10.1.1.2\nnetwork.wan.netmask=255.0.0.0\nnetwork.wan.proto=static\n"));

    // Back to DHCP: the static addresses go with it, as in the window.
    QCOMPARE(runCli({"set", "--device", device.uri(), "network.wan.proto=dhcp"}).exitCode, 0);
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("network.wan.ipaddr=\nnetwork.wan.netmask=\nnetwork.wan.proto=dhcp\n"));
}

void KespCliTest::lineFeedInAValueNeverReachesTheRouter()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run before = runCli({"get", "--show-secrets", "--device", device.uri()});
    QCOMPARE(before.exitCode, 0);
    for (const QString& pair : {QString("wireless.radio0_ap.key=12345678\nnetwork.lan.ipaddr=999.1.1.1"),
                                QString("network.mobile.password=x\nnetwork.lan.ipaddr=999.1.1.1"),
                                QString("wireless.radio0_ap.ssid=x\r\nnetwork.lan.ipaddr=999.1.1.1")}) {
        QCOMPARE(runCli({"set", "--device", device.uri(), pair}).exitCode, 2);
    }
    const Run after = runCli({"get", "--show-secrets", "--device", device.uri()});
    QCOMPARE(after.out, before.out);
    QVERIFY(!after.out.contains("999.1.1.1"));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());
}

void KespCliTest::setKeepsToTheKeysTheFirmwareHas()
{
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    SimulatorProcess device(announcing(port, "2.0.0-beta1"));
    QVERIFY(device.start());
    const QStringList arguments{"set", "--port", QString::number(port), "--timeout", "10"};
    const Run gated = runCli(arguments + QStringList{"kesp.status_checks.minimize_mobile_traffic=1"});
    QCOMPARE(gated.exitCode, 2);
    QVERIFY2(gated.err.contains("needs firmware newer than 2.0.0-beta1"), qPrintable(gated.err));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());
    QCOMPARE(runCli(arguments + QStringList{"kesp.zepa.disabled=1"}).exitCode, 0);
    QCOMPARE(device.events("recv", "SSCQ").size(), 1);
}

void KespCliTest::admitsRoutersByTheirFirmware_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("2.0.0") << "2.0.0" << false << 0 << "";
    QTest::newRow("2.0.0-beta2") << "2.0.0-beta2" << false << 0 << "";
    QTest::newRow("2.1.0") << "2.1.0" << false << 4 << "firmware 2.1.0 is newer than this tool knows";
    QTest::newRow("3.0.0, even with --yes") << "3.0.0" << true << 4 << "firmware 3.0.0 is newer than this tool knows";
    QTest::newRow("10.0.0") << "10.0.0" << false << 4 << "newer than this tool knows";
    QTest::newRow("development build") << "2.0.0-beta2.5" << false << 4 << "add --yes";
    QTest::newRow("development build, --yes") << "2.0.0-beta2.5" << true << 0
                                              << "warning: firmware 2.0.0-beta2.5 is not an official release";
}

void KespCliTest::admitsRoutersByTheirFirmware()
{
    QFETCH(QString, firmware);
    QFETCH(bool, yes);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    const quint16 port = freeSharedPort();
    QVERIFY(port);
    SimulatorProcess device(announcing(port, firmware));
    QVERIFY(device.start());
    QStringList arguments{"get", "--port", QString::number(port), "--timeout", "10"};
    if (yes)
        arguments << "--yes";
    const Run run = runCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused router is not even connected to.
    QCOMPARE(device.events("open").isEmpty(), exitCode != 0);
}

void KespCliTest::statusPrintsTheWindowsWords()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run run = runCli({"status", "--device", device.uri()});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.contains("Mobile Status: "));
    QVERIFY(run.out.contains("Signalstärke: "));
    QVERIFY(run.out.contains("Port 2 Status: Verbunden"));
    QCOMPARE(device.events("recv", "STRQ").size(), 1);

    // --watch reads again every 2 s until interrupted, then leaves cleanly.
    QProcess watch;
    watch.start(QStringLiteral(KESP_CLI), {"status", "--watch", "--device", device.uri()});
    QTRY_VERIFY_WITH_TIMEOUT(device.events("recv", "STRQ").size() >= 3, 15000);
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(device.events("recv", "LCFG").size(), 2, 5000);
    QCOMPARE(device.events("close-frame").last().value("body").toBool(), false);
}

void KespCliTest::statusWatchJsonPrintsOneTimedObjectPerLine()
{
    // A reading, none, another reading, which then stays.
    const QString script = writeFile("rssi.status", "interface.mobile.rssi=-80\n\n"
                                                    "interface.mobile.rssi=-200\n\n"
                                                    "interface.mobile.rssi=-75\n");
    SimulatorProcess device({"--status-script", script});
    QVERIFY(device.start());
    QProcess watch;
    watch.start(QStringLiteral(KESP_CLI), {"status", "--watch", "--json", "--device", device.uri()});
    QTRY_VERIFY_WITH_TIMEOUT(device.events("recv", "STRQ").size() >= 3, 15000);
    // The third answer may still be on its way to stdout.
    QTRY_VERIFY_WITH_TIMEOUT(watch.bytesAvailable() > 0 && device.events("send", "STRS").size() >= 3, 5000);
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);

    const QList<QByteArray> lines = watch.readAllStandardOutput().split('\n');
    QCOMPARE(lines.last(), QByteArray());   // every line ended, the last one too
    QVERIFY2(lines.size() - 1 >= 3, qPrintable(QString::number(lines.size() - 1)));
    QDateTime previous;
    for (int i = 0; i < lines.size() - 1; ++i) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(lines[i], &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), lines[i].constData());
        const QJsonObject reading = document.object();
        const QDateTime time = QDateTime::fromString(reading.value("time").toString(), Qt::ISODateWithMs);
        QVERIFY2(time.isValid() && time.timeSpec() == Qt::UTC, lines[i].constData());
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        // Answers 2 s apart, with room for a busy machine.
        if (previous.isValid())
            QVERIFY(previous.msecsTo(time) >= 1000);
        previous = time;
        // The reading as a number, null where the modem had none; the words as ever.
        const QJsonValue expected = i == 0 ? QJsonValue(-80) : i == 1 ? QJsonValue(QJsonValue::Null) : QJsonValue(-75);
        QCOMPARE(reading.value("rssi"), expected);
        QCOMPARE(reading.value("Signalstärke").toString(),
                 expected.isNull() ? QString("-") : QString("%1 dBm").arg(expected.toInt()));
        QCOMPARE(reading.value("Port 2 Status").toString(), QString("Verbunden"));
    }
}

void KespCliTest::configurationFileBringsARouterBack()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const QString plain = files.filePath("router.json");
    const QString secret = files.filePath("router-with-secrets.json");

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

void KespCliTest::refusedFileChangesNothing_data()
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

void KespCliTest::refusedFileChangesNothing()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    SimulatorProcess device;
    QVERIFY(device.start());
    const QString fileName = writeFile("refused.json", contents);
    for (const char* command : {"apply", "diff"}) {
        const Run run = runCli({command, fileName, "--device", device.uri()});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message) && run.err.contains("nothing was changed"), qPrintable(run.err));
    }
    // Refused before a connection was made.
    QVERIFY(device.events("open").isEmpty());
}

void KespCliTest::fileFromAnotherModelNeedsYes()
{
    const quint16 port = freeSharedPort();
    SimulatorProcess device({"--port", QString::number(port), "--announce-port", QString::number(port),
                             "--announce-interval", "1", "--model", "KESP-Rovured-S"});
    QVERIFY(device.start());
    const QString fileName = writeFile(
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

void KespCliTest::leaveEndsTheConfigurationCleanly()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    QCOMPARE(runCli({"leave", "--device", device.uri()}).exitCode, 0);
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(device.events("close-frame").size(), 1, 5000);
    QCOMPARE(device.events("close-frame")[0].value("body").toBool(), false);
}

void KespCliTest::otherCertificateIsRefusedBeforeAnythingIsSent()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run refused = runCli({"get", "--device", device.uri(), "--fingerprint", QString(64, 'A')});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(device.events("open").isEmpty());
    QVERIFY(device.events("recv").isEmpty());

    const QString fingerprint = device.events("listening").value(0).value("fingerprint").toString();
    QCOMPARE(runCli({"get", "--device", device.uri(), "--fingerprint", fingerprint.toLower()}).exitCode, 0);
}

void KespCliTest::firmwareUploadsACheckedImage()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    QByteArray data(3 * 1024 * 1024, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 1000);
    const QByteArray image = FirmwareImageBytes::image(data);
    const QString fileName = writeFile("good.qzw", image);

    const Run run = runCli({"firmware", "--yes", "--device", device.uri(), fileName});
    QCOMPARE(run.exitCode, 0);
    const QString sha = QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex();
    QVERIFY(run.out.contains("KESP-2.0.1-x"));   // the image's name, from its header
    QVERIFY(run.out.contains(sha));
    // Not a terminal: a line for each tenth reached, in order, the last at 100 %.
    QStringList tenths;
    for (const QString& line : run.err.split('\n')) {
        if (line.startsWith("uploaded "))
            tenths << line;
    }
    QVERIFY2(!tenths.isEmpty(), qPrintable(run.err));
    QVERIFY2(tenths.last().startsWith("uploaded 100 %"), qPrintable(run.err));
    QVERIFY(tenths.size() <= 10);
    int previous = 0;
    for (const QString& line : tenths) {
        const int percent = line.mid(9, 3).trimmed().toInt();
        QVERIFY2(percent / 10 > previous / 10, qPrintable(run.err));
        previous = percent;
    }
    QVERIFY(!run.err.contains('\r'));

    const QList<QJsonObject> received = device.events("recv");
    int upload = -1;
    for (int i = 0; i < received.size(); ++i) {
        if (received[i].value("primitive").toString() == "FURQ")
            upload = i;
    }
    QVERIFY(upload > 0);
    QCOMPARE(received[upload].value("sha256").toString(), sha);
    QCOMPARE(received[upload - 1].value("primitive").toString(), QString("KALV"));
    QCOMPARE(received[upload - 1].value("correlation").toVariant().toLongLong(), 120000LL);
}

void KespCliTest::firmwareRefusesDamagedImagesBeforeConnecting_data()
{
    const QByteArray good = FirmwareImageBytes::image(QByteArray(4096, 'x'));
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("message");
    QByteArray badData = good;
    badData[100] = 'y';
    QByteArray badHeader = good;
    badHeader[40] = 'Z';
    QByteArray swapped = good;
    swapped.replace(0, 4, QByteArray("\x56\x19\x05\x27", 4));
    QTest::newRow("data checksum") << badData << "data checksum";
    QTest::newRow("header checksum") << badHeader << "header checksum";
    QTest::newRow("truncated") << good.left(good.size() - 1) << "announces 4096 bytes";
    QTest::newRow("magic in the other byte order") << swapped << "not a firmware image";
    QTest::newRow("empty") << QByteArray() << "not a firmware image";
}

void KespCliTest::firmwareRefusesDamagedImagesBeforeConnecting()
{
    QFETCH(QByteArray, image);
    QFETCH(QString, message);
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run run = runCli({"firmware", "--yes", "--device", device.uri(), writeFile("bad.qzw", image)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(device.events("open").isEmpty());
}

void KespCliTest::firmwareReportsTheRoutersRefusal()
{
    SimulatorProcess device({"--status", "FURQ:5"});
    QVERIFY(device.start());
    const QString fileName = writeFile("refused.qzw", FirmwareImageBytes::image(QByteArray(1000, 'z')));
    const Run run = runCli({"firmware", "--yes", "--device", device.uri(), fileName});
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(device.events("send", "FURS").size(), 1);
}

QTEST_GUILESS_MAIN(KespCliTest)
#include "KespCliTest.moc"
