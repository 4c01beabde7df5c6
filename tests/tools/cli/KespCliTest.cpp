// kesp-cli as a technician runs it, against the simulated router: discover, get, set,
// status, leave, the firmware admission and the command line; the router's frame log
// shows what crossed the wire.
#include "CliTestSupport.h"
#include "SimulatorProcess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <signal.h>

// Each private slot is one test case that starts kesp-cli as a separate process, mostly against a
// SimulatorProcess whose event log shows what reached it; a slot ending in _data feeds rows to the
// slot of the same name, which reads them back with QFETCH.
class KespCliTest : public QObject
{
    Q_OBJECT

private:
    // Scratch folder for scripts, profiles and the FIFO; it belongs to the test object, so what
    // one test or data row writes there is still present for the next.
    CliTestFiles files;

private slots:
    void discoverPrintsTheFirstAnnouncementAsJson();
    void discoverGivesUpWhenNothingIsHeard();
    void getPrintsSortedPairsAndHidesSecrets();
    void setWritesOnlyChangedPairsAndReadsThemBack();
    void valueTheRouterDidNotTakeIsARefusal_data();
    void valueTheRouterDidNotTakeIsARefusal();
    void setRefusesInvalidInputBeforeConnecting_data();
    void setRefusesInvalidInputBeforeConnecting();
    void setJudgesAStaticSetupAsAWhole();
    void addressPlansThatCannotRunAreRefused();
    void lineFeedInAValueNeverReachesTheRouter();
    void setKeepsToTheKeysTheFirmwareHas();
    void admitsRoutersByTheirFirmware_data();
    void admitsRoutersByTheirFirmware();
    void statusPrintsTheStatusInWords();
    void statusWatchJsonPrintsOneTimedObjectPerLine();
    void statusIntervalIsJudgedBeforeConnecting_data();
    void statusIntervalIsJudgedBeforeConnecting();
    void statusWatchKeepsItsIntervalAndRingsOnANewBest();
    void leaveEndsTheConfigurationCleanly();
    void otherCertificateIsRefusedBeforeAnythingIsSent();
    void smallCommandLineFaultsAreUsageErrors_data();
    void smallCommandLineFaultsAreUsageErrors();
    void helpListsTheOptionsACommandTakes_data();
    void helpListsTheOptionsACommandTakes();
};

void KespCliTest::discoverPrintsTheFirstAnnouncementAsJson()
{
    // No simulator here: the test itself plays the device and sends announcements straight to the
    // port the CLI listens on.
    const quint16 port = freeUdpPort();
    QProcess cli;
    cli.start(QStringLiteral(KESP_CLI), {"discover", "--json", "--first", "--port", QString::number(port)});
    QVERIFY(cli.waitForStarted());
    // Each poll of the QTRY loop sends one datagram and then checks whether the CLI has ended, so
    // announcements repeat until one is heard, even if the first is sent before the CLI has bound
    // the port.
    QUdpSocket sender;
    // Announce until it has been heard, as a device does.
    QTRY_VERIFY_WITH_TIMEOUT((sender.writeDatagram("HGUA KESP-M KR7 2.0.0", QHostAddress::LocalHostIPv6, port),
                              cli.state() == QProcess::NotRunning),
                             10000);
    // With --first the CLI ends after the first announcement it hears, so a clean end with exit 0
    // means an announcement was taken.
    QCOMPARE(cli.exitCode(), 0);
    // Exactly one line: --first must not print any of the repeated announcements sent before the
    // process ended.
    const QList<QByteArray> lines = cli.readAllStandardOutput().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const QJsonObject device = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(device.value("model").toString(), QString("KESP-M"));
    QCOMPARE(device.value("serialNumber").toString(), QString("KR7"));
    QCOMPARE(device.value("firmwareRevision").toString(), QString("2.0.0"));
    // The URI combines the sender's address, ::1, with the port the announcement arrived on, which
    // is the same port given to --port.
    QCOMPARE(device.value("uri").toString(), QString("wss://[::1]:%1").arg(port));
    QCOMPARE(device.value("interface").toString(), QString());
}

void KespCliTest::discoverGivesUpWhenNothingIsHeard()
{
    // Half a second with nobody announcing: the run gives up with exit 3 and says so on stderr.
    const Run run = runCli({"discover", "--timeout", "0.5", "--port", QString::number(freeUdpPort())});
    QCOMPARE(run.exitCode, 3);
    QVERIFY(run.err.contains("no device heard"));
    // A timeout that is not a number and an unknown command are both usage errors, exit 2, and
    // neither reaches the network.
    QCOMPARE(runCli({"discover", "--timeout", "soon"}).exitCode, 2);
    QCOMPARE(runCli({"frobnicate"}).exitCode, 2);
}

void KespCliTest::getPrintsSortedPairsAndHidesSecrets()
{
    SimulatorProcess device;
    QVERIFY(device.start());

    // Without --show-secrets every secret value is printed as eight asterisks.
    const Run hidden = runCli({"get", "--device", device.uri()});
    QCOMPARE(hidden.exitCode, 0);
    // Comparing the output with a sorted copy of itself proves the pairs come out in key order
    // without listing the keys here.
    const QStringList lines = hidden.out.split('\n', Qt::SkipEmptyParts);
    QStringList sorted = lines;
    sorted.sort();
    QCOMPARE(lines, sorted);
    QVERIFY(lines.contains("wireless.radio0_ap.key=********"));
    // The certificate fingerprint the simulator logged when it began listening has to appear on
    // stderr, so a technician can compare it with the router's.
    QVERIFY(hidden.err.contains(device.events("listening").value(0).value("fingerprint").toString()));

    const Run shown = runCli({"get", "--json", "--show-secrets", "--device", device.uri()});
    QCOMPARE(shown.exitCode, 0);
    const QJsonObject configuration = QJsonDocument::fromJson(shown.out.toUtf8()).object();
    // The JSON object has exactly as many keys as the text form has lines, so both formats list
    // the same set of pairs.
    QCOMPARE(configuration.size(), lines.size());
    QVERIFY(configuration.value("wireless.radio0_ap.key").toString() != "********");
    QVERIFY(!configuration.value("wireless.radio0_ap.key").toString().isEmpty());

    // Each run ended the configuration with LCFG and an empty close frame.
    QTRY_COMPARE_WITH_TIMEOUT(device.events("close-frame").size(), 2, 5000);
    // Two LCFG frames, one per run: each get leaves the configuration again even though it only
    // read.
    QCOMPARE(device.events("recv", "LCFG").size(), 2);
}

void KespCliTest::setWritesOnlyChangedPairsAndReadsThemBack()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    // The key's value contains two "=" signs, so a pair is split only at its first "=";
    // network.lan.ipaddr already has this value on the simulator and is therefore left out of the
    // write.
    const Run run = runCli({"set", "--device", device.uri(), "wireless.radio0_ap.key=ab=cd=efgh",
                            "network.lan.ipaddr=192.168.1.1", "dhcp.lan.start=20"});
    QCOMPARE(run.exitCode, 0);
    // Only the pairs that differ, in key order, the value with its "=" intact.
    const QList<QJsonObject> writes = device.events("recv", "SSCQ");
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].value("payload").toString(), QString("dhcp.lan.start=20\nwireless.radio0_ap.key=ab=cd=efgh\n"));
    QVERIFY(run.out.contains("dhcp.lan.start: 100 -> 20"));
    // A secret stays masked on both sides of the change line, and the plain value never appears in
    // the output.
    QVERIFY(run.out.contains("wireless.radio0_ap.key: ******** -> ********"));
    QVERIFY(!run.out.contains("ab=cd"));
    QCOMPARE(device.events("recv", "SGRQ").size(), 2); // read, write, read back

    // A separate run reads the value back from the same simulator, which kept what was written.
    const Run back = runCli({"get", "--show-secrets", "--device", device.uri()});
    QVERIFY(back.out.contains("wireless.radio0_ap.key=ab=cd=efgh\n"));

    // Port 1 as LAN port takes the switch port lists with it, as in the window.
    QCOMPARE(runCli({"set", "--device", device.uri(), "network.wan.disabled=1"}).exitCode, 0);
    // The derived switch keys come before network.wan.disabled because the payload is in key order
    // and "@" sorts before "w" in ASCII.
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("network.@switch_vlan[0].ports=6t\nnetwork.@switch_vlan[1].ports=0 1 6t\n"
                     "network.wan.disabled=1\n"));

    // Nothing differs: nothing is written.
    QCOMPARE(runCli({"set", "--device", device.uri(), "dhcp.lan.start=20"}).exitCode, 0);
    // Still two writes, the first set and the WAN one: dhcp.lan.start is already 20 from the first
    // run, so this run writes nothing.
    QCOMPARE(device.events("recv", "SSCQ").size(), 2);
}

void KespCliTest::valueTheRouterDidNotTakeIsARefusal_data()
{
    // set and apply must treat an unaccepted value the same way: one row for each command.
    QTest::addColumn<QString>("command");
    QTest::newRow("set") << "set";
    QTest::newRow("apply") << "apply";
}

void KespCliTest::valueTheRouterDidNotTakeIsARefusal()
{
    QFETCH(QString, command);
    // The router answers the write as taken but keeps its SSID.
    SimulatorProcess device({"--ignore-key", "wireless.radio0_ap.ssid"});
    QVERIFY(device.start());
    QStringList arguments{command, "--device", device.uri()};
    // set gets the two pairs on the command line, while apply gets the same two pairs as a profile
    // file with empty model, serial number, firmware and save time.
    if (command == "set")
        arguments << "dhcp.lan.limit=42" << "wireless.radio0_ap.ssid=Halle C";
    else
        arguments << files.write("not-taken.json", R"({"format": "kesp-rovured-configuration", "formatVersion": 1,
            "model": "", "serialNumber": "", "firmwareRevision": "", "saved": "",
            "configuration": {"dhcp.lan.limit": "42", "wireless.radio0_ap.ssid": "Halle C"}})");
    const Run run = runCli(arguments);
    // Exit 4 with the key named in the last stderr line; the write still happened once and the
    // configuration was still left with LCFG.
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(lastLine(run.err), QString("kesp-cli %1: the router did not take wireless.radio0_ap.ssid").arg(command));
    // What it did take is printed as changed; the key it kept is not.
    QVERIFY2(run.out.contains("dhcp.lan.limit: "), qPrintable(run.out));
    QVERIFY(!run.out.contains("wireless.radio0_ap.ssid"));
    QCOMPARE(device.events("recv", "SSCQ").size(), 1);
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
}

void KespCliTest::setRefusesInvalidInputBeforeConnecting_data()
{
    // Each row's pair goes after a valid dhcp.lan.start=20, so the faulty pair is pair 2, as the
    // "no equals sign" message expects.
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
    // The payload is one KEY=VALUE per line, so an embedded line feed would turn into a second,
    // unvalidated pair on the router; this one would smuggle in an invalid LAN address.
    QTest::newRow("line feed in a value") << "wireless.radio0_ap.key=12345678\nnetwork.lan.ipaddr=999.1.1.1"
                                          << "control characters";
    QTest::newRow("carriage return in a value") << "network.mobile.password=geheim\r" << "control characters";
    // The netmask is valid, but set refuses it because this key is one the tool does not change.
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
    // The valid pair placed first ensures the refusal comes from the row's pair, not from an empty
    // list.
    const Run run = runCli({"set", "--device", device.uri(), "dhcp.lan.start=20", pair});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // No open event means the refusal happened while the arguments were being checked, before any
    // connection.
    QVERIFY(device.events("open").isEmpty());
}

void KespCliTest::setJudgesAStaticSetupAsAWhole()
{
    SimulatorProcess device;   // Port 1 is the WAN port, by DHCP
    QVERIFY(device.start());
    // proto=static on its own is refused because the WAN then has no address; the check covers the
    // resulting setup, not just the single pair.
    const Run bare = runCli({"set", "--device", device.uri(), "network.wan.proto=static"});
    QCOMPARE(bare.exitCode, 2);
    QVERIFY2(bare.err.contains("network.wan.ipaddr: an IPv4 address"), qPrintable(bare.err));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());

    // With an address and a netmask as well, the three pairs are accepted and written together, in
    // key order.
    QCOMPARE(runCli({"set", "--device", device.uri(), "network.wan.proto=static", "network.wan.ipaddr=10.1.1.2",
                     "network.wan.netmask=255.0.0.0"})
                 .exitCode,
             0);
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("network.wan.ipaddr=10.1.1.2\nnetwork.wan.netmask=255.0.0.0\nnetwork.wan.proto=static\n"));

    // Back to DHCP: the static addresses go with it, as in the window.
    QCOMPARE(runCli({"set", "--device", device.uri(), "network.wan.proto=dhcp"}).exitCode, 0);
    // Switching back to DHCP also writes the two static keys as empty values, although only proto
    // was given.
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("network.wan.ipaddr=\nnetwork.wan.netmask=\nnetwork.wan.proto=dhcp\n"));
}

void KespCliTest::addressPlansThatCannotRunAreRefused()
{
    // The simulated router: a /24 LAN at 192.168.1.1 with a DHCP pool from .100, 150
    // addresses. Each plan is refused with exit 2 and one line, and nothing is written.
    SimulatorProcess device;
    QVERIFY(device.start());
    // Each plan keeps its name for the failure message, the pairs to send and the start of the
    // single refusal line expected.
    const struct
    {
        const char* name;
        QStringList pairs;
        QString message;
    } plans[] = {
        {"pool past the LAN", {"dhcp.lan.start=250"},
         "kesp-cli set: dhcp.lan.start: the DHCP pool 192.168.1.250 to 192.168.1.399 (dhcp.lan.start, dhcp.lan.limit) "
         "runs past the LAN 192.168.1.0/24; nothing was changed"},
        {"LAN address of the network", {"network.lan.ipaddr=192.168.1.0"},
         "kesp-cli set: network.lan.ipaddr: 192.168.1.0 is the network address of the LAN 192.168.1.0/24"},
        {"LAN address 255.255.255.255", {"network.lan.ipaddr=255.255.255.255"},
         "kesp-cli set: network.lan.ipaddr: 255.255.255.255 is the broadcast address of every network"},
        {"LAN address 0.0.0.0", {"network.lan.ipaddr=0.0.0.0"},
         "kesp-cli set: network.lan.ipaddr: 0.0.0.0 is no address at all"},
        {"WAN inside the LAN",
         {"network.wan.proto=static", "network.wan.ipaddr=192.168.1.5", "network.wan.netmask=255.255.255.0"},
         "kesp-cli set: network.wan.ipaddr: the WAN 192.168.1.0/24 overlaps the LAN 192.168.1.0/24"},
        {"netmask with a gap",
         {"network.wan.proto=static", "network.wan.ipaddr=10.1.1.2", "network.wan.netmask=255.0.255.0"},
         "kesp-cli set: network.wan.netmask: 255.0.255.0 is not a netmask of contiguous ones from /1 to /30"},
    };
    // All plans run against the same simulator; startsWith leaves room for text after the expected
    // message.
    for (const auto& plan : plans) {
        const Run run = runCli(QStringList{"set", "--device", device.uri()} + plan.pairs);
        QVERIFY2(run.exitCode == 2, plan.name);
        QVERIFY2(lastLine(run.err).startsWith(plan.message), qPrintable(QString(plan.name) + ": " + run.err));
    }
    // After every plan, not a single write has reached the router.
    QVERIFY(device.events("recv", "SSCQ").isEmpty());

    // A file whose plan cannot run is refused on reading, before a connection is made.
    CliTestFiles files;
    // This local CliTestFiles hides the member of the same name, so the file is written to a
    // folder that belongs to this test alone.
    const QString file = files.write(
        "lan.json", R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "configuration": )"
                    R"({"network.lan.ipaddr": "127.0.0.1"}})");
    // Opens are counted beforehand because the runs above did connect; only this run must add
    // none.
    const int opened = device.events("open").size();
    const Run run = runCli({"apply", "--device", device.uri(), file});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("network.lan.ipaddr: 127.0.0.1 is a loopback address"), qPrintable(run.err));
    QCOMPARE(device.events("open").size(), opened);
    QVERIFY(device.events("recv", "SSCQ").isEmpty());
}

void KespCliTest::lineFeedInAValueNeverReachesTheRouter()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run before = runCli({"get", "--show-secrets", "--device", device.uri()});
    QCOMPARE(before.exitCode, 0);
    // Three ways to smuggle a second pair: a line feed after the WiFi key, a line feed after the
    // mobile password, and CR LF after the SSID.
    for (const QString& pair : {QString("wireless.radio0_ap.key=12345678\nnetwork.lan.ipaddr=999.1.1.1"),
                                QString("network.mobile.password=x\nnetwork.lan.ipaddr=999.1.1.1"),
                                QString("wireless.radio0_ap.ssid=x\r\nnetwork.lan.ipaddr=999.1.1.1")}) {
        QCOMPARE(runCli({"set", "--device", device.uri(), pair}).exitCode, 2);
    }
    const Run after = runCli({"get", "--show-secrets", "--device", device.uri()});
    // Identical output before and after shows that no key changed, secrets included.
    QCOMPARE(after.out, before.out);
    QVERIFY(!after.out.contains("999.1.1.1"));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());
}

void KespCliTest::setKeepsToTheKeysTheFirmwareHas()
{
    // A port of 0 means none was found; the device announces on this port with the firmware given,
    // and the CLI finds it through --port instead of --device.
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    SimulatorProcess device(announcing(port, "2.0.0-beta1"));
    QVERIFY(device.start());
    const QStringList arguments{"set", "--port", QString::number(port), "--timeout", "10"};
    // This key is refused for firmware 2.0.0-beta1 before anything is written, with the firmware
    // named in the message.
    const Run gated = runCli(arguments + QStringList{"kesp.status_checks.minimize_mobile_traffic=1"});
    QCOMPARE(gated.exitCode, 2);
    QVERIFY2(gated.err.contains("needs firmware newer than 2.0.0-beta1"), qPrintable(gated.err));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());
    // A key that this firmware has is accepted on the same router, so the earlier refusal came
    // from the key, not from the router.
    QCOMPARE(runCli(arguments + QStringList{"kesp.zepa.disabled=1"}).exitCode, 0);
    QCOMPARE(device.events("recv", "SSCQ").size(), 1);
}

void KespCliTest::admitsRoutersByTheirFirmware_data()
{
    // Rows give the announced firmware, whether --yes is passed, the expected exit code and text
    // that stderr must contain.
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("2.0.0") << "2.0.0" << false << 0 << "";
    QTest::newRow("2.0.0-beta2") << "2.0.0-beta2" << false << 0 << "";
    // A newer release is refused with exit 4, even with --yes; a development build is refused only
    // until --yes is added, and then it gets a warning.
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
    // Every refusal is made on the announcement alone, so the simulator logs no open for the rows
    // that end with a non-zero exit.
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused router is not even connected to.
    QCOMPARE(device.events("open").isEmpty(), exitCode != 0);
}

void KespCliTest::statusPrintsTheStatusInWords()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const Run run = runCli({"status", "--device", device.uri()});
    QCOMPARE(run.exitCode, 0);
    // In English; the window's German words stay the window's.
    QVERIFY2(run.out.contains("Mobile status: "), qPrintable(run.out));
    QVERIFY(run.out.contains("Signal strength: "));
    QVERIFY(run.out.contains("Port 2 status: connected"));
    QVERIFY(!run.out.contains("Verbunden"));
    QCOMPARE(device.events("recv", "STRQ").size(), 1);

    // --watch reads again every 2 s until interrupted, then leaves cleanly.
    QProcess watch;
    watch.start(QStringLiteral(KESP_CLI), {"status", "--watch", "--device", device.uri()});
    // At least three STRQ reads prove that --watch keeps reading; SIGINT is then sent as Ctrl-C
    // would send it.
    QTRY_VERIFY_WITH_TIMEOUT(device.events("recv", "STRQ").size() >= 3, 15000);
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);
    // Two LCFG frames: one from the single status run and one from the watch after the interrupt,
    // so interrupting still leaves the configuration.
    QTRY_COMPARE_WITH_TIMEOUT(device.events("recv", "LCFG").size(), 2, 5000);
    // The last close frame has no body, as with leave.
    QCOMPARE(device.events("close-frame").last().value("body").toBool(), false);
}

void KespCliTest::statusWatchJsonPrintsOneTimedObjectPerLine()
{
    // A reading, none, another reading, which then stays.
    const QString script = files.write("rssi.status", "interface.mobile.rssi=-80\n\n"
                                                    "interface.mobile.rssi=-200\n\n"
                                                    "interface.mobile.rssi=-75\n");
    SimulatorProcess device({"--status-script", script});
    QVERIFY(device.start());
    QProcess watch;
    watch.start(QStringLiteral(KESP_CLI), {"status", "--watch", "--json", "--device", device.uri()});
    // Three readings printed, not merely answered: on a busy machine the third answer
    // may still be on its way to stdout when the router has sent it.
    QByteArray output;
    // readAllStandardOutput drains the buffer, so output collects across polls until three
    // complete lines have arrived.
    QTRY_VERIFY_WITH_TIMEOUT((output += watch.readAllStandardOutput()).count('\n') >= 3, 20000);
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);

    // Whatever the process wrote after the last poll and before it ended is added, so no reading
    // is lost.
    const QList<QByteArray> lines = (output + watch.readAllStandardOutput()).split('\n');
    // A trailing newline leaves an empty last element after split; the loop therefore stops one
    // short of the list's size.
    QCOMPARE(lines.last(), QByteArray());   // every line ended, the last one too
    QVERIFY2(lines.size() - 1 >= 3, qPrintable(QString::number(lines.size() - 1)));
    QDateTime previous;
    for (int i = 0; i < lines.size() - 1; ++i) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(lines[i], &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), lines[i].constData());
        const QJsonObject reading = document.object();
        const QDateTime time = QDateTime::fromString(reading.value("time").toString(), Qt::ISODateWithMs);
        // The time stamp has to parse as ISO 8601 with milliseconds and be in UTC.
        QVERIFY2(time.isValid() && time.timeSpec() == Qt::UTC, lines[i].constData());
        // Within two minutes of now, which rules out a fixed or zero time.
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        // Answers 2 s apart, with room for a busy machine.
        if (previous.isValid())
            QVERIFY(previous.msecsTo(time) >= 1000);
        previous = time;
        // The reading as a number, null where the modem had none; the words as ever.
        const QJsonValue expected = i == 0 ? QJsonValue(-80) : i == 1 ? QJsonValue(QJsonValue::Null) : QJsonValue(-75);
        QCOMPARE(reading.value("rssi"), expected);
        // The German status words remain in the JSON beside the number, with "-" where there was
        // no reading.
        QCOMPARE(reading.value("Signalstärke").toString(),
                 expected.isNull() ? QString("-") : QString("%1 dBm").arg(expected.toInt()));
        QCOMPARE(reading.value("Port 2 Status").toString(), QString("Verbunden"));
    }
}

void KespCliTest::leaveEndsTheConfigurationCleanly()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    // leave only leaves: one LCFG, and then a close frame without a body.
    QCOMPARE(runCli({"leave", "--device", device.uri()}).exitCode, 0);
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(device.events("close-frame").size(), 1, 5000);
    QCOMPARE(device.events("close-frame")[0].value("body").toBool(), false);
}

void KespCliTest::otherCertificateIsRefusedBeforeAnythingIsSent()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    // A fingerprint of 64 "A"s differs from the simulator's, so the run ends with exit 1 before
    // any frame is opened or sent.
    const Run refused = runCli({"get", "--device", device.uri(), "--fingerprint", QString(64, 'A')});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(device.events("open").isEmpty());
    QVERIFY(device.events("recv").isEmpty());

    const QString fingerprint = device.events("listening").value(0).value("fingerprint").toString();
    // The real fingerprint in lower case is accepted, so the comparison ignores letter case.
    QCOMPARE(runCli({"get", "--device", device.uri(), "--fingerprint", fingerprint.toLower()}).exitCode, 0);
}

void KespCliTest::smallCommandLineFaultsAreUsageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("secret");   // never on stderr

    // A well-formed wss device URI, so in each row only the option under test is at fault.
    const QStringList device{"--device", "wss://[::1]:9"};
    // nan, inf, 1e300, -1 and 0 all lie outside 0.001 to 86400, and each is tried on both timeout
    // options.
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
    // /dev/zero is a character device, so the firmware command refuses it before reading anything.
    QTest::newRow("firmware /dev/zero") << QStringList{"firmware", "--yes", "/dev/zero"} + device
                                        << "kesp-cli firmware: /dev/zero: not a regular file but a device; give the file itself; nothing was sent"
                                        << "";
    // "FIFO" is a placeholder that the test slot replaces with the path of a named pipe it
    // creates.
    QTest::newRow("firmware FIFO") << QStringList{"firmware", "--yes", "FIFO"} + device
                                   << ": not a regular file but a FIFO; give the file itself; nothing was sent" << "";
    // A colon instead of "=" makes the pair unreadable; the error names the key but must never
    // echo the value.
    QTest::newRow("key:VALUE of a secret") << QStringList{"set", "wireless.radio0_ap.key:Geheim-4711"} + device
                                           << "kesp-cli set: pair 1 (key wireless.radio0_ap.key) is not KEY=VALUE"
                                           << "Geheim-4711";
    // A bare value is reported only by its position, because there is no key to name and the value
    // is to stay unseen.
    QTest::newRow("PIN alone") << QStringList{"set", "dhcp.lan.start=20", "4711"} + device
                               << "kesp-cli set: pair 2 is not KEY=VALUE" << "4711";
    QTest::newRow("ws://") << QStringList{"get", "--device", "ws://[::1]:5554"}
                           << "kesp-cli get: kesp-cli speaks only wss://" << "";
    QTest::newRow("http://") << QStringList{"leave", "--device", "http://[::1]:5554"}
                             << "kesp-cli leave: kesp-cli speaks only wss://" << "";
    // rollout finds routers by their announcements, so it rejects --device as an unknown option.
    QTest::newRow("rollout --device") << QStringList{"rollout", "site.json", "--report", "r.csv"} + device
                                      << "kesp-cli rollout: Unknown option 'device'." << "";
}

void KespCliTest::smallCommandLineFaultsAreUsageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QString, secret);
    // Only the FIFO row has the placeholder; indexOf gives -1 for every other row.
    const int fifo = arguments.indexOf("FIFO");
    if (fifo >= 0) {
        const QString path = files.path("image.fifo");
        // EEXIST is accepted because the scratch folder belongs to the test object and may already
        // hold the pipe.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 || errno == EEXIST);
        arguments[fifo] = path;
    }
    const Run run = runCli(arguments, 10000);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // An empty secret column means this row has nothing to hide.
    if (!secret.isEmpty())
        QVERIFY2(!run.err.contains(secret), qPrintable(run.err));
}

void KespCliTest::helpListsTheOptionsACommandTakes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("absent");
    // get takes a single device, so it lists --device, --serial and a default of 15, but no
    // roll-out options.
    QTest::newRow("get") << "get" << QStringList{"--device", "--serial", "--fingerprint", "(default 15)", "--file"}
                         << QStringList{"--units", "--dry-run"};
    QTest::newRow("apply") << "apply" << QStringList{"--dry-run", "--yes", "another model"} << QStringList{"--units"};
    // A roll-out takes routers as they announce themselves and listens until Ctrl-C.
    QTest::newRow("rollout") << "rollout"
                             << QStringList{"--units", "--report", "--count", "--again", "--timeout",
                                            "(default: listen until Ctrl-C)", "--answer-timeout", "--yes"}
                             << QStringList{"--device", "--serial", "(default 15)"};
    QTest::newRow("discover") << "discover" << QStringList{"--first", "--json", "--timeout"}
                              << QStringList{"--device", "--answer-timeout", "--yes"};
}

void KespCliTest::helpListsTheOptionsACommandTakes()
{
    QFETCH(QString, command);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, absent);
    const Run run = runCli({command, "--help"});
    QCOMPARE(run.exitCode, 0);
    // simplified collapses line wraps and repeated spaces, so a phrase such as "another model"
    // still matches when the help text wraps it.
    const QString help = run.out.simplified();
    for (const QString& text : listed)
        QVERIFY2(help.contains(text), qPrintable(text + " missing in:\n" + run.out));
    for (const QString& text : absent)
        QVERIFY2(!help.contains(text), qPrintable(text + " listed in:\n" + run.out));
}

void KespCliTest::statusIntervalIsJudgedBeforeConnecting_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    // The whole stderr must be this one line including its newline, as the exact comparison below
    // shows.
    const QString range = "kesp-cli status: --interval takes a number of seconds from 0.5 to 60\n";
    QTest::newRow("0.4 s, faster than a router is read") << QStringList{"--watch", "--interval", "0.4"} << range;
    QTest::newRow("61 s") << QStringList{"--watch", "--interval", "61"} << range;
    QTest::newRow("not a number") << QStringList{"--watch", "--interval", "zwei"} << range;
    QTest::newRow("without --watch") << QStringList{"--interval", "1"}
                                     << "kesp-cli status: --interval and --bell go with --watch\n";
    QTest::newRow("--bell without --watch") << QStringList{"--bell"}
                                            << "kesp-cli status: --interval and --bell go with --watch\n";
}

void KespCliTest::statusIntervalIsJudgedBeforeConnecting()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    // Nothing listens on the port: a command that went on to connect would wait there.
    const Run run = runCli(QStringList{"status", "--port", QString::number(freeUdpPort()), "--timeout", "20"} + options);
    QCOMPARE(run.exitCode, 2);
    // An exact comparison: the refusal is the only thing written to stderr.
    QCOMPARE(run.err, message);
}

void KespCliTest::statusWatchKeepsItsIntervalAndRingsOnANewBest()
{
    // Up, down, up past the best, and there it stays.
    const QString script = files.write("bell.status", "interface.mobile.rssi=-90\n\ninterface.mobile.rssi=-80\n\n"
                                                     "interface.mobile.rssi=-85\n\ninterface.mobile.rssi=-70\n");
    SimulatorProcess device({"--status-script", script});
    QVERIFY(device.start());
    QProcess watch;
    watch.start(QStringLiteral(KESP_CLI),
                {"status", "--watch", "--interval", "0.5", "--bell", "--device", device.uri()});
    // With a 0.5 s interval, six reads should arrive well inside 20 s; fewer would point to the 2
    // s default.
    QTRY_VERIFY_WITH_TIMEOUT(device.events("recv", "STRQ").size() >= 6, 20000);
    ::kill(static_cast<pid_t>(watch.processId()), SIGINT);
    QVERIFY(watch.waitForFinished(10000));
    QCOMPARE(watch.exitCode(), 0);

    QList<qint64> times;
    // The simulator's time stamp for each read, compared here in milliseconds against the 0.5 s
    // interval.
    for (const QJsonObject& event : device.events("recv", "STRQ"))
        times.append(qint64(event.value("t").toDouble()));
    // Never sooner than asked; as a rule well before the default 2 s (a busy machine may
    // delay one now and then).
    QList<qint64> steps;
    for (int i = 1; i < times.size(); ++i) {
        steps.append(times[i] - times[i - 1]);
        // 450 ms leaves 50 ms of slack below the 500 ms asked for.
        QVERIFY2(steps.last() >= 450, qPrintable(QString::number(steps.last())));
    }
    // Taking the median of the sorted steps lets the odd read delayed by a busy machine pass
    // without hiding a steady 2 s interval.
    std::sort(steps.begin(), steps.end());
    QVERIFY2(steps[steps.size() / 2] < 1200, qPrintable(QString::number(steps[steps.size() / 2])));
    // -90, -80 and -70 were each a new best; -85 and the repeated -70 were not.
    QCOMPARE(watch.readAllStandardError().count('\a'), 3);
}

// The tests need an event loop but no windows, so a GUI-less application runs them.
QTEST_GUILESS_MAIN(KespCliTest)
#include "KespCliTest.moc"
