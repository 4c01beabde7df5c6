// The router workflow both the window and kesp-cli run on, against the simulated router
// over real sockets: admission by firmware and the retry pause, the configuration and
// status reads, a write with its read-back, the end, and a router gone wrong (answers
// in the wrong form, floods, frames that lie). What the window and the command line make
// of each outcome their own tests show.
#include <session/RouterWorkflow.h>

#include "EventLoopWatch.h"
#include "FreePort.h"
#include "SimulatorProcess.h"

#include <connect/Protocol.h>
#include <model/ConfigurationKeys.h>

#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

using State = RouterWorkflow::State;

// Short enough that waiting for one to pass costs the test little, long enough that a
// router on this machine answers well within it however busy the machine is.
constexpr std::chrono::milliseconds shortDeadline{1500};

// The workflow of a program whose discovery hears a simulator serving on the discovery
// port, as a device serves on the port it announces to.
struct Rig
{
    explicit Rig(QStringList deviceArguments = {}, const AnswerDeadlines& deadlines = {})
        : workflow({}, freeSharedPort(), deadlines)
        , device(QStringList{"--port", QString::number(workflow.discoveryPort())} + deviceArguments)
    {
    }
    void announce(const QString& firmware = QStringLiteral("2.0.0"))
    {
        QUdpSocket socket;
        socket.writeDatagram("HGUA KESP-M KR0000001 " + firmware.toLatin1(), QHostAddress::LocalHostIPv6,
                             workflow.discoveryPort());
    }
    // The primitives the router received, keep-alives left out.
    QStringList requests() const
    {
        QStringList names;
        for (const QJsonObject& event : device.events("recv")) {
            if (event.value("primitive").toString() != QLatin1String("KALV"))
                names << event.value("primitive").toString();
        }
        return names;
    }
    RouterWorkflow workflow;
    SimulatorProcess device;
};

enum class Outcome { ConfigurationRead, AnswerMissing, LinkEnded };

} // namespace

Q_DECLARE_METATYPE(Outcome)

class RouterWorkflowTest : public QObject
{
    Q_OBJECT

private slots:
    void admitsTheFirstRouterHeardAndReadsIt();
    void refusesByFirmware_data();
    void refusesByFirmware();
    void failedRouterWaitsOutTheRetryPause();
    void applyReadsBackAndNamesWhatWasNotTaken();
    void refusedConfigurationReadEndsTheConfiguration();
    void leaveSendsLcfgThenCloses();
    void linkKeepsRunningUnderAModalDialog();
    void survivesAHostileRouter_data();
    void survivesAHostileRouter();
};

void RouterWorkflowTest::admitsTheFirstRouterHeardAndReadsIt()
{
    Rig rig;
    QVERIFY(rig.device.start());
    rig.workflow.setStatusPeriod(RouterWorkflow::statusPeriod);
    QSignalSpy admitted(&rig.workflow, &RouterWorkflow::admitted);
    QSignalSpy read(&rig.workflow, &RouterWorkflow::configurationRead);
    QSignalSpy status(&rig.workflow, &RouterWorkflow::statusRead);
    rig.announce();
    QVERIFY(admitted.wait(5000));
    QCOMPARE(rig.workflow.device().serialNumber, QString("KR0000001"));
    QCOMPARE(rig.workflow.device().firmwareRevision, QString("2.0.0"));
    QVERIFY(rig.workflow.device().uri.startsWith("wss://"));
    // A second announcement while connected admits nothing more.
    rig.announce();

    QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    QCOMPARE(rig.workflow.state(), State::Ready);
    QCOMPARE(rig.workflow.configuration().value("network.lan.ipaddr"), QString("192.168.1.1"));
    QVERIFY(read[0][1].toString().contains("network.lan.ipaddr=192.168.1.1\n"));
    QVERIFY(status[0][0].value<ConfigurationMap>().contains("interface.mobile.rssi"));
    // The configuration is asked for first, the status with it, then every 2 s.
    QCOMPARE(rig.requests().mid(0, 2), QStringList({"SGRQ", "STRQ"}));
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 2, 5000);
    QCOMPARE(admitted.size(), 1);
}

void RouterWorkflowTest::refusesByFirmware_data()
{
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("confirm");   // what the owner answers to an unofficial release
    QTest::addColumn<bool>("admitted");
    QTest::addColumn<bool>("asked");
    QTest::newRow("official") << "2.0.0" << false << true << false;
    QTest::newRow("too new") << "3.0.0" << true << false << false;
    QTest::newRow("unofficial, confirmed") << "2.0.0-beta2.5" << true << true << true;
    QTest::newRow("unofficial, declined") << "2.0.0-beta2.5" << false << false << true;
}

void RouterWorkflowTest::refusesByFirmware()
{
    QFETCH(QString, firmware);
    QFETCH(bool, confirm);
    QFETCH(bool, admitted);
    QFETCH(bool, asked);
    Rig rig;
    QVERIFY(rig.device.start());
    int questions = 0;
    rig.workflow.setConfirmUnofficial([&](const DeviceIdentity& device) {
        ++questions;
        return device.firmwareRevision == firmware && confirm;
    });
    QSignalSpy admissions(&rig.workflow, &RouterWorkflow::admitted);
    QSignalSpy refusals(&rig.workflow, &RouterWorkflow::refused);
    QSignalSpy heard(&rig.workflow, &RouterWorkflow::heard);
    for (int i = 0; i < 3; ++i)
        rig.announce(firmware);
    QTRY_VERIFY_WITH_TIMEOUT(admissions.size() + refusals.size() > 0, 5000);
    QTest::qWait(300);
    // However often it announces itself, a router is judged once.
    QCOMPARE(heard.size(), 1);
    QCOMPARE(admissions.size(), admitted ? 1 : 0);
    QCOMPARE(refusals.size(), admitted ? 0 : 1);
    QCOMPARE(questions, asked ? 1 : 0);
    if (admitted)
        QTRY_VERIFY_WITH_TIMEOUT(rig.workflow.connected(), 10000);
    else
        QCOMPARE(rig.workflow.state(), State::Listening);
}

void RouterWorkflowTest::failedRouterWaitsOutTheRetryPause()
{
    // The router announces a port nobody listens on: each attempt fails the same way.
    // A fixed port, since listening again on port 0 would pick another one each time and
    // with it another router address.
    quint16 port = 0;
    {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::AnyIPv6), 0));
        port = probe.localPort();
    }
    RouterWorkflow workflow({}, port);
    workflow.setRetryInterval(std::chrono::milliseconds(1500));
    QSignalSpy failures(&workflow, &RouterWorkflow::problem);
    QSignalSpy admitted(&workflow, &RouterWorkflow::admitted);
    // As the window does: listening again whenever a connection has ended.
    QObject::connect(&workflow, &RouterWorkflow::stateChanged, &workflow, [&](State state) {
        if (state == State::Idle)
            workflow.listen();
    });
    QUdpSocket socket;
    QTimer announcing;
    QObject::connect(&announcing, &QTimer::timeout, [&] {
        socket.writeDatagram("HGUA KESP-M KR0000001 2.0.0", QHostAddress::LocalHostIPv6, workflow.discoveryPort());
    });
    // The announcement names the port it came to; here one where no simulator serves.
    announcing.start(100);
    QVERIFY(failures.wait(10000));
    QVERIFY(failures[0][0].value<LinkProblem>().isFailedAttempt());
    QCOMPARE(failures[0][1].toBool(), false);
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    QVERIFY(failures.wait(10000));
    // Announced ten times a second, tried again only after the pause; the same failure
    // of the same router is a repeat its owner has told already.
    QVERIFY2(sinceFailure.elapsed() >= 1400, qPrintable(QString::number(sinceFailure.elapsed())));
    QCOMPARE(failures[1][1].toBool(), true);
    QCOMPARE(admitted.size(), 2);
}

void RouterWorkflowTest::applyReadsBackAndNamesWhatWasNotTaken()
{
    // The router answers the write as taken but keeps its SSID.
    Rig rig({"--ignore-key", ConfigurationKeys::wifiSsid});
    QVERIFY(rig.device.start());
    rig.announce();
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow.state(), State::Ready, 10000);
    const ConfigurationMap before = rig.workflow.configuration();
    const WritePlan plan = WritePlan::prepare(
        before, {{ConfigurationKeys::dhcpLimit, "42"}, {ConfigurationKeys::wifiSsid, "Halle B"}}, "2.0.0");
    QVERIFY(plan.isSound());
    // Nothing leaves for an empty plan.
    QVERIFY(!rig.workflow.apply(WritePlan::prepare(before, {}, "2.0.0")));
    QSignalSpy applied(&rig.workflow, &RouterWorkflow::applied);
    QSignalSpy read(&rig.workflow, &RouterWorkflow::configurationRead);
    QVERIFY(rig.workflow.apply(plan));
    QCOMPARE(rig.workflow.state(), State::Writing);
    QVERIFY(applied.wait(10000));

    // Read back before the result is told, so whoever shows the form shows what the
    // router holds.
    QCOMPARE(read.size(), 1);
    const ApplyResult result = applied[0][0].value<ApplyResult>();
    QCOMPARE(result.writeStatus, 0);
    QCOMPARE(result.before, before);
    QCOMPARE(result.after.value(ConfigurationKeys::dhcpLimit), QString("42"));
    QCOMPARE(result.notTaken, QStringList({ConfigurationKeys::wifiSsid}));
    QVERIFY(!result.taken());
    QCOMPARE(rig.workflow.state(), State::Ready);
    QCOMPARE(rig.workflow.configuration(), result.after);
    const QList<QJsonObject> writes = rig.device.events("recv", "SSCQ");
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].value("correlation").toInt(), int(kesp::connect::correlation::SSCQ));
    QCOMPARE(writes[0].value("payload").toString(), QString("dhcp.lan.limit=42\nwireless.radio0_ap.ssid=Halle B\n"));
    QCOMPARE(rig.requests().mid(1), QStringList({"SSCQ", "SGRQ"}));
}

void RouterWorkflowTest::refusedConfigurationReadEndsTheConfiguration()
{
    Rig rig({"--status", "SGRQ:3"});
    QVERIFY(rig.device.start());
    QSignalSpy problems(&rig.workflow, &RouterWorkflow::problem);
    QSignalSpy read(&rig.workflow, &RouterWorkflow::configurationRead);
    rig.announce();
    QVERIFY(problems.wait(10000));
    const LinkProblem problem = problems[0][0].value<LinkProblem>();
    QCOMPARE(problem, LinkProblem::refused(LinkProblem::Request::ConfigurationRead, 3));
    QCOMPARE(problem.text(), QString("the router answered the configuration read with status 3"));
    QVERIFY(problem.sentence().contains("(Status 3)"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow.state(), State::Idle, 10000);
    QCOMPARE(rig.requests(), QStringList({"SGRQ", "LCFG"}));
    QCOMPARE(read.size(), 0);
}

void RouterWorkflowTest::leaveSendsLcfgThenCloses()
{
    Rig rig;
    QVERIFY(rig.device.start());
    rig.announce();
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow.state(), State::Ready, 10000);
    rig.workflow.leave();
    QCOMPARE(rig.workflow.state(), State::Leaving);
    QTRY_COMPARE_WITH_TIMEOUT(rig.workflow.state(), State::Idle, 10000);
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("close-frame").size(), 1, 5000);
}

void RouterWorkflowTest::linkKeepsRunningUnderAModalDialog()
{
    Rig rig;
    QVERIFY(rig.device.start());
    // Read the status every second, as the window's alignment view does.
    rig.workflow.setStatusPeriod(RouterWorkflow::alignmentStatusPeriod);
    int statusAnswers = 0;
    int answersWhileOpen = 0;
    bool boxShown = false;
    QObject::connect(&rig.workflow, &RouterWorkflow::statusRead, &rig.workflow, [&] {
        ++statusAnswers;
        if (boxShown) {
            ++answersWhileOpen;
            return;
        }
        boxShown = true;
        QMessageBox box(QMessageBox::Warning, "PIN", "modal");
        QTimer::singleShot(10000, &box, &QMessageBox::accept);
        box.exec();
        boxShown = false;
    });
    rig.announce();

    QTRY_VERIFY_WITH_TIMEOUT(statusAnswers >= 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!boxShown, 15000);
    QVERIFY2(answersWhileOpen >= 5, qPrintable(QString("%1 answers while open").arg(answersWhileOpen)));

    // Keep-alives kept leaving every ~4 s while the box was open, and the link stayed up.
    const QList<QJsonObject> keepAlives = rig.device.events("recv", "KALV");
    QVERIFY(keepAlives.size() >= 3);
    for (int i = 1; i < keepAlives.size(); ++i) {
        const qint64 gap = keepAlives[i].value("t").toVariant().toLongLong()
            - keepAlives[i - 1].value("t").toVariant().toLongLong();
        QVERIFY2(gap < 6000, qPrintable(QString("keep-alive gap %1 ms").arg(gap)));
    }
    QVERIFY(rig.workflow.connected());
}

void RouterWorkflowTest::survivesAHostileRouter_data()
{
    QTest::addColumn<QStringList>("deviceArguments");
    QTest::addColumn<Outcome>("outcome");
    // Answers nobody can take: the configuration read runs into its deadline.
    QTest::newRow("text answers") << QStringList{"--text-answers"} << Outcome::AnswerMissing;
    QTest::newRow("wrong correlation numbers") << QStringList{"--wrong-correlation"} << Outcome::AnswerMissing;
    QTest::newRow("frame length that lies") << QStringList{"--lying-length", "1000"} << Outcome::AnswerMissing;
    // Floods: the event loop keeps its turn and the deadline still ends the connection.
    QTest::newRow("flood of small frames") << QStringList{"--flood", "10"} << Outcome::AnswerMissing;
    QTest::newRow("flood of maximum-size messages") << QStringList{"--flood", "32000000"} << Outcome::AnswerMissing;
    QTest::newRow("flood of pings") << QStringList{"--ping-flood"} << Outcome::AnswerMissing;
    // A frame longer than any message we take ends the connection at its header.
    QTest::newRow("frame length beyond the limit") << QStringList{"--lying-length", "4000000000"}
                                                   << Outcome::LinkEnded;
    // Slow or strange, but answers.
    QTest::newRow("answers dripped a byte at a time") << QStringList{"--drip", "1"} << Outcome::ConfigurationRead;
    QTest::newRow("junk before the answers") << QStringList{"--junk"} << Outcome::ConfigurationRead;
    QTest::newRow("answers nobody asked for") << QStringList{"--unsolicited", "50"} << Outcome::ConfigurationRead;
}

void RouterWorkflowTest::survivesAHostileRouter()
{
    QFETCH(QStringList, deviceArguments);
    QFETCH(Outcome, outcome);
    // Rows that end at the deadline wait for the short one; the others get all the time
    // their slow answers may need on a busy machine (they end as soon as the answer is in).
    Rig rig(deviceArguments, AnswerDeadlines::allOf(outcome == Outcome::AnswerMissing
                                                        ? shortDeadline
                                                        : std::chrono::milliseconds(15000)));
    QVERIFY(rig.device.start());
    EventLoopWatch watch;
    QSignalSpy read(&rig.workflow, &RouterWorkflow::configurationRead);
    QSignalSpy problems(&rig.workflow, &RouterWorkflow::problem);
    rig.announce();

    switch (outcome) {
    case Outcome::ConfigurationRead:
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 20000);
        QVERIFY(read[0][1].toString().contains("network.lan.ipaddr="));
        // Answers nobody asked for are dropped, not delivered as a second read.
        QTest::qWait(300);
        QCOMPARE(read.size(), 1);
        QCOMPARE(problems.size(), 0);
        QCOMPARE(rig.workflow.state(), State::Ready);
        break;
    case Outcome::AnswerMissing:
        QTRY_COMPARE_WITH_TIMEOUT(problems.size(), 1, 30000);
        QCOMPARE(problems[0][0].value<LinkProblem>(),
                 LinkProblem::noAnswer(LinkProblem::Request::ConfigurationRead, shortDeadline));
        QTRY_COMPARE_WITH_TIMEOUT(rig.workflow.state(), State::Idle, 15000);
        QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
        QCOMPARE(read.size(), 0);
        break;
    case Outcome::LinkEnded:
        QTRY_COMPARE_WITH_TIMEOUT(rig.workflow.state(), State::Idle, 15000);
        QCOMPARE(read.size(), 0);
        break;
    }
    // However fast the router sent, the event loop kept its turn: a frozen loop shows
    // as a gap of seconds.
    QVERIFY(watch.ticks > 0);
    QVERIFY2(watch.longestGap < 1500, qPrintable(QString("event loop stood still for %1 ms").arg(watch.longestGap)));
}

QTEST_MAIN(RouterWorkflowTest)
#include "RouterWorkflowTest.moc"
