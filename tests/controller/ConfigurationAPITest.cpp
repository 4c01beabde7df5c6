// The controller headless against the simulated router, over real sockets.
#include <controller/ConfigurationAPI.h>

#include "SimulatorProcess.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace primitive = kesp::connect::primitive;

class ConfigurationAPITest : public QObject
{
    Q_OBJECT

private:
    static void announce(quint16 port, const QByteArray& datagram = "HGUA KESP-M KR0000001 2.0.0")
    {
        QUdpSocket socket;
        socket.writeDatagram(datagram, QHostAddress::LocalHostIPv6, port);
    }

    // A controller whose discovery hears a simulator serving on the discovery port,
    // as a device serves on the port it announces to.
    struct Rig
    {
        explicit Rig(QStringList deviceArguments = {})
            : device(QStringList{"--port", QString::number(api.discoveryPort())} + deviceArguments)
        {
        }
        ConfigurationAPI api{nullptr, {}, 0};
        SimulatorProcess device;
    };

    static bool connectToAnnouncedDevice(ConfigurationAPI& api)
    {
        QObject::connect(&api, &ConfigurationAPI::configurableDeviceDetected, &api,
                         [&api](const kesp::connect::ConfigurableDevice& device) {
                             api.connect(QString::fromStdString(device.uri()));
                         });
        QSignalSpy states(&api, &ConfigurationAPI::stateChanged);
        announce(api.discoveryPort());
        return states.wait(5000) && QTest::qWaitFor([&] { return api.state() == "Connected"; }, 10000);
    }
    static bool connectToAnnouncedDevice(Rig& rig) { return connectToAnnouncedDevice(rig.api); }

private slots:
    void startsDiscoveringWithoutSignal();
    void operationsRefusedInWrongStates();
    void failedAttemptGivesConnectingThenIdle();
    void connectFromInsideDeviceReportTakesEffect();
    void everyReportGivesASignalPair();
    void responsesCarryUnsignedValuesAndFirmwareAnswerIsNotEmitted();
    void linkKeepsRunningUnderModalDialog();
    void disconnectWaitsForTheEndOfTheConnection();
    void destructionDeliversQueuedRequestAndCloseFrame();
};

void ConfigurationAPITest::startsDiscoveringWithoutSignal()
{
    ConfigurationAPI api(nullptr, {}, 0);
    QSignalSpy states(&api, &ConfigurationAPI::stateChanged);
    QCOMPARE(api.state(), QString("Discovering"));
    QCOMPARE(api.property("state").toString(), QString("Discovering"));
    QCOMPARE(api.property("serial").toString(), QString());
    QVERIFY(api.discoveryPort() != 0);
    QVERIFY(qobject_cast<kesp::connect::ConfigurationDiscovery::Observer*>(&api));
    QVERIFY(qobject_cast<kesp::connect::ConfigurationClient::Observer*>(&api));
    QTest::qWait(100);
    QCOMPARE(states.count(), 0);
}

void ConfigurationAPITest::operationsRefusedInWrongStates()
{
    ConfigurationAPI api(nullptr, {}, 0);
    QSignalSpy states(&api, &ConfigurationAPI::stateChanged);
    QVERIFY(!api.discover());
    QVERIFY(!api.connect(""));
    QVERIFY(!api.sendRequest(primitive::SGRQ, 0, {}));
    QVERIFY(!api.connect("no uri at all")); // the client cannot be made; nothing escapes
    api.disconnect();
    QCOMPARE(api.state(), QString("Discovering"));
    QCOMPARE(states.count(), 0);

    // Invokable by name as well.
    bool accepted = true;
    QVERIFY(QMetaObject::invokeMethod(&api, "discover", Q_RETURN_ARG(bool, accepted)));
    QVERIFY(!accepted);
}

void ConfigurationAPITest::failedAttemptGivesConnectingThenIdle()
{
    ConfigurationAPI api(nullptr, {}, 0);
    QSignalSpy states(&api, &ConfigurationAPI::stateChanged);
    // Port 1 on ::1: nobody listens, the attempt fails at once.
    QVERIFY(api.connect("wss://[::1]:1"));
    QVERIFY(!api.connect("wss://[::1]:1")); // not while connecting
    QTRY_COMPARE_WITH_TIMEOUT(states.count(), 2, 10000);
    QCOMPARE(states[0][0].toString(), QString("Connecting"));
    QCOMPARE(states[1][0].toString(), QString("Idle"));
    QVERIFY(api.discover());
    QCOMPARE(api.state(), QString("Discovering"));
}

void ConfigurationAPITest::connectFromInsideDeviceReportTakesEffect()
{
    Rig rig;
    QVERIFY(rig.device.start());
    QSignalSpy objects(&rig.api, &ConfigurationAPI::configurableObjectDetected);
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
    QTest::qWait(300);
    QCOMPARE(objects.count(), 1);

    QSignalSpy responses(&rig.api, &ConfigurationAPI::responseReceived);
    QVERIFY(rig.api.sendRequest(primitive::SGRQ, 0, {}));
    QVERIFY(responses.wait(5000));
    QCOMPARE(responses[0][0].toInt(), int(primitive::SGRS));
    QVERIFY(responses[0][3].toString().contains("network.mobile.apn="));
}

void ConfigurationAPITest::everyReportGivesASignalPair()
{
    ConfigurationAPI api(nullptr, {}, 0);
    QSignalSpy devices(&api, &ConfigurationAPI::configurableDeviceDetected);
    QSignalSpy objects(&api, &ConfigurationAPI::configurableObjectDetected);
    announce(api.discoveryPort());
    announce(api.discoveryPort());
    QTRY_COMPARE_WITH_TIMEOUT(objects.count(), 2, 5000);
    QCOMPARE(devices.count(), 2);

    // A serial filter passes only its own device.
    ConfigurationAPI filtered(nullptr, "KR2", 0);
    QSignalSpy filteredObjects(&filtered, &ConfigurationAPI::configurableObjectDetected);
    announce(filtered.discoveryPort(), "HGUA KESP-M KR1 2.0.0");
    announce(filtered.discoveryPort(), "HGUA KESP-M KR2 2.0.0");
    QTRY_COMPARE_WITH_TIMEOUT(filteredObjects.count(), 1, 5000);
    QCOMPARE(filteredObjects[0][0].toMap().value("serialNumber").toString(), QString("KR2"));
}

void ConfigurationAPITest::responsesCarryUnsignedValuesAndFirmwareAnswerIsNotEmitted()
{
    Rig rig({"--status", "STRQ:65535"});
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));

    QSignalSpy responses(&rig.api, &ConfigurationAPI::responseReceived);
    QVERIFY(rig.api.sendRequest(primitive::STRQ, 1, {}));
    QVERIFY(responses.wait(5000));
    QCOMPARE(responses[0][0].toInt(), int(primitive::STRS));
    QCOMPARE(responses[0][1].toInt(), 1);
    QCOMPARE(responses[0][2].toInt(), 65535);

    // The device answers a firmware request; the controller consumes the answer and closes.
    QSignalSpy states(&rig.api, &ConfigurationAPI::stateChanged);
    QVERIFY(rig.api.sendRequest(primitive::FURQ, 0, QString::fromLatin1("\x27\x05\x19\x56")));
    QVERIFY(states.wait(5000));
    QCOMPARE(states.last()[0].toString(), QString("Idle"));
    QCOMPARE(rig.device.events("send", "FURS").size(), 1);
    QCOMPARE(responses.count(), 1);
    QCOMPARE(rig.device.events("close-frame").size(), 1);
}

void ConfigurationAPITest::linkKeepsRunningUnderModalDialog()
{
    Rig rig;
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));

    // Poll the status as the window does.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &rig.api, [&] { rig.api.sendRequest(primitive::STRQ, 1, {}); });
    poll.start(1000);

    int statusAnswers = 0;
    int answersWhileOpen = 0;
    bool boxShown = false;
    QObject::connect(&rig.api, &ConfigurationAPI::responseReceived, &rig.api, [&](int primitive) {
        if (primitive != int(kesp::connect::primitive::STRS))
            return;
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

    QTRY_VERIFY_WITH_TIMEOUT(statusAnswers >= 1, 5000);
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
    QCOMPARE(rig.api.state(), QString("Connected"));
}

void ConfigurationAPITest::disconnectWaitsForTheEndOfTheConnection()
{
    Rig rig;
    QVERIFY(rig.device.start());
    QVERIFY(connectToAnnouncedDevice(rig));
    QSignalSpy states(&rig.api, &ConfigurationAPI::stateChanged);
    rig.api.disconnect();
    QCOMPARE(rig.api.state(), QString("Connected"));
    QVERIFY(states.wait(5000));
    QCOMPARE(states[0][0].toString(), QString("Idle"));
    QVERIFY(!rig.api.sendRequest(primitive::SGRQ, 0, {}));
    QVERIFY(rig.api.discover());
}

void ConfigurationAPITest::destructionDeliversQueuedRequestAndCloseFrame()
{
    auto api = std::make_unique<ConfigurationAPI>(nullptr, QString(), 0);
    SimulatorProcess device({"--port", QString::number(api->discoveryPort())});
    QVERIFY(device.start());
    QVERIFY(connectToAnnouncedDevice(*api));
    QVERIFY(api->sendRequest(primitive::LCFG, 0, {}));

    api.reset(); // the controller goes; nothing runs its I/O afterwards
    QTRY_VERIFY_WITH_TIMEOUT(!device.events("close-frame").isEmpty(), 5000);
    QCOMPARE(device.events("recv", "LCFG").size(), 1);
    QCOMPARE(device.events("close-frame")[0].value("body").toBool(), false);
}

QTEST_MAIN(ConfigurationAPITest)
#include "ConfigurationAPITest.moc"
