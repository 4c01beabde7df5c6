// kesp-cli history against a record the test fills: the list, JSON lines, one event's
// configuration, differences, roll-out report rows, what routers said escaped, and the
// records it cannot read.
#include "CliTestSupport.h"

#include <model/CsvTable.h>
#include <model/RolloutReport.h>
#include <session/RecordLocation.h>
#include <session/RouterRecord.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Fills a record file with five router events and runs kesp-cli history against it. It checks the
// text listing, the JSON lines, one event's configuration, key-by-key differences, CSV report
// rows, how stored text is escaped and the messages for records it cannot read. initTestCase must
// run first: it writes events_ into record_ and points XDG_DATA_HOME at a scratch folder, and
// every later slot reads that record or builds its own beside it. Events start at the fixed time
// start and are ten minutes apart, so each time and id quoted in the data functions follows from
// the table in initTestCase.
const QDateTime start = QDateTime::fromString("2026-12-16T08:00:00Z", Qt::ISODate);

// Builds an event for one serial, the given number of minutes after start. Every event gets the
// same before map, which includes a WiFi key. Only Configured events get an after map,
// keysWritten, rssi and a digest. Every result other than Configured and Unchanged gets the
// timeout reason, so an Unchanged event carries neither a written configuration nor a reason.
RecordEvent recordEvent(const QString& serial, int minutes, RecordEvent::Action action, RecordEvent::Result result,
                  const QString& lanAddress)
{
    RecordEvent event;
    event.time = start.addSecs(minutes * 60);
    event.serialNumber = serial;
    event.model = "KESP-Rovured-M";
    event.firmwareRevision = "2.0.0";
    event.program = "kesp-cli";
    // Read and Write events are both recorded with the command set; the listing shows the action,
    // not this command.
    event.command = action == RecordEvent::Action::Rollout ? "rollout" : "set";
    event.action = action;
    event.result = result;
    event.before = ConfigurationMap{{"network.lan.ipaddr", "192.168.1.1"},
                                    {"dhcp.lan.start", "100"},
                                    {"wireless.radio0_ap.key", "geheimer-schluessel"}};
    if (result == RecordEvent::Result::Configured) {
        event.keysWritten = QStringList{"network.lan.ipaddr"};
        event.after = ConfigurationMap{{"network.lan.ipaddr", lanAddress},
                                       {"dhcp.lan.start", "100"},
                                       {"wireless.radio0_ap.ssid", "Halle A"}};
        event.rssi = "-71";
        event.configurationSha256 = RolloutReport::digest(QString("network.lan.ipaddr=%1\n").arg(lanAddress));
    } else if (result != RecordEvent::Result::Unchanged) {
        event.reason = "the router did not answer the write within 60 s";
    }
    return event;
}

} // namespace

class KespCliHistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listsNewestFirstOneLinePerEvent_data();
    void listsNewestFirstOneLinePerEvent();
    void writesOneJsonObjectPerEvent();
    void showsTheConfigurationAnEventRecorded_data();
    void showsTheConfigurationAnEventRecorded();
    void comparesConfigurationsKeyByKey_data();
    void comparesConfigurationsKeyByKey();
    void writesReportRowsAsTheReportDoes();
    void escapesWhatRoutersSaid();
    void csvHoldsNoFormulas();
    void saysWhyItCannotRead_data();
    void saysWhyItCannotRead();

private:
    CliTestFiles files_;
    QString record_;
    std::vector<RecordEvent> events_;
};

void KespCliHistoryTest::initTestCase()
{
    record_ = files_.path("record.sqlite");
    RecordProblem problem;
    // The handle goes out of scope when initTestCase returns, before any slot runs the CLI on the
    // file.
    auto record = RouterRecord::open(RecordLocation::file(record_), RouterRecord::Access::Write, problem);
    QVERIFY2(record, qPrintable(problem.text()));
    using Action = RecordEvent::Action;
    using Result = RecordEvent::Result;
    // Appended in this order, the events are expected to get ids 1 to 5 as the trailing comments
    // mark; the data functions quote these ids and times.
    events_ = {
        recordEvent("RO0001", 0, Action::Read, Result::Unchanged, {}),              // 1
        recordEvent("RO0001", 10, Action::Write, Result::Configured, "10.0.0.1"),   // 2
        recordEvent("RO0002", 20, Action::Rollout, Result::Configured, "10.0.2.1"), // 3
        recordEvent("RO0003", 30, Action::Rollout, Result::Failed, {}),             // 4
        recordEvent("RO0001", 40, Action::Rollout, Result::Configured, "10.0.1.1"), // 5
    };
    for (RecordEvent& each : events_)
        QVERIFY(record->append(each));
    // The default record of the tests' runs stays out of it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(files_.path("data")));
}

// Each row adds arguments to history --record and gives the expected lines, newest first. Columns
// are separated by two spaces, a failure shows its reason in parentheses and an Unchanged read
// lists no keys.
void KespCliHistoryTest::listsNewestFirstOneLinePerEvent_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");
    const QString five = "5  2026-12-16T08:40:00Z  RO0001  rollout  configured  network.lan.ipaddr";
    const QString four = "4  2026-12-16T08:30:00Z  RO0003  rollout  failed (the router did not answer the write "
                         "within 60 s)";
    const QString three = "3  2026-12-16T08:20:00Z  RO0002  rollout  configured  network.lan.ipaddr";
    const QString two = "2  2026-12-16T08:10:00Z  RO0001  write  configured  network.lan.ipaddr";
    const QString one = "1  2026-12-16T08:00:00Z  RO0001  read  unchanged";
    QTest::newRow("every router") << QStringList{} << QStringList{five, four, three, two, one};
    // The serial filter keeps RO0001's events 5, 2 and 1 and drops events 4 and 3 of the other
    // routers.
    QTest::newRow("one router") << QStringList{"RO0001"} << QStringList{five, two, one};
    // The limit applies after sorting, so 2 keeps the two newest events, 5 and 4.
    QTest::newRow("limited") << QStringList{"--limit", "2"} << QStringList{five, four};
    // The bound is inclusive, so event 3 at exactly 08:20 is listed; the time is given without
    // seconds.
    QTest::newRow("since, UTC") << QStringList{"--since", "2026-12-16T08:20Z"} << QStringList{five, four, three};
    QTest::newRow("router and limit") << QStringList{"RO0001", "--limit", "1"} << QStringList{five};
    // An unknown serial is not an error: exit code 0 and no output at all.
    QTest::newRow("no such router") << QStringList{"RO0099"} << QStringList{};
}

void KespCliHistoryTest::listsNewestFirstOneLinePerEvent()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    const Run run = runCli(QStringList{"history", "--record", record_} + arguments);
    QCOMPARE(run.exitCode, 0);
    // An empty expectation means empty stdout, not the lone newline that joining an empty list and
    // appending a newline would give.
    QCOMPARE(run.out, lines.isEmpty() ? QString() : lines.join('\n') + '\n');
}

void KespCliHistoryTest::writesOneJsonObjectPerEvent()
{
    const Run run = runCli({"history", "--record", record_, "--json"});
    QCOMPARE(run.exitCode, 0);
    // Trimming drops the final newline, so the split yields five lines, one per event, rather than
    // a sixth empty one.
    const QStringList lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 5);
    QJsonParseError error;
    const QJsonObject newest = QJsonDocument::fromJson(lines.first().toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(newest.value("id").toInt(), 5);
    // JSON times carry milliseconds, unlike the text listing's 08:40:00Z.
    QCOMPARE(newest.value("time").toString(), QString("2026-12-16T08:40:00.000Z"));
    QCOMPARE(newest.value("serial").toString(), QString("RO0001"));
    QCOMPARE(newest.value("action").toString(), QString("rollout"));
    QCOMPARE(newest.value("result").toString(), QString("configured"));
    QCOMPARE(newest.value("keys").toArray(), QJsonArray{"network.lan.ipaddr"});
    QCOMPARE(newest.value("rssi").toString(), QString("-71"));
    QCOMPARE(newest.value("configurationSha256").toString(), events_.back().configurationSha256);
    // A listing holds no configuration.
    QVERIFY(!newest.contains("after"));
    // The second line is event 4, the failed rollout. Its keys field is an empty array rather than
    // absent, because recordEvent wrote no keys for a failure.
    const QJsonObject failed = QJsonDocument::fromJson(lines.at(1).toUtf8()).object();
    QCOMPARE(failed.value("reason").toString(), QString("the router did not answer the write within 60 s"));
    QCOMPARE(failed.value("keys").toArray(), QJsonArray{});
}

// Rows give the arguments after history --record, plus the expected exit code, stdout and stderr.
// Each failure prints nothing on stdout and exits with 2.
void KespCliHistoryTest::showsTheConfigurationAnEventRecorded_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Event 2's after map, printed as key=value lines in key order.
    QTest::newRow("as the event ended") << QStringList{"RO0001", "--show", "2"} << 0
                                        << "dhcp.lan.start=100\nnetwork.lan.ipaddr=10.0.0.1\n"
                                           "wireless.radio0_ap.ssid=Halle A\n"
                                        << "";
    // Read before the write: the WiFi key the router held was never recorded.
    QTest::newRow("before it wrote") << QStringList{"RO0001", "--show", "2", "--before"} << 0
                                     << "dhcp.lan.start=100\nnetwork.lan.ipaddr=192.168.1.1\n" << "";
    // Event 1 is Unchanged and has no after map, so show prints its before map, again without the
    // WiFi key.
    QTest::newRow("a read") << QStringList{"RO0001", "--show", "1"} << 0
                            << "dhcp.lan.start=100\nnetwork.lan.ipaddr=192.168.1.1\n" << "";
    QTest::newRow("as JSON") << QStringList{"RO0001", "--show", "2", "--json"} << 0
                             << "{\"dhcp.lan.start\":\"100\",\"network.lan.ipaddr\":\"10.0.0.1\","
                                "\"wireless.radio0_ap.ssid\":\"Halle A\"}\n"
                             << "";
    // Event 2 exists but belongs to RO0001, so pairing it with RO0002 is refused.
    QTest::newRow("another router's event") << QStringList{"RO0002", "--show", "2"} << 2 << ""
                                            << "kesp-cli history: event 2 is of router RO0001, not of RO0002\n";
    // The %1 is replaced by the record path when the test compares stderr.
    QTest::newRow("no such event") << QStringList{"RO0001", "--show", "77"} << 2 << ""
                                   << QString("kesp-cli history: %1 holds no event 77\n");
    QTest::newRow("not a number") << QStringList{"RO0001", "--show", "zwei"} << 2 << ""
                                  << "kesp-cli history: --show takes the number of an event, as history lists "
                                     "it\n";
    QTest::newRow("without the serial") << QStringList{"--show", "2"} << 2 << ""
                                        << "kesp-cli history: give the router's serial number with --show "
                                           "(history SERIAL --show ID)\n";
}

void KespCliHistoryTest::showsTheConfigurationAnEventRecorded()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = runCli(QStringList{"history", "--record", record_} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err.contains("%1") ? err.arg(record_) : err);
}

// Stdout lists only keys whose values differ, in key order, and stderr names the two events
// compared; dhcp.lan.start is equal on both sides and never appears.
void KespCliHistoryTest::comparesConfigurationsKeyByKey_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Event 1's configuration is its before map and lacks the ssid, so that key shows (not
    // recorded) on the old side. The WiFi key in that before map gives no line, just as it gives
    // none in --show.
    QTest::newRow("two events") << QStringList{"RO0001", "--diff", "1", "2"}
                                << "network.lan.ipaddr: 192.168.1.1 -> 10.0.0.1\n"
                                   "wireless.radio0_ap.ssid: (not recorded) -> Halle A\n"
                                << "event 1 (2026-12-16T08:00:00Z, read) -> event 2 (2026-12-16T08:10:00Z, write)\n";
    // With one id, the other side is the router's latest event, here event 5, and only the LAN
    // address differs.
    QTest::newRow("to the latest") << QStringList{"RO0001", "--diff", "2"}
                                   << "network.lan.ipaddr: 10.0.0.1 -> 10.0.1.1\n"
                                   << "event 2 (2026-12-16T08:10:00Z, write) -> event 5 (2026-12-16T08:40:00Z, "
                                      "rollout, the router's latest recorded configuration)\n";
    // The order is free: going from 5 to 1 reverses the change, and in JSON a key missing on one
    // side is null rather than (not recorded).
    QTest::newRow("as JSON") << QStringList{"RO0001", "--diff", "5", "1", "--json"}
                             << "{\"from\":\"10.0.1.1\",\"key\":\"network.lan.ipaddr\",\"to\":\"192.168.1.1\"}\n"
                                "{\"from\":\"Halle A\",\"key\":\"wireless.radio0_ap.ssid\",\"to\":null}\n"
                             << "event 5 (2026-12-16T08:40:00Z, rollout) -> event 1 (2026-12-16T08:00:00Z, read)\n";
}

void KespCliHistoryTest::comparesConfigurationsKeyByKey()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    QFETCH(QString, err);
    const Run run = runCli(QStringList{"history", "--record", record_} + arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, out);
    QCOMPARE(run.err, err);
}

// Builds the expected CSV with RolloutReport itself and requires the CLI's --csv output to match
// it byte for byte.
void KespCliHistoryTest::writesReportRowsAsTheReportDoes()
{
    // The roll-out's events since 08:25, as a report of that span would hold them.
    const QString expected = files_.path("expected.csv");
    RolloutReport report;
    RolloutReport::Refusal why;
    QVERIFY(report.open(expected, why));
    for (const RecordEvent& each : events_) {
        // With the 08:25 cut-off only events 4 (08:30) and 5 (08:40) pass: event 3 at 08:20 is too
        // early, and events 1 and 2 are not rollouts.
        if (each.action == RecordEvent::Action::Rollout && each.time >= start.addSecs(25 * 60))
            QVERIFY(report.append(each.reportRow(), why));
    }
    QFile file(expected);
    QVERIFY(file.open(QIODevice::ReadOnly));

    QByteArray raw;
    const Run run = runCli({"history", "--record", record_, "--csv", "--since", "2026-12-16T08:25:00Z"}, 30000, &raw);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out.toUtf8(), file.readAll());
    // Three lines: the report's header and the rows of events 4 and 5.
    QCOMPARE(run.out.count('\n'), 3);
}

// Stores one event whose serial, reason and configuration carry control characters and a line
// break, then runs the list, JSON, CSV and show forms. None of them may emit a hidden character or
// an extra line.
void KespCliHistoryTest::escapesWhatRoutersSaid()
{
    const QString hostile = files_.path("hostile.sqlite");
    {
        RecordProblem problem;
        auto record = RouterRecord::open(RecordLocation::file(hostile), RouterRecord::Access::Write, problem);
        QVERIFY(record);
        // Refused is neither Configured nor Unchanged, so recordEvent sets a reason, which the
        // next lines replace.
        RecordEvent forged = recordEvent("RO\x1b[2J\u202e0001", 0, RecordEvent::Action::Rollout,
                                   RecordEvent::Result::Refused, {});
        // The CR LF and the text after it look like a second listing row, which the line count
        // below would catch if written out raw.
        forged.reason = "firmware 9.9.9\r\nRO0002  rollout  configured";
        forged.after = ConfigurationMap{{"network.lan.ipaddr", "1.2.3.4\x07"}};
        QVERIFY(record->append(forged));
    }
    // The show form passes the serial with the same characters and id 1, the only event in this
    // record.
    for (const QStringList& arguments : {QStringList{}, QStringList{"--json"}, QStringList{"--csv"},
                                         QStringList{"RO\x1b[2J\u202e0001", "--show", "1"}}) {
        QByteArray raw;
        const Run run = runCli(QStringList{"history", "--record", hostile} + arguments, 30000, &raw);
        QCOMPARE(run.exitCode, 0);
        // CSV ends its lines with CRLF, as spreadsheets write it.
        if (arguments.contains("--csv"))
            raw.replace("\r\n", "\n");
        QVERIFY2(firstHiddenCharacter(raw).isEmpty(), qPrintable(arguments.join(' ') + ": " + firstHiddenCharacter(raw)));
        QVERIFY2(!run.out.isEmpty(), qPrintable(arguments.join(' ')));
        // One event gives one line in the listing, in JSON and in --show, whose after map has one
        // key; CSV adds its header, making two.
        QCOMPARE(run.out.count('\n'), arguments.contains("--csv") ? 2 : 1);
    }
}

// Stores values that begin with @, =, + and - and a 20-digit serial, then checks that CSV puts an
// apostrophe before each such cell while the rssi cell keeps -71 as written.
void KespCliHistoryTest::csvHoldsNoFormulas()
{
    const QString formulas = files_.path("formulas.sqlite");
    {
        RecordProblem problem;
        auto record = RouterRecord::open(RecordLocation::file(formulas), RouterRecord::Access::Write, problem);
        QVERIFY(record);
        RecordEvent event = recordEvent("@SUM(A1:A9)", 0, RecordEvent::Action::Rollout,
                                        RecordEvent::Result::Configured, "10.0.0.1");
        event.model = "=HYPERLINK(\"http://example.com/x\",\"Details\")";
        event.firmwareRevision = "+1";
        QVERIFY(record->append(event));
        RecordEvent longSerial = recordEvent("12345678901234567890", 1, RecordEvent::Action::Rollout,
                                             RecordEvent::Result::Configured, "10.0.0.2");
        longSerial.model = "-2";
        longSerial.firmwareRevision = "+1";
        QVERIFY(record->append(longSerial));
    }
    const Run run = runCli({"history", "--record", formulas, "--csv"});
    QCOMPARE(run.exitCode, 0);
    CsvTable::Problem problem;
    const auto records = CsvTable::parse(run.out, QLatin1Char(','), problem);
    QVERIFY(records);
    // The header plus the two events.
    QCOMPARE(int(records->size()), 3);
    // Unlike the text listing, the CSV runs oldest first, so record 1 is the minute-0 event.
    // Columns 1 to 3 hold the serial, model and firmware revision.
    QCOMPARE(records->at(1).mid(1, 3),
             QStringList({"'@SUM(A1:A9)", "'=HYPERLINK(\"http://example.com/x\",\"Details\")", "'+1"}));
    // The all-digit serial and the leading minus get the apostrophe too.
    QCOMPARE(records->at(2).mid(1, 3), QStringList({"'12345678901234567890", "'-2", "'+1"}));
    // The signal level the program read stays a number.
    QCOMPARE(records->at(2).at(7), QString("-71"));
}

// Rows give the arguments after history, the exit code and stderr; %1 in either stands for the
// data folder that initTestCase set as XDG_DATA_HOME.
void KespCliHistoryTest::saysWhyItCannotRead_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    // Without --record the default record under that folder is read; when it is absent, the
    // message says so and the exit code is still 0.
    QTest::newRow("nothing recorded yet") << QStringList{} << 0
                                          << "kesp-cli history: nothing has been recorded at %1/kesp-configurator/"
                                             "record.sqlite yet\n";
    QTest::newRow("a folder") << QStringList{"--record", "%1"} << 2
                              << "kesp-cli history: record %1 is a folder, not a record file\n";
    QTest::newRow("no record") << QStringList{"--no-record"} << 2
                               << "kesp-cli history: --no-record leaves nothing to read\n";
    QTest::newRow("neither file nor URI") << QStringList{"--record", "https://example.com/r"} << 2
                                          << "kesp-cli history: --record https://example.com/r: a record is a file "
                                             "or a postgresql:// URI\n";
}

void KespCliHistoryTest::saysWhyItCannotRead()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    const QString data = files_.path("data");
    // The folder must exist so that the "a folder" row finds a directory; the "nothing recorded"
    // row still finds no record file in it.
    QDir().mkpath(data);
    arguments.replaceInStrings("%1", data);
    const Run run = runCli(QStringList{"history"} + arguments);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, err.contains("%1") ? err.arg(data) : err);
}

QTEST_GUILESS_MAIN(KespCliHistoryTest)
#include "KespCliHistoryTest.moc"
