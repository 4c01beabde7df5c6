// kesp-cli with configuration files: get --file saves, diff compares, apply writes;
// a refused file changes nothing. Against the simulated router.
#include "CliTestSupport.h"
#include "SimulatorProcess.h"

#include <QJsonObject>
#include <QtTest>

#include <sys/stat.h>

// Each slot starts its own simulator; all slots share one temporary folder that lives as long as
// the test object, so each slot uses file names of its own.
class KespCliFileTest : public QObject
{
    Q_OBJECT

private:
    CliTestFiles files;

private slots:
    void configurationFileBringsARouterBack();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void neverSavesThroughASymbolicLink();
    void fileFromAnotherModelNeedsYes();
};

// Saves the router to two files, changes the router, then checks that diff and a dry run show the
// changes without writing, and that apply writes back exactly the keys that differ.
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
    // The file with secrets must be readable by neither group nor others; the masked result must
    // be empty.
    QCOMPARE(QFile(secret).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());

    // The router changes; the file shows how, and writes back only what differs.
    QCOMPARE(runCli({"set", "--device", device.uri(), "dhcp.lan.start=20", "network.lan.ipaddr=192.168.5.1",
                     "wireless.radio0_ap.key=ein-anderer-schluessel"})
                 .exitCode,
             0);
    // Each line is "key: router's current value -> file's value", so applying the file undoes the
    // set above, except for the key that the plain file leaves out.
    const QString differences = QString("dhcp.lan.start: 20 -> %1\nnetwork.lan.ipaddr: 192.168.5.1 -> %2\n")
                                    .arg(kept.value("dhcp.lan.start").toString(),
                                         kept.value("network.lan.ipaddr").toString());
    // Taken after the set, so any write from diff, the dry run or apply shows up as a change from
    // this count.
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
    // The write carries only the two differing keys as key=value lines; the wireless key, changed
    // by the set but absent from the plain file, is not sent.
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("dhcp.lan.start=%1\nnetwork.lan.ipaddr=%2\n")
                 .arg(kept.value("dhcp.lan.start").toString(), kept.value("network.lan.ipaddr").toString()));
    // A file without secrets leaves the router's key alone; the one with them restores it.
    QVERIFY(runCli({"get", "--show-secrets", "--device", device.uri()})
                .out.contains("wireless.radio0_ap.key=ein-anderer-schluessel\n"));
    const Run withSecrets = runCli({"apply", secret, "--device", device.uri()});
    QCOMPARE(withSecrets.exitCode, 0);
    // Secret values are masked on both sides of the change, though the payload below carries the
    // real key.
    QCOMPARE(withSecrets.out, QString("wireless.radio0_ap.key: ******** -> ********\n"));
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("wireless.radio0_ap.key=%1\n")
                 .arg(readJson(secret).value("configuration").toObject().value("wireless.radio0_ap.key").toString()));

    // Once the secrets file has been applied, nothing differs; stdout stays empty and the notice
    // goes to stderr.
    const Run same = runCli({"diff", secret, "--device", device.uri()});
    QCOMPARE(same.exitCode, 0);
    QVERIFY(same.out.isEmpty());
    QVERIFY(same.err.contains("no differences"));
}

void KespCliFileTest::refusedFileChangesNothing_data()
{
    // The kinds "fifo", "zero" and "folder" make something other than a regular file under the
    // name, and their contents are empty.
    QTest::addColumn<QString>("kind");          // "file" holds contents; otherwise what stands under the name
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("message");
    // The envelope of a valid file up to the configuration value; rows append their configuration
    // object and the closing brace.
    const QByteArray head = R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "configuration": )";
    QTest::newRow("output of get --json") << "file" << QByteArray(R"({"network.lan.ipaddr": "192.168.1.1"})")
                                          << "not a configuration file of this tool";
    QTest::newRow("key=value lines") << "file" << QByteArray("network.lan.ipaddr=192.168.1.1\n")
                                     << "not a configuration file";
    QTest::newRow("newer format version")
        << "file" << QByteArray(R"({"format": "kesp-rovured-configuration", "formatVersion": 2, "configuration": {}})")
        << "format version 2 by a newer tool";
    QTest::newRow("unknown key") << "file" << head + R"({"dhcp.lan.start": "20", "network.lan.mtu": "1400"}})"
                                 << "network.lan.mtu: not a configuration key";
    QTest::newRow("invalid address") << "file"
                                     << head + R"({"dhcp.lan.start": "20", "network.lan.ipaddr": "192.168.1"}})"
                                     << "network.lan.ipaddr: an IPv4 address";
    // What would hang, flood or forge, each refused at once in one line.
    QTest::newRow("FIFO") << "fifo" << QByteArray() << "not a regular file but a FIFO";
    QTest::newRow("link to /dev/zero") << "zero" << QByteArray() << "not a regular file but a device";
    QTest::newRow("folder") << "folder" << QByteArray() << "not a regular file but a folder";
    // The configuration is empty; only the padding takes the file past the 1 MiB limit.
    QTest::newRow("2 MiB") << "file" << head + "{}, \"pad\": \"" + QByteArray(2 * 1024 * 1024, 'x') + "\"}"
                           << "too large: more than 1 MiB";
    QTest::newRow("key twice")
        << "file" << head + R"({"network.lan.ipaddr": "192.168.1.1", "network.lan.ipaddr": "10.0.0.1"}})"
        << "network.lan.ipaddr stands twice";
    // The key holds escapes and a line feed followed by text that looks like a success line; the
    // message must show all of them escaped, so no second line can be forged.
    QTest::newRow("control characters in a key")
        << "file" << head + R"({"x\u001b]0;owned\u0007\u009b2J\nkesp-cli apply: done": "1"}})"
        << "x\\x1b]0;owned\\a\\x9b2J\\nkesp-cli apply: done: not a configuration key";
    QTest::newRow("control characters in a value")
        << "file" << head + R"({"network.mobile.apn": "web\u001b[2J\u202e"}})"
        << "network.mobile.apn: ";
    // Raw bytes that are not UTF-8 make the file fail as JSON before any key is looked at.
    QTest::newRow("bytes that are not UTF-8") << "file" << head + "{\"network.mobile.apn\": \"w\xff\xfe\"}}"
                                              << "not a configuration file (not JSON";
}

void KespCliFileTest::refusedFileChangesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, message);
    SimulatorProcess device;
    QVERIFY(device.start());
    // Spaces and slashes in the data tag become dashes: "link to /dev/zero" gives
    // "refused-link-to--dev-zero".
    const QString fileName = files.path(QString("refused-%1").arg(QTest::currentDataTag()).replace(QRegularExpression("[ /]"), "-"));
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(fileName).constData(), 0600), 0);
    else if (kind == "zero")
        QVERIFY(QFile::link("/dev/zero", fileName));
    else if (kind == "folder")
        QVERIFY(QDir().mkdir(fileName));
    else
        files.write(QFileInfo(fileName).fileName(), contents);
    // Both commands must refuse in the same way: exit code 2, a single line of stderr that ends
    // with "nothing was changed", and no hidden character.
    for (const char* command : {"apply", "diff"}) {
        QByteArray raw;
        // Within seconds: a FIFO or /dev/zero would otherwise hold the command for ever.
        const Run run = runCli({command, fileName, "--device", device.uri()}, 10000, &raw);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message) && run.err.endsWith("nothing was changed\n"), qPrintable(run.err));
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY2(firstHiddenCharacter(raw).isEmpty(), qPrintable(firstHiddenCharacter(raw)));
    }
    // Refused before a connection was made.
    QVERIFY(device.events("open").isEmpty());
}

// A link planted at the save path must be refused with exit code 2; the target keeps its contents
// and the link still points at it.
void KespCliFileTest::neverSavesThroughASymbolicLink()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const QString target = files.write("someone-elses-file", "precious");
    const QString link = files.path("planted.json");
    QVERIFY(QFile::link(target, link));
    const Run run = runCli({"get", "--file", link, "--with-secrets", "--device", device.uri()});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(lastLine(run.err), QString("kesp-cli get: %1 is a symbolic link; give the file itself").arg(link));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious"));
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
}

void KespCliFileTest::fileFromAnotherModelNeedsYes()
{
    // One port free for both TCP and UDP, so the simulator serves and announces on it and apply
    // finds the router by discovery through --port rather than --device.
    const quint16 port = freeSharedPort();
    SimulatorProcess device({"--port", QString::number(port), "--announce-port", QString::number(port),
                             "--announce-interval", "0.1", "--model", "KESP-Rovured-S"});
    QVERIFY(device.start());
    const QString fileName = files.write(
        "other-model.json",
        R"({"format": "kesp-rovured-configuration", "formatVersion": 1, "model": "KESP-Rovured-M",
            "configuration": {"dhcp.lan.start": "42"}})");

    // Without --yes, the model in the file that differs from the router's gives exit code 2 and no
    // write.
    const Run refused = runCli({"apply", fileName, "--port", QString::number(port)});
    QCOMPARE(refused.exitCode, 2);
    QVERIFY2(refused.err.contains("saved from a KESP-Rovured-M, this router is a KESP-Rovured-S"),
             qPrintable(refused.err));
    QVERIFY(device.events("recv", "SSCQ").isEmpty());

    // With --yes, one write carries the file's only key.
    const Run applied = runCli({"apply", "--yes", fileName, "--port", QString::number(port)});
    QCOMPARE(applied.exitCode, 0);
    QCOMPARE(device.events("recv", "SSCQ").size(), 1);
    QCOMPARE(device.events("recv", "SSCQ").first().value("payload").toString(), QString("dhcp.lan.start=42\n"));
}

QTEST_GUILESS_MAIN(KespCliFileTest)
#include "KespCliFileTest.moc"
