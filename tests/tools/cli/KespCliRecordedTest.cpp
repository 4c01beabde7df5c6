// What kesp-cli's commands leave in the record, against the simulated router: every
// read and write as an event without a secret, a router's certificate remembered and a
// changed one stopped before anything is sent, a configuration brought back from the
// record, and records that cannot be used.
#include "CliTestSupport.h"
#include "SimulatorProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

QList<QJsonObject> historyOf(const QString& record, const QString& serial)
{
    const Run run = runCli({"history", serial, "--json", "--record", record});
    QList<QJsonObject> events;
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
        events << QJsonDocument::fromJson(line.toUtf8()).object();
    return events;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class KespCliRecordedTest : public QObject
{
    Q_OBJECT

private:
    CliTestFiles files;

private slots:
    void everyCommandRecordsWhatItDidWithoutASecret();
    void changedCertificateIsStoppedBeforeAnythingIsSent();
    void recordedConfigurationComesBack();
    void unusableRecordIsSaidOnce_data();
    void unusableRecordIsSaidOnce();
};

void KespCliRecordedTest::everyCommandRecordsWhatItDidWithoutASecret()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    const QString record = files.path("commands.sqlite");
    // A PIN whose digits the simulated router's IMSI and the record's times do not hold.
    const QString secrets[] = {"Schluessel-4711-geheim", "580391", "APN-Geheimwort"};
    QCOMPARE(runCli({"set", "--device", device.uri(), "--record", record, "wireless.radio0_ap.key=" + secrets[0],
                     "network.mobile.pincode=" + secrets[1], "kesp.apn_detection.disabled=1",
                     "network.mobile.password=" + secrets[2], "dhcp.lan.limit=42"})
                 .exitCode,
             0);
    QCOMPARE(runCli({"get", "--device", device.uri(), "--record", record}).exitCode, 0);
    // Given by --device, the router's serial number is not known: its events are "-".
    const Run listed = runCli({"history", "--record", record});
    QCOMPARE(listed.exitCode, 0);
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);   // newest first: get's read, set's write, set's read
    QVERIFY2(lines[0].contains(" read ") && lines[1].contains(" write ") && lines[2].contains(" read "),
             qPrintable(listed.out));
    QVERIFY(lines[1].contains("dhcp.lan.limit") && lines[1].contains("wireless.radio0_ap.key"));
    // Nothing of the secrets is in the file, nor in its write-ahead log.
    const QByteArray stored = bytesOf(record) + bytesOf(record + "-wal");
    QVERIFY(stored.size() > 0);
    for (const QString& secret : secrets)
        QVERIFY2(!stored.contains(secret.toUtf8()), qPrintable(secret));
    QVERIFY(stored.contains("dhcp.lan.limit"));
}

void KespCliRecordedTest::changedCertificateIsStoppedBeforeAnythingIsSent()
{
    const quint16 port = freeSharedPort();
    const QString record = files.path("certificates.sqlite");
    const QString certificates = files.path("simulator-certificates");
    const QStringList router = announcing(port, "2.0.0") + QStringList{"--serial", "KR0042", "--certificate-dir",
                                                                        certificates};
    const QStringList get{"get", "--port", QString::number(port), "--record", record};
    QString first;
    {
        SimulatorProcess device(router);
        QVERIFY(device.start());
        const Run run = runCli(get);
        QCOMPARE(run.exitCode, 0);
        first = run.err.section("certificate SHA-256 ", 1, 1).trimmed();
        QCOMPARE(first.size(), 95);   // 32 bytes in hex, with colons
    }
    // The same router again, started afresh: the same certificate, nothing to say.
    {
        SimulatorProcess device(router);
        QVERIFY(device.start());
        QCOMPARE(runCli(get).exitCode, 0);
    }
    // Another certificate for the same serial number.
    SimulatorProcess changed(router + QStringList{"--new-certificate"});
    QVERIFY(changed.start());
    const Run refused = runCli(get);
    QCOMPARE(refused.exitCode, 4);
    const QString line = lastLine(refused.err);
    QVERIFY2(line.startsWith("kesp-cli get: router KR0042 shows certificate ") && line.contains("not " + first)
                 && line.contains("as first seen 20") && line.contains("nothing was sent"),
             qPrintable(refused.err));
    QVERIFY2(changed.events("recv").isEmpty(), "a request reached the router");
    QVERIFY(!refused.out.contains("network."));
    // A roll-out refuses the router, records it so, and goes on.
    const QString report = files.path("certificates-report.csv");
    const Run rollout = runCli({"rollout",
                                files.write("certificates-profile.json",
                                            R"({"format": "kesp-rovured-configuration", "formatVersion": 1,
                                                "model": "KESP-Rovured-M", "serialNumber": "", "firmwareRevision": "",
                                                "saved": "", "configuration": {"dhcp.lan.limit": "100"}})"),
                                "--report", report, "--port", QString::number(port), "--count", "1", "--record",
                                record});
    QCOMPARE(rollout.exitCode, 1);
    QVERIFY2(rollout.out.startsWith("KR0042: refused: it shows another certificate than the one first seen 20"),
             qPrintable(rollout.out));
    QVERIFY2(changed.events("recv").isEmpty(), "the roll-out sent a request");
    QVERIFY2(bytesOf(report).contains(",KR0042,KESP-Rovured-M,2.0.0,refused,it shows another certificate than "),
             bytesOf(report).constData());
    // Taken when asked for, and remembered from then on.
    const Run accepted = runCli(get + QStringList{"--accept-certificate"});
    QCOMPARE(accepted.exitCode, 0);
    QVERIFY(accepted.out.contains("network.lan.ipaddr="));
    QCOMPARE(runCli(get).exitCode, 0);
    // The refusal is in the history too.
    bool refusalRecorded = false;
    for (const QJsonObject& event : historyOf(record, "KR0042"))
        refusalRecorded = refusalRecorded || event.value("result").toString() == "refused";
    QVERIFY(refusalRecorded);
}

void KespCliRecordedTest::recordedConfigurationComesBack()
{
    const quint16 port = freeSharedPort();
    SimulatorProcess device(announcing(port, "2.0.0") + QStringList{"--serial", "KR0007"});
    QVERIFY(device.start());
    const QString record = files.path("restore.sqlite");
    const QStringList at{"--port", QString::number(port), "--record", record};
    QCOMPARE(runCli(QStringList{"set", "dhcp.lan.limit=42", "wireless.radio0_ap.ssid=Halle A"} + at).exitCode, 0);
    const qint64 wanted = historyOf(record, "KR0007").first().value("id").toVariant().toLongLong();
    QCOMPARE(runCli(QStringList{"set", "dhcp.lan.limit=99", "wireless.radio0_ap.ssid=Lager"} + at).exitCode, 0);

    const Run shown = runCli({"history", "KR0007", "--show", QString::number(wanted), "--record", record});
    QVERIFY2(shown.out.contains("dhcp.lan.limit=42\n") && shown.out.contains("wireless.radio0_ap.ssid=Halle A\n"),
             qPrintable(shown.out));
    const Run diff = runCli({"history", "KR0007", "--diff", QString::number(wanted), "--record", record});
    QVERIFY2(diff.out.contains("dhcp.lan.limit: 42 -> 99"), qPrintable(diff.out + diff.err));

    // Without a terminal to ask on, nothing is written without --yes.
    const QStringList restore = QStringList{"restore", "KR0007", "--event", QString::number(wanted)} + at;
    const int writes = device.events("recv", "SSCQ").size();
    const Run asked = runCli(restore);
    QCOMPARE(asked.exitCode, 2);
    QCOMPARE(device.events("recv", "SSCQ").size(), writes);
    const Run restored = runCli(restore + QStringList{"--yes"});
    QCOMPARE(restored.exitCode, 0);
    QVERIFY2(restored.out.contains("dhcp.lan.limit: 99 -> 42"), qPrintable(restored.out));
    QCOMPARE(device.events("recv", "SSCQ").last().value("payload").toString(),
             QString("dhcp.lan.limit=42\nwireless.radio0_ap.ssid=Halle A\n"));
    QCOMPARE(historyOf(record, "KR0007").first().value("action").toString(), QString("restore"));
    // Nothing differs any more.
    const Run again = runCli(restore + QStringList{"--yes"});
    QCOMPARE(again.exitCode, 0);
    QVERIFY(again.err.contains("nothing to restore"));
    // Another router's event is not written to this one.
    QCOMPARE(runCli(QStringList{"restore", "KR0008", "--event", QString::number(wanted), "--yes"} + at).exitCode, 2);
}

void KespCliRecordedTest::unusableRecordIsSaidOnce_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("said");
    QTest::newRow("not a database") << QByteArray("this is no database\n").repeated(200) << "is damaged";
    QTest::newRow("a folder") << QByteArray() << "folder";
}

void KespCliRecordedTest::unusableRecordIsSaidOnce()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, said);
    const QString record = files.path(QString("unusable-%1").arg(QTest::currentDataTag()));
    if (contents.isEmpty())
        QVERIFY(QDir().mkpath(record));
    else
        files.write(QFileInfo(record).fileName(), contents);
    SimulatorProcess device;
    QVERIFY(device.start());
    // A command goes on without recording, saying so in one line.
    const Run get = runCli({"get", "--device", device.uri(), "--record", record});
    QCOMPARE(get.exitCode, 0);
    QVERIFY(get.out.contains("network.lan.ipaddr="));
    QCOMPARE(get.err.count("going on without recording"), 1);
    QVERIFY2(get.err.contains(said), qPrintable(get.err));
    // A roll-out, whose record is its job, does not start.
    const Run rollout = runCli({"rollout", files.write("profile.json", R"({"format": "kesp-rovured-configuration",
        "formatVersion": 1, "model": "", "serialNumber": "", "firmwareRevision": "", "saved": "",
        "configuration": {"dhcp.lan.limit": "100"}})"), "--report", files.path("never.csv"), "--record", record,
                                "--timeout", "1"});
    QCOMPARE(rollout.exitCode, 2);
    QVERIFY(rollout.err.contains("a roll-out needs its record"));
    QVERIFY(!QFile::exists(files.path("never.csv")));
}

QTEST_MAIN(KespCliRecordedTest)
#include "KespCliRecordedTest.moc"
