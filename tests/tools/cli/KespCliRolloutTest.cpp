// kesp-cli rollout: router after router, each with the profile's values and its own row,
// against simulated routers announcing on one port one after another; the report, a
// resumed run, failures and refusals, and input refused before anything is heard.
#include "CliTestSupport.h"
#include "SimulatorProcess.h"

#include <QProcess>
#include <QtTest>

#include <memory>

#include <signal.h>
#include <sys/stat.h>

namespace {

// The profile sets two keys. A router with no row in a units table therefore reports "2 keys", and
// the empty serial number, firmware and saved fields leave those fields open.
const QByteArray profileJson = R"({"format": "kesp-rovured-configuration", "formatVersion": 1,
 "model": "KESP-Rovured-M", "serialNumber": "", "firmwareRevision": "", "saved": "",
 "configuration": {"dhcp.lan.limit": "100", "network.mobile.apn": "firma.example"}})";

// Semicolons, a quoted cell with the separator in it, CRLF and a byte order mark, as a
// German spreadsheet writes CSV UTF-8.
const QByteArray unitsCsv = "\xEF\xBB\xBFserialNumber;wireless.radio0_ap.ssid;wireless.radio0_ap.key;"
                            "wireless.radio0.disabled;network.lan.ipaddr\r\n"
                            "RO0001;Halle A;\"geheim;schluessel-1\";0;192.168.10.1\r\n"
                            "RO0002;Halle B;geheimschluessel-2;0;\r\n";

// kesp-cli rollout running while the test starts and stops routers.
class RolloutRun
{
public:
    // The inherited logging rules are removed so no extra log lines land in stderr, which the
    // tests compare down to the last line.
    explicit RolloutRun(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_LOGGING_RULES");
        process.setProcessEnvironment(environment);
        // Started without waiting, so the test can start and stop simulated routers while the
        // roll-out runs.
        process.start(QStringLiteral(KESP_CLI), QStringList{"rollout"} + arguments);
        process.closeWriteChannel();
    }
    // Kills a tool still running when the object goes away, for example after a failed QVERIFY
    // returns early or after finish timed out, so it does not keep holding the port.
    ~RolloutRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Ctrl-C, as the terminal sends it.
    void interrupt() { ::kill(static_cast<pid_t>(process.processId()), SIGINT); }
    // On a timeout this returns with err set to "timed out" and leaves the process running for the
    // destructor to kill. A crash gives exit code -1.
    Run finish(int timeoutMs = 30000)
    {
        Run run;
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(timeoutMs)) {
            run.err = "timed out";
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

private:
    QProcess process;
};

// Report lines end in CRLF. A missing file gives an empty list; otherwise the first line, the
// header, is dropped.
QStringList reportRows(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList rows = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    rows.removeFirst(); // the header
    return rows;
}

// Arguments for one simulated router with firmware 2.0.0 announcing on the shared port, plus any
// extra options.
QStringList router(quint16 port, const QString& serial, const QStringList& more = {})
{
    return announcing(port, "2.0.0") + QStringList{"--serial", serial} + more;
}

// Until the router has been left by the roll-out.
bool leftBy(const SimulatorProcess& device)
{
    // Polls every 50 ms, for at most 20 s, until the simulator logs a close-frame event, meaning
    // the roll-out has closed its connection to this router.
    return pumpUntil([&] { return !device.events("close-frame").isEmpty(); }, 20000, [] { QTest::qWait(50); });
}

} // namespace

class KespCliRolloutTest : public QObject
{
    Q_OBJECT

private:
    CliTestFiles files;

private slots:
    void routersGetTheProfileAndTheirOwnRows();
    void whatRoutersCallThemselvesIsTextInTheReport();
    void routerThatFailedIsTakenAgain();
    void routerThatKeepsAValueFails();
    void routerWithFirmwareTooNewIsRefused();
    void ctrlCEndsAfterTheCurrentRouter_data();
    void ctrlCEndsAfterTheCurrentRouter();
    void inputIsRefusedBeforeAnythingIsHeard_data();
    void inputIsRefusedBeforeAnythingIsHeard();
    void reportThatIsNotOneIsRefused();
};

// One roll-out takes two routers one after another on the same port, then a second run on the same
// report passes over a router it already did.
void KespCliRolloutTest::routersGetTheProfileAndTheirOwnRows()
{
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    const QString profile = files.write("profile.json", profileJson);
    const QString units = files.write("units.csv", unitsCsv);
    const QString report = files.path("report.csv");
    const QStringList arguments{profile, "--units", units, "--report", report, "--port", QString::number(port)};

    QString secondDigest;
    {
        // Held by a unique_ptr so the first router can be stopped in the middle of the block,
        // before the second one announces on the same port.
        auto first = std::make_unique<SimulatorProcess>(router(port, "RO0001"));
        QVERIFY(first->start());
        RolloutRun rollout(arguments + QStringList{"--count", "2"});
        QVERIFY(leftBy(*first));
        QCOMPARE(first->events("recv", "SSCQ").size(), 1);
        // The write merges the profile with the router's row and sorts the keys. RO0001 gets the
        // profile's 2 keys plus 4 columns, 6 in all. The key value keeps its semicolon because the
        // CSV cell was quoted.
        QCOMPARE(first->events("recv", "SSCQ").first().value("payload").toString(),
                 QString("dhcp.lan.limit=100\nnetwork.lan.ipaddr=192.168.10.1\nnetwork.mobile.apn=firma.example\n"
                         "wireless.radio0.disabled=0\nwireless.radio0_ap.key=geheim;schluessel-1\n"
                         "wireless.radio0_ap.ssid=Halle A\n"));
        QCOMPARE(first->events("recv", "LCFG").size(), 1);
        first.reset();

        SimulatorProcess second(router(port, "RO0002"));
        QVERIFY(second.start());
        const Run run = rollout.finish();
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, QString("RO0001: configured, 6 keys, no signal\nRO0002: configured, 5 keys, no signal\n"));
        QVERIFY2(run.err.contains("waiting for the next router: press its configuration button"), qPrintable(run.err));
        QCOMPARE(lastLine(run.err), QString("2 configured"));
        QVERIFY(!(run.out + run.err).contains("geheim"));
        // RO0002's network.lan.ipaddr cell is empty, so that key is left out and the router gets 5
        // keys.
        QCOMPARE(second.events("recv", "SSCQ").first().value("payload").toString(),
                 QString("dhcp.lan.limit=100\nnetwork.mobile.apn=firma.example\nwireless.radio0.disabled=0\n"
                         "wireless.radio0_ap.key=geheimschluessel-2\nwireless.radio0_ap.ssid=Halle B\n"));
        QCOMPARE(second.events("recv", "LCFG").size(), 1);
        // The digest that get prints for the configured router must equal the report's last
        // column, configurationSha256: 64 hex characters, so 32 bytes.
        const Run digest = runCli({"get", "--digest", "--device", second.uri()});
        QCOMPARE(digest.exitCode, 0);
        secondDigest = digest.out.trimmed();
    }

    QFile reportFile(report);
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QByteArray written = reportFile.readAll();
    // The units table came from a German spreadsheet: the new report is separated as it was.
    QVERIFY(written.startsWith("time;serialNumber;model;firmwareRevision;result;reason;keysWritten;rssi;"
                               "configurationSha256\r\n"));
    QVERIFY(!written.contains("geheim"));
    const QStringList rows = reportRows(report);
    QCOMPARE(rows.size(), 2);
    // keysWritten lists the written keys separated by spaces. The empty cells around it are the
    // reason, empty for a success, and rssi, empty when there is no signal.
    QVERIFY2(rows[0].contains(";RO0001;KESP-Rovured-M;2.0.0;configured;;dhcp.lan.limit network.lan.ipaddr "
                              "network.mobile.apn wireless.radio0.disabled wireless.radio0_ap.key "
                              "wireless.radio0_ap.ssid;;"),
             qPrintable(rows[0]));
    QCOMPARE(rows[1].section(';', -1), secondDigest);
    QCOMPARE(secondDigest.size(), 64);

    // Resumed with the same report: the router done is passed over, told once.
    SimulatorProcess again(router(port, "RO0001"));
    QVERIFY(again.start());
    // With no --count, --timeout ends the run. Nothing goes to stdout, the router is never opened,
    // and the skip adds no row to the report.
    const Run resumed = RolloutRun(arguments + QStringList{"--timeout", "2"}).finish();
    QCOMPARE(resumed.exitCode, 0);
    QCOMPARE(resumed.out, QString());
    QCOMPARE(resumed.err.count("RO0001: done in an earlier run of this report; skipped (--again takes it)"), 1);
    QVERIFY(again.events("open").isEmpty());
    QCOMPARE(reportRows(report).size(), 2);
}

// Serial numbers, models and firmware that routers report are written into the report so that a
// spreadsheet reads them as text and not as formulas, and they are matched again when the report
// is read back.
void KespCliRolloutTest::whatRoutersCallThemselvesIsTextInTheReport()
{
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    const QString profile = files.write("profile.json", profileJson);
    const QString report = files.path("formulas.csv");
    // --yes: the routers call themselves other models than the profile's.
    const QStringList arguments{profile, "--report", report, "--port", QString::number(port), "--yes", "--excel"};
    // Twenty digits only. The row check below expects it with a leading apostrophe like the
    // formula-like cells.
    const QString longSerial = "12345678901234567890";
    {
        auto first = std::make_unique<SimulatorProcess>(
            router(port, longSerial, {"--model", "=HYPERLINK(\"http://example.com/x\",\"Details\")"}));
        QVERIFY(first->start());
        RolloutRun rollout(arguments + QStringList{"--count", "2"});
        QVERIFY(leftBy(*first));
        first.reset();
        // A serial starting with "-", a model starting with "@" and firmware starting with "+"
        // each expect the apostrophe too.
        SimulatorProcess second(router(port, "-2", {"--model", "@SUM(A1:A9)", "--firmware", "+1"}));
        QVERIFY(second.start());
        const Run run = rollout.finish();
        // --yes takes the firmware that is no release as well.
        QCOMPARE(run.exitCode, 0);
    }
    QFile reportFile(report);
    QVERIFY(reportFile.open(QIODevice::ReadOnly));
    const QByteArray written = reportFile.readAll();
    // --excel with no units table gives a byte order mark and commas as separator.
    QVERIFY(written.startsWith("\xEF\xBB\xBFtime,serialNumber,"));
    const QStringList rows = reportRows(report);
    QCOMPARE(rows.size(), 2);
    // The model holds quotes and a comma, so the cell is quoted with its inner quotes doubled,
    // after the apostrophe.
    QVERIFY2(rows[0].contains(",'" + longSerial + ",\"'=HYPERLINK(\"\"http://example.com/x\"\",\"\"Details\"\")\","
                              "2.0.0,configured,"),
             qPrintable(rows[0]));
    QVERIFY2(rows[1].contains(",'-2,'@SUM(A1:A9),'+1,configured,"), qPrintable(rows[1]));

    // Read back to the same serial numbers: the router with 20 digits is done.
    SimulatorProcess again(router(port, longSerial));
    QVERIFY(again.start());
    // The apostrophe is dropped when the report is read back, so the 20-digit serial matches and
    // the router is skipped unopened.
    const Run resumed = RolloutRun(arguments + QStringList{"--timeout", "2"}).finish();
    QCOMPARE(resumed.err.count(longSerial + ": done in an earlier run of this report; skipped"), 1);
    QVERIFY(again.events("open").isEmpty());
}

// A router that failed is not counted as done, so it is taken again when it shows up a second time
// in the same run. Any failure makes the exit code 1.
void KespCliRolloutTest::routerThatFailedIsTakenAgain()
{
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    const QString profile = files.write("profile-again.json", profileJson);
    const QString report = files.path("report-again.csv");
    // This simulator leaves the configuration write unanswered, and --answer-timeout 1 below turns
    // that into a failure after 1 s.
    auto failing = std::make_unique<SimulatorProcess>(router(port, "RO0007", {"--no-answer", "SSCQ"}));
    QVERIFY(failing->start());
    RolloutRun rollout({profile, "--report", report, "--port", QString::number(port), "--count", "2",
                        "--answer-timeout", "1"});
    QVERIFY(leftBy(*failing));
    failing.reset();
    SimulatorProcess healthy(router(port, "RO0007"));
    QVERIFY(healthy.start());
    const Run run = rollout.finish();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString("RO0007: failed: the router did not answer the write within 1 s\n"
                              "RO0007: configured, 2 keys, no signal\n"));
    QCOMPARE(lastLine(run.err), QString("1 configured, 1 failed"));
    const QStringList rows = reportRows(report);
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows[0].contains(",RO0007,KESP-Rovured-M,2.0.0,failed,the router did not answer the write within 1 s,"));
    QVERIFY(rows[1].contains(",configured,"));
}

void KespCliRolloutTest::routerThatKeepsAValueFails()
{
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    // The router answers the write as taken but keeps its APN.
    SimulatorProcess device(router(port, "RO0008", {"--ignore-key", "network.mobile.apn"}));
    QVERIFY(device.start());
    const QString report = files.path("report-kept.csv");
    const Run run = RolloutRun({files.write("profile-kept.json", profileJson), "--report", report, "--port",
                                QString::number(port), "--count", "1"})
                        .finish();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString("RO0008: failed: the router did not take network.mobile.apn\n"));
    const QStringList rows = reportRows(report);
    QCOMPARE(rows.size(), 1);
    // The failed row still lists both keys that were written.
    QVERIFY2(rows[0].contains(",RO0008,KESP-Rovured-M,2.0.0,failed,the router did not take network.mobile.apn,"
                              "dhcp.lan.limit network.mobile.apn,,"),
             qPrintable(rows[0]));
    // The configuration is ended once even though the router failed.
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
}

void KespCliRolloutTest::routerWithFirmwareTooNewIsRefused()
{
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    const QString profile = files.write("profile-new.json", profileJson);
    const QString report = files.path("report-new.csv");
    // Firmware 2.1.0 is refused from its announcement alone: the router is never opened, yet a
    // refused row is written.
    SimulatorProcess device(announcing(port, "2.1.0") + QStringList{"--serial", "RO0009"});
    QVERIFY(device.start());
    const Run run = RolloutRun({profile, "--report", report, "--port", QString::number(port), "--count", "1"}).finish();
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QString("RO0009: refused: firmware 2.1.0 is newer than this tool knows\n"));
    QVERIFY(device.events("open").isEmpty());
    QCOMPARE(reportRows(report).size(), 1);
    QVERIFY(reportRows(report).first().contains(",RO0009,KESP-Rovured-M,2.1.0,refused,"));
}

void KespCliRolloutTest::ctrlCEndsAfterTheCurrentRouter_data()
{
    QTest::addColumn<int>("interrupts");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("exitCode");

    // Once, the current router is finished and the run ends with exit code 0. Twice, the router in
    // progress fails and the exit code is 1.
    QTest::newRow("once: the router is finished") << 1 << "RO0005: configured, 2 keys, no signal\n" << 0;
    QTest::newRow("twice: at once") << 2 << "RO0005: failed: interrupted (Ctrl-C)\n" << 1;
}

void KespCliRolloutTest::ctrlCEndsAfterTheCurrentRouter()
{
    QFETCH(int, interrupts);
    QFETCH(QString, line);
    QFETCH(int, exitCode);
    const quint16 port = freeSharedPort();
    QVERIFY(port);
    // The write is answered late, so Ctrl-C comes while it is under way.
    SimulatorProcess device(router(port, "RO0005", {"--delay", "SSCQ:1500"}));
    QVERIFY(device.start());
    RolloutRun rollout({files.write("profile-interrupt.json", profileJson), "--report",
                        files.path(QString("report-interrupt-%1.csv").arg(interrupts)), "--port",
                        QString::number(port)});
    QVERIFY(pumpUntil([&] { return !device.events("recv", "SSCQ").isEmpty(); }, 20000, [] { QTest::qWait(20); }));
    for (int i = 0; i < interrupts; ++i) {
        rollout.interrupt();
        // The pause lets each signal be handled on its own.
        QTest::qWait(100);
    }
    const Run run = rollout.finish();
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    QCOMPARE(run.out, line);
    // Either way the router's configuration was ended, and no further router awaited.
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    // The waiting message appears only for the first router, so no second router was waited for.
    QCOMPARE(run.err.count("waiting for the next router"), 1);
}

void KespCliRolloutTest::inputIsRefusedBeforeAnythingIsHeard_data()
{
    QTest::addColumn<QByteArray>("units");
    QTest::addColumn<QString>("message");

    // Row numbers count the header as row 1, so the first data row is row 2. The duplicate RO1 is
    // row 4 and refers back to row 2.
    const QByteArray header = "serialNumber,network.lan.ipaddr\n";
    QTest::newRow("unknown key") << QByteArray("serialNumber,network.lan.adress\nRO1,192.168.2.1\n")
                                 << "row 1: network.lan.adress: not a configuration key of the router";
    QTest::newRow("derived key") << QByteArray("serialNumber,network.@switch_vlan[0].ports\nRO1,0 1\n")
                                 << "row 1: network.@switch_vlan[0].ports: follows network.wan.disabled";
    QTest::newRow("duplicate serial number") << header + "RO1,192.168.2.1\nRO2,192.168.3.1\nRO1,192.168.4.1\n"
                                             << "row 4: the serial number stands in row 2 already";
    QTest::newRow("value the rules refuse") << header + "RO1,192.168.2.1\nRO2,127.0.0.1\n"
                                            << "row 3: column network.lan.ipaddr: ";
    QTest::newRow("secret too short, not shown") << QByteArray("serialNumber,wireless.radio0_ap.key\nRO1,kurz\n")
                                                 << "row 2: column wireless.radio0_ap.key:";
    // A data row with three cells under a header of two.
    QTest::newRow("a cell too many") << header + "RO1,192.168.2.1,x\n" << "row 2: 3 cells, the header has 2";
    QTest::newRow("no serial number") << header + ",192.168.2.1\n" << "row 2: no serial number";
    QTest::newRow("no serialNumber column") << QByteArray("network.lan.ipaddr\n192.168.2.1\n")
                                            << "row 1: the first column must be serialNumber";
    QTest::newRow("quote left open") << header + "RO1,\"192.168.2.1\n" << "not CSV: a quoted field does not end";
    // The byte 0xFF never occurs in UTF-8, so the whole table is refused.
    QTest::newRow("not UTF-8") << header + "RO1,192.168.2.1\xff\n" << "not UTF-8 text";
}

void KespCliRolloutTest::inputIsRefusedBeforeAnythingIsHeard()
{
    QFETCH(QByteArray, units);
    QFETCH(QString, message);
    const QString profile = files.write("profile-refused.json", profileJson);
    const QString table = files.write("units-refused.csv", units);
    // Nothing listens on this port, so the run can only end through the check of its input.
    const Run run = runCli({"rollout", profile, "--units", table, "--report", files.path("never.csv"), "--port",
                            QString::number(freeUdpPort())});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY2(run.err.endsWith("; nothing was changed\n"), qPrintable(run.err));
    QVERIFY(!run.err.contains("waiting for the next router"));
    // The too-short key "kurz" must not be repeated in the message about it.
    QVERIFY(!run.err.contains("kurz"));
    // A refused input creates no report at all.
    QVERIFY(!QFile::exists(files.path("never.csv")));
}

void KespCliRolloutTest::reportThatIsNotOneIsRefused()
{
    const QString profile = files.write("profile-report.json", profileJson);
    const QString target = files.write("notes.txt", "meine Notizen\n");
    const QString link = files.path("report-link.csv");
    // On Unix QFile::link makes a symbolic link, and the roll-out must refuse to write a report
    // through it.
    QVERIFY(QFile::link(target, link));
    const QStringList listen{"--port", QString::number(freeUdpPort())};

    const Run throughLink = runCli(QStringList{"rollout", profile, "--report", link} + listen);
    QCOMPARE(throughLink.exitCode, 2);
    QVERIFY2(throughLink.err.contains("report-link.csv is a symbolic link; give the file itself"),
             qPrintable(throughLink.err));
    const Run other = runCli(QStringList{"rollout", profile, "--report", target} + listen);
    QCOMPARE(other.exitCode, 2);
    QVERIFY2(other.err.contains("notes.txt is not a roll-out report"), qPrintable(other.err));
    // The refused file is left byte for byte as it was.
    QFile notes(target);
    QVERIFY(notes.open(QIODevice::ReadOnly));
    QCOMPARE(notes.readAll(), QByteArray("meine Notizen\n"));
}

QTEST_GUILESS_MAIN(KespCliRolloutTest)
#include "KespCliRolloutTest.moc"
