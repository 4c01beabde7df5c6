// The record on a real PostgreSQL server the test starts itself: the schema and its
// version rule, secrets kept out, claims from two processes, a vanished bench's claim
// taken over, and the outbox while the server is away.
#include <PostgresServer.h>

#include <session/RecordLocation.h>
#include <session/Recorder.h>
#include <session/RouterRecord.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

using namespace std::chrono_literals;

const QString pin = QStringLiteral("731946");
const QString wifiKey = QStringLiteral("WLAN-Schluessel-qq0815");
const QString ssid = QStringLiteral("Halle-A-Kontrollwert");

RecordEvent rolloutEvent(const QString& serial)
{
    RecordEvent event;
    event.serialNumber = serial;
    event.model = "KESP-Rovured-M";
    event.firmwareRevision = "2.0.0";
    event.program = "kesp-cli";
    event.command = "rollout";
    event.action = RecordEvent::Action::Rollout;
    event.result = RecordEvent::Result::Configured;
    event.keysWritten = QStringList{"wireless.radio0_ap.key", "wireless.radio0_ap.ssid"};
    event.before = ConfigurationMap{{"wireless.radio0_ap.ssid", "OpenWrt"}, {"network.mobile.pincode", pin}};
    event.after = ConfigurationMap{{"wireless.radio0_ap.ssid", ssid}, {"wireless.radio0_ap.key", wifiKey}};
    return event;
}

std::unique_ptr<RouterRecord> openRecord(const QString& uri, RouterRecord::Access access = RouterRecord::Access::Write)
{
    QString why;
    RecordProblem problem;
    auto record = RouterRecord::open(RecordLocation::parse(uri, why), access, problem);
    if (!record)
        qWarning().noquote() << problem.text();
    return record;
}

// The lines a writer printed that start with word, without it.
QStringList linesOf(const QByteArray& output, const QString& word)
{
    QStringList found;
    for (const QString& line : QString::fromUtf8(output).split('\n')) {
        if (line.startsWith(word + ' '))
            found << line.section(' ', 1, 1);
    }
    return found;
}

} // namespace

class PostgresRecordTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void createsTheSchemaOnceAndLeavesANewerOneAlone();
    void keepsSecretsOutOfTheDatabase();
    void claimsEachSerialOnceAcrossTwoProcesses();
    void passesOverADoneSerialUnlessAgainButNeverAHeldOne();
    void takesOverAVanishedBenchsClaimAfterItsTimeout();
    void keepsResultsWhileTheServerIsAwayAndSendsThemInOrder();

private:
    PostgresServer server_;
    QTemporaryDir folder_;
    QString database_;
    QString uri_;
    int databases_ = 0;
};

void PostgresRecordTest::initTestCase()
{
    if (!server_.start()) {
        // Installed but not starting is a fault of this machine, not a reason to skip.
        if (server_.why().contains("not installed"))
            QSKIP(qPrintable(server_.why()));
        QFAIL(qPrintable("the PostgreSQL server of the test did not start: " + server_.why()));
    }
}

void PostgresRecordTest::init()
{
    // A database and an owner of each test's own; the password travels in the URI.
    database_ = QString("record_%1").arg(++databases_);
    const QString owner = QString("bench_%1").arg(databases_);
    QVERIFY2(server_.createDatabase(database_, owner, "p@ss;word-" + owner), qPrintable(server_.why()));
    uri_ = server_.uri(database_, owner, "p@ss;word-" + owner);
}

void PostgresRecordTest::createsTheSchemaOnceAndLeavesANewerOneAlone()
{
    {
        auto record = openRecord(uri_);
        QVERIFY(record);
        RecordEvent event = rolloutEvent("RO0001");
        QVERIFY2(record->append(event), qPrintable(record->problem().text()));
    }
    // Opened again: the schema is there, the event too.
    auto again = openRecord(uri_, RouterRecord::Access::Read);
    QVERIFY(again);
    QCOMPARE(again->events({})->size(), std::size_t(1));
    again.reset();

    QVERIFY(server_.sql(database_, "UPDATE record_schema SET version = 2"));
    const auto before = server_.dump(database_);
    QVERIFY(before);
    for (const auto access : {RouterRecord::Access::Write, RouterRecord::Access::Read}) {
        QString why;
        RecordProblem problem;
        QVERIFY(!RouterRecord::open(RecordLocation::parse(uri_, why), access, problem));
        QCOMPARE(problem.kind(), RecordProblem::Kind::NewerSchema);
        QVERIFY(!problem.text().contains("p@ss"));
    }
    QCOMPARE(server_.dump(database_), before);
}

void PostgresRecordTest::keepsSecretsOutOfTheDatabase()
{
    auto record = openRecord(uri_);
    QVERIFY(record);
    for (int i = 0; i < 5; ++i) {
        RecordEvent event = rolloutEvent(QString("RO%1").arg(i));
        QVERIFY(record->append(event));
    }
    const auto dump = server_.dump(database_);
    QVERIFY2(dump, qPrintable(server_.why()));
    QVERIFY2(dump->contains(ssid), "the configurations were not recorded at all");
    QVERIFY(!dump->contains(pin));
    QVERIFY(!dump->contains(wifiKey));
}

void PostgresRecordTest::claimsEachSerialOnceAcrossTwoProcesses()
{
    constexpr int serials = 60;
    QProcess first;
    QProcess second;
    for (QProcess* bench : {&first, &second})
        bench->start(KESP_RECORD_WRITER, {"claim", uri_, "600000", "RO", QString::number(serials), "--on-go"});
    for (QProcess* bench : {&first, &second}) {
        while (!bench->canReadLine() && bench->waitForReadyRead(30000)) {
        }
        QCOMPARE(bench->readLine(), QByteArray("ready\n"));
    }
    for (QProcess* bench : {&first, &second})
        bench->write("go\n");
    QByteArray outputs[2];
    int index = 0;
    for (QProcess* bench : {&first, &second}) {
        QVERIFY(bench->waitForFinished(60000));
        outputs[index] = bench->readAllStandardOutput();
        QVERIFY2(bench->exitCode() == 0, outputs[index].constData());
        ++index;
    }
    const QStringList takenFirst = linesOf(outputs[0], "taken");
    const QStringList takenSecond = linesOf(outputs[1], "taken");
    QSet<QString> taken(takenFirst.begin(), takenFirst.end());
    for (const QString& serial : takenSecond)
        QVERIFY2(!taken.contains(serial), qPrintable(serial + " was claimed by both"));
    taken.unite(QSet<QString>(takenSecond.begin(), takenSecond.end()));
    QCOMPARE(taken.size(), serials);
    // Each passed over says who has it.
    QCOMPARE(linesOf(outputs[0], "passed").size() + linesOf(outputs[1], "passed").size(), serials);

    auto record = openRecord(uri_, RouterRecord::Access::Read);
    QVERIFY(record);
    QCOMPARE(record->events({})->size(), std::size_t(serials));
}

void PostgresRecordTest::passesOverADoneSerialUnlessAgainButNeverAHeldOne()
{
    auto record = openRecord(uri_);
    QVERIFY(record);
    QVERIFY(record->claim("RO-0", 10min, false).taken());
    RecordEvent done = rolloutEvent("RO-0");
    QVERIFY(record->finish(done));

    // Another bench: passed over as done, taken with --again.
    QProcess other;
    other.start(KESP_RECORD_WRITER, {"claim", uri_, "600000", "RO", "1"});
    QVERIFY(other.waitForFinished(30000));
    const QString passed = QString::fromUtf8(other.readAllStandardOutput());
    QVERIFY2(passed.startsWith("passed RO-0 RO-0: configured by "), qPrintable(passed));
    QVERIFY(passed.contains("; not configured again (--again takes it)"));
    other.start(KESP_RECORD_WRITER, {"claim", uri_, "600000", "RO", "1", "--again"});
    QVERIFY(other.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()), QString("taken RO-0\n"));

    // Held by another bench right now: not even --again takes it.
    QProcess holder;
    holder.start(KESP_RECORD_WRITER, {"hold", uri_, "RO-H"});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    const RecordClaim held = record->claim("RO-H", 10min, true);
    QCOMPARE(held.verdict, RecordClaim::Verdict::HeldElsewhere);
    QCOMPARE(held.process, holder.processId());
    ::kill(pid_t(holder.processId()), SIGKILL);
    holder.waitForFinished();
}

void PostgresRecordTest::takesOverAVanishedBenchsClaimAfterItsTimeout()
{
    QProcess holder;
    holder.start(KESP_RECORD_WRITER, {"hold", uri_, "RO0007"});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    const qint64 holderProcess = holder.processId();
    ::kill(pid_t(holderProcess), SIGKILL);
    QVERIFY(holder.waitForFinished());

    auto record = openRecord(uri_);
    QVERIFY(record);
    QElapsedTimer waited;
    waited.start();
    const RecordClaim refused = record->claim("RO0007", 1500ms, false);
    QCOMPARE(refused.verdict, RecordClaim::Verdict::HeldElsewhere);
    QCOMPARE(refused.process, holderProcess);
    QCOMPARE(refused.workstation, RouterRecord::workstation());
    QCOMPARE(refused.text(), QString("RO0007: taken by %1 (process %2) at %3; not configured")
                                 .arg(RouterRecord::workstation())
                                 .arg(holderProcess)
                                 .arg(refused.since.toLocalTime().toString("HH:mm:ss")));
    // The vanished bench's claim expires; then it is this bench's.
    QTRY_VERIFY_WITH_TIMEOUT(record->claim("RO0007", 1500ms, false).taken(), 15000);
    QVERIFY(waited.elapsed() >= 1000);
}

void PostgresRecordTest::keepsResultsWhileTheServerIsAwayAndSendsThemInOrder()
{
    const QString local = folder_.filePath("bench.sqlite");
    RecordProblem problem;
    auto outbox = RouterRecord::open(RecordLocation::file(local), RouterRecord::Access::Write, problem);
    QVERIFY(outbox);
    QString why;
    auto recorder = Recorder::open(RecordLocation::parse(uri_, why), std::move(outbox), problem);
    QVERIFY2(recorder, qPrintable(problem.text()));
    QSignalSpy stopped(recorder.get(), &Recorder::stoppedAnswering);
    QSignalSpy again(recorder.get(), &Recorder::answeringAgain);
    const QStringList serials{"RO0003", "RO0001", "RO0002"};
    for (const QString& serial : serials)
        QVERIFY(recorder->claim(serial, 10min, false).taken());

    QVERIFY2(server_.stop(), qPrintable(server_.why()));
    std::vector<RecordEvent> finished;
    for (const QString& serial : serials) {
        RecordEvent event = rolloutEvent(serial);
        QCOMPARE(recorder->finish(event), Recorder::Delivery::Waiting);
        finished.push_back(event);
    }
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!recorder->answering());
    QCOMPARE(recorder->problem().kind(), RecordProblem::Kind::Unreachable);
    QVERIFY(!recorder->problem().text().contains("p@ss"));
    QCOMPARE(recorder->waiting(), 3);
    // No new router while no claim can be made.
    QCOMPARE(recorder->claim("RO0004", 10min, false).verdict, RecordClaim::Verdict::NotRecorded);
    // What waits holds no secret and no password.
    const QByteArray bytes = [&] {
        QFile file(local);
        QFile wal(local + "-wal");
        file.open(QIODevice::ReadOnly);
        wal.open(QIODevice::ReadOnly);
        return file.readAll() + wal.readAll();
    }();
    QVERIFY(bytes.contains(ssid.toUtf8()));
    QVERIFY(!bytes.contains(wifiKey.toUtf8()));
    QVERIFY(!bytes.contains("p@ss"));

    QVERIFY2(server_.start(), qPrintable(server_.why()));
    QTRY_VERIFY_WITH_TIMEOUT(recorder->deliver(), 15000);
    QCOMPARE(again.count(), 1);
    QCOMPARE(again.first().first().toInt(), 3);
    QCOMPARE(stopped.count(), 1);
    QCOMPARE(recorder->waiting(), 0);
    RecordEvent after = rolloutEvent("RO0005");
    QCOMPARE(recorder->append(after), Recorder::Delivery::Recorded);

    // In the order they happened, each once, and the claims ended with their results.
    auto record = openRecord(uri_, RouterRecord::Access::Read);
    QVERIFY(record);
    QStringList order;
    record->events({}, [&](const RecordEvent& event) { order.prepend(event.serialNumber); });
    QCOMPARE(order, serials + QStringList{"RO0005"});
    const auto first = record->event(1);
    QVERIFY(first);
    QCOMPARE(first->uid, finished.front().uid);
    QCOMPARE(first->time, finished.front().time);
    QCOMPARE(*server_.sql(database_, "SELECT string_agg(state, ',' ORDER BY serial_number) FROM claims"),
             QString("configured,configured,configured"));
}

QTEST_GUILESS_MAIN(PostgresRecordTest)
#include "PostgresRecordTest.moc"
