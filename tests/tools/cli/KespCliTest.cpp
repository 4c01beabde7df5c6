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

#include <cerrno>
#include <signal.h>
#include <sys/stat.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runCli(const QStringList& arguments, int timeoutMs = 30000, QByteArray* rawOut = nullptr)
{
    QProcess process;
    // As a user runs it: no logging rules of the test environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_LOGGING_RULES");
    process.setProcessEnvironment(environment);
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
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(err);
    if (rawOut)
        *rawOut = out + err;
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
    void passedAnswerDeadlineEndsTheConfiguration_data();
    void passedAnswerDeadlineEndsTheConfiguration();
    void firmwareResultIsWaitedForOnlySoLong();
    void hostileRouterEndsInBoundedTime_data();
    void hostileRouterEndsInBoundedTime();
    void failedConnectionSaysWhy_data();
    void failedConnectionSaysWhy();
    void textFromTheRouterIsShownEscaped();
    void announcementsAreShownEscapedWithoutDebugLines();
    void smallCommandLineFaultsAreUsageErrors_data();
    void smallCommandLineFaultsAreUsageErrors();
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
    QTest::newRow("no equals sign") << "network.lan.ipaddr" << "pair 2 (key network.lan.ipaddr) is not KEY=VALUE";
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
    // Three readings printed, not merely answered: on a busy machine the third answer
    // may still be on its way to stdout when the router has sent it.
    QByteArray output;
    QTRY_VERIFY_WITH_TIMEOUT((output += watch.readAllStandardOutput()).count('\n') >= 3, 20000);
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);

    const QList<QByteArray> lines = (output + watch.readAllStandardOutput()).split('\n');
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

// The last line on stderr, which a passed deadline or a lost connection must be.
QString lastLine(const QString& text)
{
    return text.trimmed().split('\n').last();
}

void KespCliTest::passedAnswerDeadlineEndsTheConfiguration_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("configuration read") << QStringList{"--no-answer", "SGRQ"} << QStringList{"get"} << 1
                                        << "kesp-cli get: the router did not answer the configuration read within 1 s";
    QTest::newRow("status read") << QStringList{"--no-answer", "STRQ"} << QStringList{"status"} << 1
                                 << "kesp-cli status: the router did not answer the status request within 1 s";
    QTest::newRow("write") << QStringList{"--no-answer", "SSCQ"} << QStringList{"set", "dhcp.lan.start=20"} << 1
                           << "kesp-cli set: the router did not answer the write within 1 s";
    QTest::newRow("configuration read with status 3")
        << QStringList{"--status", "SGRQ:3"} << QStringList{"get"} << 1
        << "kesp-cli get: the router answered the configuration read with status 3";
    QTest::newRow("status read with status 3")
        << QStringList{"--status", "STRQ:3"} << QStringList{"status"} << 4
        << "kesp-cli status: the router answered the status request with status 3";
}

void KespCliTest::passedAnswerDeadlineEndsTheConfiguration()
{
    QFETCH(QStringList, fault);
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    SimulatorProcess device(fault);
    QVERIFY(device.start());
    const Run run = runCli(command + QStringList{"--answer-timeout", "1", "--device", device.uri()});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    // Said once, after the configuration was ended as "Abbrechen" ends it.
    QCOMPARE(lastLine(run.err), message);
    // Besides it only the line that tells the connection was made.
    QCOMPARE(run.err.trimmed().split('\n').size(), 2);
    QVERIFY2(run.err.startsWith("connected; router certificate SHA-256 "), qPrintable(run.err));
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(device.events("close-frame").size(), 1, 5000);
}

void KespCliTest::firmwareResultIsWaitedForOnlySoLong()
{
    SimulatorProcess device({"--no-answer", "FURQ"});
    QVERIFY(device.start());
    const QString fileName = writeFile("unanswered.qzw", FirmwareImageBytes::image(QByteArray(1000, 'q')));
    const Run run = runCli({"firmware", "--yes", "--answer-timeout", "1", "--device", device.uri(), fileName});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(lastLine(run.err).startsWith("kesp-cli firmware: the router gave no result within 1 s after the whole "
                                          "image had reached it"),
             qPrintable(run.err));
    QCOMPARE(device.events("recv", "FURQ").size(), 1);
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
}

void KespCliTest::hostileRouterEndsInBoundedTime_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");   // the last line on stderr starts with it
    QTest::addColumn<QString>("output");    // stdout holds it

    const QString noAnswer = "kesp-cli get: the router did not answer the configuration read within 2 s";
    QTest::newRow("text frames") << QStringList{"--text-answers"} << "get" << 1 << noAnswer << "";
    QTest::newRow("wrong correlation number") << QStringList{"--wrong-correlation"} << "get" << 1 << noAnswer << "";
    QTest::newRow("length that lies") << QStringList{"--lying-length", "1000"} << "get" << 1 << noAnswer << "";
    QTest::newRow("length beyond the client's limit")
        << QStringList{"--lying-length", "32000001"} << "get" << 1
        << "kesp-cli get: the connection to the router was lost" << "";
    // The client refuses the message and closes; whether the deadline or the end of the
    // closing handshake (behind the rest of the message) comes first depends on timing.
    QTest::newRow("message beyond the client's limit")
        << QStringList{"--oversize", "32000001"} << "get" << 1 << "kesp-cli get: the " << "";
    QTest::newRow("flood of small frames") << QStringList{"--flood", "10"} << "get" << 1 << noAnswer << "";
    QTest::newRow("flood of the largest messages") << QStringList{"--flood", "32000000"} << "get" << 1 << noAnswer
                                                   << "";
    QTest::newRow("ping flood") << QStringList{"--ping-flood"} << "get" << 1 << noAnswer << "";
    // Survived, and answered all the same.
    QTest::newRow("text, short and unknown frames") << QStringList{"--junk"} << "get" << 0 << "connected;"
                                                    << "network.lan.ipaddr=192.168.1.1\n";
    QTest::newRow("unsolicited answers") << QStringList{"--unsolicited", "20", "--delay", "STRQ:300"} << "status" << 0
                                         << "connected;" << "Port 2 Status: Verbunden";
    QTest::newRow("answer dripped a byte at a time") << QStringList{"--drip", "0"} << "get" << 0 << "connected;"
                                                     << "network.lan.ipaddr=192.168.1.1\n";
}

void KespCliTest::hostileRouterEndsInBoundedTime()
{
    QFETCH(QStringList, fault);
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, output);
    SimulatorProcess device(fault);
    QVERIFY(device.start());
    // Bounded: runCli gives up (and fails the test) after 60 s.
    const Run run = runCli({command, "--answer-timeout", "2", "--device", device.uri()}, 60000);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(lastLine(run.err).startsWith(message), qPrintable(run.err));
    QVERIFY2(run.out.contains(output), qPrintable(run.out));
    if (exitCode == 1 && message.contains("did not answer"))
        QTRY_COMPARE_WITH_TIMEOUT(device.events("recv", "LCFG").size(), 1, 5000);
}

void KespCliTest::failedConnectionSaysWhy_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("uri");   // empty: the simulator's
    QTest::addColumn<QString>("cause");
    QTest::newRow("TLS 1.1 only") << QStringList{"--tls", "1.1"} << "" << "outdated TLS version";
    QTest::newRow("upgrade refused") << QStringList{"--refuse-upgrade"} << "" << "refused the connection";
    QTest::newRow("nobody listening") << QStringList{} << "ended" << "refused the connection";
    // An address of the discard prefix (RFC 6666): no route leads there.
    QTest::newRow("no route") << QStringList{} << "wss://[100::1]:5554" << "not reachable";
}

void KespCliTest::failedConnectionSaysWhy()
{
    QFETCH(QStringList, fault);
    QFETCH(QString, uri);
    QFETCH(QString, cause);
    SimulatorProcess device(fault);
    QVERIFY(device.start());
    if (uri == "ended") {
        // The port of a simulator that has ended: nothing listens there any more.
        uri = device.uri();
        device.terminate();
    } else if (uri.isEmpty()) {
        uri = device.uri();
    }
    const Run run = runCli({"get", "--device", uri});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.trimmed().count('\n'), 0);   // one line
    QVERIFY2(run.err.startsWith("kesp-cli get: ") && run.err.contains(cause), qPrintable(run.err));
}

void KespCliTest::textFromTheRouterIsShownEscaped()
{
    // What a router could send to take over the technician's terminal: a screen clear,
    // a window title, a bell, a carriage return, a line turned around, bytes that are
    // not UTF-8 (the last an unfinished sequence).
    const QString configuration = writeFile(
        "hostile.conf", "network.mobile.apn=\x1b[2J\x1b]0;owned\a\n"
                        "wireless.radio0_ap.ssid=a\rb\xe2\x80\xae\xff\xfe\xc3\n");
    const QString script = writeFile("hostile.status", "interface.eth0.1.address=\x1b[31m10.0.0.7\n");
    SimulatorProcess device({"--config", configuration, "--status-script", script});
    QVERIFY(device.start());

    QByteArray raw;
    const Run get = runCli({"get", "--device", device.uri()}, 30000, &raw);
    QCOMPARE(get.exitCode, 0);
    QVERIFY2(get.out.contains("network.mobile.apn=\\x1b[2J\\x1b]0;owned\\a\n"), qPrintable(get.out));
    QVERIFY2(get.out.contains(QString("wireless.radio0_ap.ssid=a\\rb\\u{202E}") + QString(3, QChar(0xFFFD)) + "\n"),
             qPrintable(get.out));
    // Not one control byte but the line ends reached the terminal.
    for (const char c : raw)
        QVERIFY2((static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) || c == '\n', qPrintable(get.out));

    // JSON escapes as JSON does, and stays JSON.
    const Run json = runCli({"get", "--json", "--device", device.uri()});
    QCOMPARE(json.exitCode, 0);
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(object.value("network.mobile.apn").toString(), QString("\x1b[2J\x1b]0;owned\a"));
    QCOMPARE(object.value("wireless.radio0_ap.ssid").toString(),
             QString("a\rb") + QChar(0x202E) + QString(3, QChar(0xFFFD)));

    const Run status = runCli({"status", "--device", device.uri()}, 30000, &raw);
    QCOMPARE(status.exitCode, 0);
    QVERIFY2(status.out.contains("\\x1b[31m10.0.0.7"), qPrintable(status.out));
    QVERIFY2(!raw.contains('\x1b'), qPrintable(status.out));

    // The old value of a change is the router's too.
    const Run set = runCli({"set", "--device", device.uri(), "network.mobile.apn=web"}, 30000, &raw);
    QCOMPARE(set.exitCode, 0);
    QVERIFY2(set.out.contains("network.mobile.apn: \\x1b[2J\\x1b]0;owned\\a -> web\n"), qPrintable(set.out));
    QVERIFY(!raw.contains('\x1b') && !raw.contains('\a'));
}

void KespCliTest::announcementsAreShownEscapedWithoutDebugLines()
{
    const quint16 port = freeUdpPort();
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("QT_LOGGING_RULES");
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(KESP_CLI), {"discover", "--first", "--port", QString::number(port)});
    QVERIFY(cli.waitForStarted());
    QUdpSocket sender;
    QTRY_VERIFY_WITH_TIMEOUT((sender.writeDatagram("HGUA \x1b[2J\x1b]0;owned\a KR\b7 2.0.0\x9b", QHostAddress::LocalHostIPv6,
                                                   port),
                              cli.state() == QProcess::NotRunning),
                             10000);
    QCOMPARE(cli.exitCode(), 0);
    const QByteArray out = cli.readAllStandardOutput();
    QVERIFY2(out.startsWith("\\x1b[2J\\x1b]0;owned\\a\tKR\\b7\t2.0.0\xef\xbf\xbd\t"), out.constData());
    QVERIFY(!out.contains('\x1b') && !out.contains('\b') && !out.contains('\a'));
    // With logging left as it is, discovery says nothing but what it heard.
    QCOMPARE(cli.readAllStandardError(), QByteArray());
}

void KespCliTest::smallCommandLineFaultsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("secret");   // never on stderr

    const QStringList device{"--device", "wss://[::1]:9"};
    for (const char* value : {"nan", "inf", "1e300", "-1", "0"}) {
        QTest::addRow("--timeout %s", value) << QStringList{"get", "--timeout", value} + device
                                             << "kesp-cli get: --timeout takes a number of seconds from 0.001 to 86400"
                                             << "";
        QTest::addRow("--answer-timeout %s", value)
            << QStringList{"status", "--answer-timeout", value} + device
            << "kesp-cli status: --answer-timeout takes a number of seconds from 0.001 to 86400" << "";
    }
    QTest::newRow("discover --timeout nan") << QStringList{"discover", "--timeout", "nan"}
                                            << "kesp-cli discover: --timeout takes a number of seconds" << "";
    QTest::newRow("firmware /dev/zero") << QStringList{"firmware", "--yes", "/dev/zero"} + device
                                        << "kesp-cli firmware: /dev/zero: not a regular file; nothing was sent" << "";
    QTest::newRow("firmware FIFO") << QStringList{"firmware", "--yes", "FIFO"} + device
                                   << ": not a regular file; nothing was sent" << "";
    QTest::newRow("key:VALUE of a secret") << QStringList{"set", "wireless.radio0_ap.key:Geheim-4711"} + device
                                           << "kesp-cli set: pair 1 (key wireless.radio0_ap.key) is not KEY=VALUE"
                                           << "Geheim-4711";
    QTest::newRow("PIN alone") << QStringList{"set", "dhcp.lan.start=20", "4711"} + device
                               << "kesp-cli set: pair 2 is not KEY=VALUE" << "4711";
    QTest::newRow("ws://") << QStringList{"get", "--device", "ws://[::1]:5554"}
                           << "kesp-cli get: kesp-cli speaks only wss://" << "";
    QTest::newRow("http://") << QStringList{"leave", "--device", "http://[::1]:5554"}
                             << "kesp-cli leave: kesp-cli speaks only wss://" << "";
}

void KespCliTest::smallCommandLineFaultsAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QString, secret);
    const int fifo = arguments.indexOf("FIFO");
    if (fifo >= 0) {
        const QString path = files.filePath("image.fifo");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || errno == EEXIST);
        arguments[fifo] = path;
    }
    const Run run = runCli(arguments, 10000);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    if (!secret.isEmpty())
        QVERIFY2(!run.err.contains(secret), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(KespCliTest)
#include "KespCliTest.moc"
