// The router session both the window and kesp-cli hold, against the simulated router
// over real sockets: admission by firmware and the retry pause, typed requests, and a
// router gone wrong (answers in the wrong form, floods, frames that lie). What the
// window and the command line make of each outcome their own tests show.
#include <session/RouterSession.h>

#include "EventLoopWatch.h"
#include "FreePort.h"
#include "SimulatorProcess.h"

#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace primitive = kesp::connect::primitive;

namespace {

// Short enough that waiting for one to pass costs the test little, long enough that a
// router on this machine answers well within it however busy the machine is.
constexpr std::chrono::milliseconds shortDeadline{1500};

// The session of a program whose discovery hears a simulator serving on the discovery
// port, as a device serves on the port it announces to.
struct Rig
{
    explicit Rig(QStringList deviceArguments = {}, const AnswerDeadlines& deadlines = {})
        : link({}, freeSharedPort(), deadlines)
        , session(link)
        , device(QStringList{"--port", QString::number(link.discoveryPort())} + deviceArguments)
    {
    }
    void announce(const QString& firmware = QStringLiteral("2.0.0"))
    {
        QUdpSocket socket;
        socket.writeDatagram("HGUA KESP-M KR0000001 " + firmware.toLatin1(), QHostAddress::LocalHostIPv6,
                             link.discoveryPort());
    }
    RouterLink link;
    RouterSession session;
    SimulatorProcess device;
};

enum class Outcome { ConfigurationRead, AnswerMissing, LinkEnded };

} // namespace

Q_DECLARE_METATYPE(Outcome)

class RouterSessionTest : public QObject
{
    Q_OBJECT

private slots:
    void admitsTheFirstRouterHeardAndReadsIt();
    void refusesByFirmware_data();
    void refusesByFirmware();
    void failedRouterWaitsOutTheRetryPause();
    void leaveSendsLcfgThenCloses();
    void survivesAHostileRouter_data();
    void survivesAHostileRouter();
};

void RouterSessionTest::admitsTheFirstRouterHeardAndReadsIt()
{
    Rig rig;
    QVERIFY(rig.device.start());
    QSignalSpy admitted(&rig.session, &RouterSession::admitted);
    QSignalSpy read(&rig.session, &RouterSession::configurationRead);
    QSignalSpy status(&rig.session, &RouterSession::statusRead);
    rig.announce();
    QVERIFY(admitted.wait(5000));
    QCOMPARE(rig.session.device().serialNumber, QString("KR0000001"));
    QCOMPARE(rig.session.device().firmwareRevision, QString("2.0.0"));
    QVERIFY(rig.session.device().uri.startsWith("wss://"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.session.connected(), 10000);
    // A second announcement while connected admits nothing more.
    rig.announce();

    QVERIFY(rig.session.readConfiguration());
    QVERIFY(rig.session.readStatus());
    QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(status.size(), 1, 10000);
    QCOMPARE(read[0][0].toInt(), 0);
    QVERIFY(read[0][1].toString().contains("network.lan.ipaddr=192.168.1.1\n"));
    QVERIFY(status[0][1].toString().contains("interface.mobile.rssi="));

    QSignalSpy written(&rig.session, &RouterSession::written);
    QVERIFY(rig.session.write("dhcp.lan.limit=42\n"));
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 10000);
    QCOMPARE(written[0][0].toInt(), 0);
    QCOMPARE(admitted.size(), 1);
    const QList<QJsonObject> writes = rig.device.events("recv", "SSCQ");
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes[0].value("correlation").toInt(), int(kesp::connect::correlation::SSCQ));
}

void RouterSessionTest::refusesByFirmware_data()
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

void RouterSessionTest::refusesByFirmware()
{
    QFETCH(QString, firmware);
    QFETCH(bool, confirm);
    QFETCH(bool, admitted);
    QFETCH(bool, asked);
    Rig rig;
    QVERIFY(rig.device.start());
    int questions = 0;
    rig.session.setConfirmUnofficial([&](const DeviceIdentity& device) {
        ++questions;
        return device.firmwareRevision == firmware && confirm;
    });
    QSignalSpy admissions(&rig.session, &RouterSession::admitted);
    QSignalSpy refusals(&rig.session, &RouterSession::refused);
    QSignalSpy heard(&rig.session, &RouterSession::heard);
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
        QTRY_VERIFY_WITH_TIMEOUT(rig.session.connected(), 10000);
    else
        QCOMPARE(rig.link.state(), QString("Discovering"));
}

void RouterSessionTest::failedRouterWaitsOutTheRetryPause()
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
    RouterLink link({}, port);
    RouterSession session(link);
    session.setRetryInterval(std::chrono::milliseconds(1500));
    QSignalSpy failures(&session, &RouterSession::connectionFailed);
    QSignalSpy admitted(&session, &RouterSession::admitted);
    // As the window does: listening again whenever a connection has ended.
    QObject::connect(&link, &RouterLink::stateChanged, &link, [&](const QString& state) {
        if (state == "Idle")
            link.discover();
    });
    QUdpSocket socket;
    QTimer announcing;
    QObject::connect(&announcing, &QTimer::timeout, [&] {
        socket.writeDatagram("HGUA KESP-M KR0000001 2.0.0", QHostAddress::LocalHostIPv6, link.discoveryPort());
    });
    // The announcement names the port it came to; here one where no simulator serves.
    announcing.start(100);
    QVERIFY(failures.wait(10000));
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

void RouterSessionTest::leaveSendsLcfgThenCloses()
{
    Rig rig;
    QVERIFY(rig.device.start());
    rig.announce();
    QTRY_VERIFY_WITH_TIMEOUT(rig.session.connected(), 10000);
    rig.session.leave();
    QTRY_COMPARE_WITH_TIMEOUT(rig.link.state(), QString("Idle"), 10000);
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("close-frame").size(), 1, 5000);
}

void RouterSessionTest::survivesAHostileRouter_data()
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

void RouterSessionTest::survivesAHostileRouter()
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
    QSignalSpy read(&rig.session, &RouterSession::configurationRead);
    QSignalSpy missing(&rig.session, &RouterSession::answerMissing);
    QSignalSpy states(&rig.link, &RouterLink::stateChanged);
    // As the window does: the configuration read as soon as the router is connected.
    QObject::connect(&rig.link, &RouterLink::stateChanged, &rig.session, [&](const QString& state) {
        if (state == "Connected")
            rig.session.readConfiguration();
    });
    rig.announce();

    switch (outcome) {
    case Outcome::ConfigurationRead:
        QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 20000);
        QCOMPARE(read[0][0].toInt(), 0);
        QVERIFY(read[0][1].toString().contains("network.lan.ipaddr="));
        // Answers nobody asked for are dropped, not delivered as a second read.
        QTest::qWait(300);
        QCOMPARE(read.size(), 1);
        QCOMPARE(missing.size(), 0);
        QCOMPARE(rig.link.state(), QString("Connected"));
        break;
    case Outcome::AnswerMissing:
        QTRY_COMPARE_WITH_TIMEOUT(missing.size(), 1, 30000);
        QCOMPARE(missing[0][0].value<quint32>(), primitive::SGRQ);
        QTRY_COMPARE_WITH_TIMEOUT(rig.link.state(), QString("Idle"), 15000);
        QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
        QCOMPARE(read.size(), 0);
        break;
    case Outcome::LinkEnded:
        QTRY_COMPARE_WITH_TIMEOUT(rig.link.state(), QString("Idle"), 15000);
        QCOMPARE(read.size(), 0);
        break;
    }
    // However fast the router sent, the event loop kept its turn: a frozen loop shows
    // as a gap of seconds.
    QVERIFY(watch.ticks > 0);
    QVERIFY2(watch.longestGap < 1500, qPrintable(QString("event loop stood still for %1 ms").arg(watch.longestGap)));
}

QTEST_MAIN(RouterSessionTest)
#include "RouterSessionTest.moc"
