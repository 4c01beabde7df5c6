// The router link against the simulated router, over real sockets.
#include <session/RouterLink.h>

#include "FirmwareImageBytes.h"
#include "LinkRig.h"

#include <session/FirmwareImageFile.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace primitive = kesp::connect::primitive;

// Each test drives a RouterLink either alone, for discovery and failed attempts, or through a Rig
// against a simulator process; a QSignalSpy on each signal records what the link emitted, and
// QTRY_ macros or spy waits keep the event loop running until the asynchronous outcome arrives.
class RouterLinkTest : public QObject
{
    Q_OBJECT

private:
    // Bundles the link under test (api) with a simulator (device) started with the given
    // arguments; the serial filter is left empty, so every announcement passes, and the answer
    // deadlines default unless a test shortens them.
    struct Rig : LinkRig<RouterLink>
    {
        // Tests that make the link give up on an unanswered request pass short deadlines here, so
        // the outcome arrives within the test's waits.
        explicit Rig(QStringList deviceArguments = {}, const AnswerDeadlines& deadlines = {})
            : LinkRig(std::move(deviceArguments), QString(), freeSharedPort(), deadlines)
        {
        }
    };
    // The default datagram carries the model, serial and firmware that
    // connectFromInsideDeviceReportTakesEffect expects back as "KESP-M", "KR0000001" and "2.0.0".
    static void announce(quint16 port, const QByteArray& datagram = "HGUA KESP-M KR0000001 2.0.0")
    {
        announceTo(port, datagram);
    }
    // The :: qualifier reaches the free helper; unqualified, the name would find these static
    // members first and call itself.
    static bool connectToAnnouncedDevice(Rig& rig) { return ::connectToAnnouncedDevice(rig.api); }
    static bool connectToAnnouncedDevice(RouterLink& api) { return ::connectToAnnouncedDevice(api); }

private slots:
    void startsDiscoveringWithoutSignal();
    void operationsRefusedInWrongStates();
    void failedAttemptGivesConnectingThenIdle();
    void connectFromInsideDeviceReportTakesEffect();
    void everyReportGivesASignalPair();
    void responsesCarryUnsignedValuesAndFirmwareAnswerIsNotEmitted();
    void disconnectWaitsForTheEndOfTheConnection();
    void destructionDeliversQueuedRequestAndCloseFrame();
    void unansweredRequestEndsTheConfiguration_data();
    void unansweredRequestEndsTheConfiguration();
    void unreportedFirmwareResultEndsTheConfiguration();
    void answersInTimeKeepTheLinkUp();
    void failedAttemptSaysWhy_data();
    void failedAttemptSaysWhy();
    void attemptGivenUpIsNoProblem();
    void failedConnectListensAgain();
};

// The 100 ms wait lets queued events run, so a stateChanged posted from the constructor would
// still be counted. A discovery port of 0 was asked for, yet the port read back must be nonzero,
// i.e. a real bound port.
void RouterLinkTest::startsDiscoveringWithoutSignal()
{
    RouterLink api({}, 0);
    QSignalSpy states(&api, &RouterLink::stateChanged);
    QCOMPARE(api.state(), QString("Discovering"));
    QCOMPARE(api.property("state").toString(), QString("Discovering"));
    QCOMPARE(api.property("serial").toString(), QString());
    QVERIFY(api.discoveryPort() != 0);
    QVERIFY(qobject_cast<kesp::connect::ConfigurationDiscovery::Observer*>(&api));
    QVERIFY(qobject_cast<kesp::connect::ConfigurationClient::Observer*>(&api));
    QTest::qWait(100);
    QCOMPARE(states.count(), 0);
}

// In Discovering, discover, connect to an empty or unusable URI and sendRequest are all refused,
// and none of them emits stateChanged.
void RouterLinkTest::operationsRefusedInWrongStates()
{
    RouterLink api({}, 0);
    QSignalSpy states(&api, &RouterLink::stateChanged);
    QVERIFY(!api.discover());
    QVERIFY(!api.connect(""));
    QVERIFY(!api.sendRequest(primitive::SGRQ, 0, {}));
    QVERIFY(!api.connect("no uri at all")); // the client cannot be made; nothing escapes
    api.disconnect();
    QCOMPARE(api.state(), QString("Discovering"));
    QCOMPARE(states.count(), 0);

    // Invokable by name as well.
    bool accepted = true;
    // accepted starts true, so a false afterwards shows that the call through the meta-object
    // really returned false.
    QVERIFY(QMetaObject::invokeMethod(&api, "discover", Q_RETURN_ARG(bool, accepted)));
    QVERIFY(!accepted);
}

// Nothing listens on port 1 of ::1, so the attempt fails at once: exactly two state changes,
// Connecting then Idle, and from Idle discovery may start again.
void RouterLinkTest::failedAttemptGivesConnectingThenIdle()
{
    RouterLink api({}, 0);
    QSignalSpy states(&api, &RouterLink::stateChanged);
    // Port 1 on ::1: nobody listens, the attempt fails at once.
    QVERIFY(api.connect("wss://[::1]:1"));
    QVERIFY(!api.connect("wss://[::1]:1")); // not while connecting
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, 10000);
    QCOMPARE(states[0][0].toString(), QString("Connecting"));
    QCOMPARE(states[1][0].toString(), QString("Idle"));
    QVERIFY(api.discover());
    QCOMPARE(api.state(), QString("Discovering"));
}

// Once connected, the report must have had exactly four keys, and the link must hold a peer
// certificate fingerprint, which shows the TLS handshake took place.
void RouterLinkTest::connectFromInsideDeviceReportTakesEffect()
{
    Rig rig;
    QVERIFY(rig.device.start());
    QSignalSpy objects(&rig.api, &RouterLink::configurableObjectDetected);
    QVERIFY(connectToAnnouncedDevice(rig));

    QCOMPARE(objects.count(), 1);
    const QVariantMap data = objects[0][0].toMap();
    QCOMPARE(data.value("model").toString(), QString("KESP-M"));
    QCOMPARE(data.value("serialNumber").toString(), QString("KR0000001"));
    QCOMPARE(data.value("firmwareRevision").toString(), QString("2.0.0"));
    QCOMPARE(data.value("uri").toString(), rig.device.uri());
    QCOMPARE(data.size(), 4);
    QVERIFY(!rig.api.peerCertificateFingerprint().isEmpty());

    // Discovery stopped with the connection: further reports do not arrive.
    announce(rig.api.discoveryPort());
    // 300 ms gives a late datagram time to arrive; the count stays at 1 only if discovery really
    // stopped.
    QTest::qWait(300);
    QCOMPARE(objects.count(), 1);

    QSignalSpy responses(&rig.api, &RouterLink::responseReceived);
    QVERIFY(rig.api.sendRequest(primitive::SGRQ, 0, {}));
    QVERIFY(responses.wait(5000));
    QCOMPARE(responses[0][0].toInt(), int(primitive::SGRS));
    QVERIFY(responses[0][3].toString().contains("network.mobile.apn="));
}

// Two identical announcements give two of each signal, so reports are not merged by serial; with a
// filter, the KR1 report is dropped and only KR2 is emitted.
void RouterLinkTest::everyReportGivesASignalPair()
{
    RouterLink api({}, 0);
    QSignalSpy devices(&api, &RouterLink::configurableDeviceDetected);
    QSignalSpy objects(&api, &RouterLink::configurableObjectDetected);
    announce(api.discoveryPort());
    announce(api.discoveryPort());
    QTRY_COMPARE_WITH_TIMEOUT(objects.count(), 2, 5000);
    QCOMPARE(devices.count(), 2);

    // A serial filter passes only its own device.
    RouterLink filtered("KR2", 0);
    QSignalSpy filteredObjects(&filtered, &RouterLink::configurableObjectDetected);
    announce(filtered.discoveryPort(), "HGUA KESP-M KR1 2.0.0");
    announce(filtered.discoveryPort(), "HGUA KESP-M KR2 2.0.0");
    QTRY_COMPARE_WITH_TIMEOUT(filteredObjects.count(), 1, 5000);
    QCOMPARE(filteredObjects[0][0].toMap().value("serialNumber").toString(), QString("KR2"));
}

// The simulator is told to answer STRQ with 65535, which a signed 16-bit read would turn into -1;
// the response must carry 65535 and echo correlation 1.
void RouterLinkTest::responsesCarryUnsignedValuesAndFirmwareAnswerIsNotEmitted()
{
    Rig rig({"--status", "STRQ:65535"});
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));

    QSignalSpy responses(&rig.api, &RouterLink::responseReceived);
    QVERIFY(rig.api.sendRequest(primitive::STRQ, 1, {}));
    QVERIFY(responses.wait(5000));
    QCOMPARE(responses[0][0].toInt(), int(primitive::STRS));
    QCOMPARE(responses[0][1].toInt(), 1);
    QCOMPARE(responses[0][2].toInt(), 65535);

    // A firmware answer while no upload waits for it is nobody's: neither emitted nor
    // acted on, so the link stays up and later answers still arrive.
    QSignalSpy states(&rig.api, &RouterLink::stateChanged);
    // Sent outside any upload, the FURQ draws a FURS; the test waits for the simulator's own
    // "send" log before polling again, so that the unclaimed answer has really reached the link.
    QVERIFY(rig.api.sendRequest(primitive::FURQ, 0, QString::fromLatin1("\x27\x05\x19\x56")));
    QTRY_COMPARE_WITH_TIMEOUT(rig.device.events("send", "FURS").size(), 1, 5000);
    QVERIFY(rig.api.sendRequest(primitive::STRQ, 1, {}));
    QVERIFY(responses.wait(5000));
    QCOMPARE(responses.count(), 2);
    QCOMPARE(responses[1][0].toInt(), int(primitive::STRS));
    QCOMPARE(states.count(), 0);
    QCOMPARE(rig.device.events("close-frame").size(), 0);
}

// disconnect only starts closing: right after it the state is still Connected, and Idle follows on
// a later event-loop turn; from then on requests are refused and discovery is allowed.
void RouterLinkTest::disconnectWaitsForTheEndOfTheConnection()
{
    Rig rig;
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));
    QSignalSpy states(&rig.api, &RouterLink::stateChanged);
    rig.api.disconnect();
    QCOMPARE(rig.api.state(), QString("Connected"));
    QVERIFY(states.wait(5000));
    QCOMPARE(states[0][0].toString(), QString("Idle"));
    QVERIFY(!rig.api.sendRequest(primitive::SGRQ, 0, {}));
    QVERIFY(rig.api.discover());
}

// The link is destroyed straight after queuing LCFG, with no event loop run between; the simulator
// must still log that LCFG once and then a close frame with no body.
void RouterLinkTest::destructionDeliversQueuedRequestAndCloseFrame()
{
    auto api = std::make_unique<RouterLink>(QString(), freeSharedPort());
    SimulatorProcess device({"--port", QString::number(api->discoveryPort())});
    QVERIFY(device.start());
    QVERIFY(connectToAnnouncedDevice(*api));
    QVERIFY(api->sendRequest(primitive::LCFG, 0, {}));

    api.reset(); // the controller goes; nothing runs its I/O afterwards
    QTRY_VERIFY_WITH_TIMEOUT(!device.events("close-frame").isEmpty(), 5000);
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    QCOMPARE(device.events("close-frame")[0].value("body").toBool(), false);
}

// The request column is both the name handed to the simulator's --no-answer and the test's way to
// pick a body; each row uses its own correlation number.
void RouterLinkTest::unansweredRequestEndsTheConfiguration_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("primitive");
    QTest::addColumn<int>("correlation");
    QTest::newRow("configuration read") << "SGRQ" << int(primitive::SGRQ) << 0;
    QTest::newRow("status read") << "STRQ" << int(primitive::STRQ) << 1;
    QTest::newRow("write") << "SSCQ" << int(primitive::SSCQ) << 2;
}

// With every deadline at 1.5 s, exactly one NoAnswer problem must name the unanswered primitive;
// the link then ends as a cancel does, with one LCFG, one close frame and a single state change to
// Idle, and raises no second problem while closing.
void RouterLinkTest::unansweredRequestEndsTheConfiguration()
{
    QFETCH(QString, request);
    QFETCH(int, primitive);
    QFETCH(int, correlation);
    Rig rig({"--no-answer", request}, AnswerDeadlines::allOf(std::chrono::milliseconds(1500)));
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));
    QSignalSpy problems(&rig.api, &RouterLink::linkProblem);
    QSignalSpy states(&rig.api, &RouterLink::stateChanged);
    // Only the write (SSCQ) carries a body, one key=value line; the reads go empty.
    QVERIFY(rig.api.sendRequest(primitive, correlation, request == "SSCQ" ? "network.lan.ipaddr=192.168.1.2\n" : ""));

    QVERIFY(problems.wait(10000));
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems[0][0].value<LinkProblem::Kind>(), LinkProblem::Kind::NoAnswer);
    QCOMPARE(problems[0][1].toInt(), primitive);
    // Ended as the cancel button ends it: LCFG, then the close frame.
    QTRY_COMPARE_WITH_TIMEOUT(rig.api.state(), QString("Idle"), 5000);
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QCOMPARE(rig.device.events("close-frame").size(), 1);
    QCOMPARE(states.count(), 1);
    QCOMPARE(problems.count(), 1);
}

// The firmware deadline is 2 s and the status deadline 0.5 s, and the simulator answers neither.
// The only problem reported must name FURQ, which shows the unanswered STRQ sent during the upload
// raised none; the completion callback must run exactly once, with false.
void RouterLinkTest::unreportedFirmwareResultEndsTheConfiguration()
{
    // The image leaves in full; the wait for FURS starts then, with its own deadline,
    // and status polls meanwhile are not held against the router.
    AnswerDeadlines deadlines;
    deadlines.firmwareResult = std::chrono::milliseconds(2000);
    deadlines.statusRead = std::chrono::milliseconds(500);
    Rig rig({"--no-answer", "FURQ", "--no-answer", "STRQ"}, deadlines);
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));
    QTemporaryDir directory;
    QFile file(directory.filePath("image.qzw"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 100000 bytes of image data make the transfer long enough for the STRQ below to be sent while
    // the image is still going out.
    file.write(FirmwareImageBytes::image(FirmwareImageBytes::data(100000)));
    file.close();

    QSignalSpy problems(&rig.api, &RouterLink::linkProblem);
    int finishedCalls = 0;
    bool result = true;
    rig.api.uploadFirmware(FirmwareImageFile::read(file.fileName()), nullptr, [&](bool ok) {
        ++finishedCalls;
        result = ok;
    });
    QVERIFY(rig.api.sendRequest(primitive::STRQ, 1, {}));
    QVERIFY(problems.wait(15000));
    QCOMPARE(problems[0][0].value<LinkProblem::Kind>(), LinkProblem::Kind::NoAnswer);
    QCOMPARE(problems[0][1].toInt(), int(primitive::FURQ));
    QTRY_COMPARE_WITH_TIMEOUT(finishedCalls, 1, 5000);
    QVERIFY(!result);
    QTRY_COMPARE_WITH_TIMEOUT(rig.api.state(), QString("Idle"), 5000);
    QCOMPARE(rig.device.events("recv", "FURQ").size(), 1);
    QCOMPARE(rig.device.events("recv", "LCFG").size(), 1);
    QCOMPARE(problems.count(), 1);
}

// Each answer takes 300 ms and a request goes out every 200 ms, so several STRQs are outstanding
// at once, each under its 1.5 s deadline; 15 answers take about 3 s of polling, and neither a
// problem nor a state change may occur.
void RouterLinkTest::answersInTimeKeepTheLinkUp()
{
    // Slow answers within their deadline are no problem, however many are waited for.
    Rig rig({"--delay", "STRQ:300"}, AnswerDeadlines::allOf(std::chrono::milliseconds(1500)));
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));
    QSignalSpy problems(&rig.api, &RouterLink::linkProblem);
    QSignalSpy responses(&rig.api, &RouterLink::responseReceived);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &rig.api, [&] { rig.api.sendRequest(primitive::STRQ, 1, {}); });
    poll.start(200);
    QTRY_VERIFY_WITH_TIMEOUT(responses.count() >= 15, 20000);
    QCOMPARE(problems.count(), 0);
    QCOMPARE(rig.api.state(), QString("Connected"));
}

// Each row pairs a simulator setting that makes the attempt fail with the kind of problem the link
// must report for it.
void RouterLinkTest::failedAttemptSaysWhy_data()
{
    QTest::addColumn<QStringList>("deviceArguments");
    QTest::addColumn<LinkProblem::Kind>("problem");
    QTest::newRow("TLS 1.1 only") << QStringList{"--tls", "1.1"} << LinkProblem::Kind::OutdatedTls;
    QTest::newRow("upgrade refused") << QStringList{"--refuse-upgrade"}
                                     << LinkProblem::Kind::ConnectionRefused;
}

// The link connects straight to the simulator's URI without discovery; the failure must give one
// problem whose primitive is 0, since no request was involved, and exactly two state changes:
// Connecting, then Idle.
void RouterLinkTest::failedAttemptSaysWhy()
{
    QFETCH(QStringList, deviceArguments);
    QFETCH(LinkProblem::Kind, problem);
    Rig rig(deviceArguments);
    QVERIFY(rig.device.start());
    QSignalSpy problems(&rig.api, &RouterLink::linkProblem);
    QSignalSpy states(&rig.api, &RouterLink::stateChanged);
    QVERIFY(rig.api.connect(rig.device.uri()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.api.state(), QString("Idle"), 10000);
    QCOMPARE(problems.count(), 1);
    QCOMPARE(problems[0][0].value<LinkProblem::Kind>(), problem);
    QCOMPARE(problems[0][1].toInt(), 0);
    QCOMPARE(states.count(), 2);
}

// The first refusal is reported as ConnectionRefused; the second attempt, cancelled by disconnect
// before it can fail, must leave the problem count at 1.
void RouterLinkTest::attemptGivenUpIsNoProblem()
{
    // Nobody listens on port 1: refused, and said so. An attempt we give up ourselves
    // is not the router's fault and is not reported.
    RouterLink api({}, 0);
    QSignalSpy problems(&api, &RouterLink::linkProblem);
    QVERIFY(api.connect("wss://[::1]:1"));
    QVERIFY(problems.wait(10000));
    QCOMPARE(problems[0][0].value<LinkProblem::Kind>(), LinkProblem::Kind::ConnectionRefused);
    QTRY_COMPARE_WITH_TIMEOUT(api.state(), QString("Idle"), 5000);

    QVERIFY(api.connect("wss://[::1]:1"));
    api.disconnect();
    QTRY_COMPARE_WITH_TIMEOUT(api.state(), QString("Idle"), 10000);
    QCOMPARE(problems.count(), 1);
}

// From Idle, a URI that yields no client still makes connect return false, yet switches to
// Discovering with exactly one state change, and the next announcement is heard.
void RouterLinkTest::failedConnectListensAgain()
{
    // A client that cannot be made leaves discovery running, from "Discovering" and
    // from "Idle" alike: the next announcement is heard.
    RouterLink api({}, 0);
    QSignalSpy objects(&api, &RouterLink::configurableObjectDetected);
    QVERIFY(!api.connect("wss://no port"));
    QCOMPARE(api.state(), QString("Discovering"));
    announce(api.discoveryPort());
    QVERIFY(objects.wait(5000));

    QVERIFY(api.connect("wss://[::1]:1"));
    QTRY_COMPARE_WITH_TIMEOUT(api.state(), QString("Idle"), 10000);
    QSignalSpy states(&api, &RouterLink::stateChanged);
    QVERIFY(!api.connect("wss://no port"));
    QCOMPARE(api.state(), QString("Discovering"));
    QCOMPARE(states.count(), 1);
    announce(api.discoveryPort());
    QVERIFY(objects.wait(5000));
}

QTEST_MAIN(RouterLinkTest)
#include "RouterLinkTest.moc"
