// The client against the simulated router over real TLS WebSocket connections; the
// router's frame log shows what crossed the wire.
#include <boost/asio/io_context.hpp>
#include <connect/ConfigurationClient.h>
#include <connect/Protocol.h>

#include "SimulatorProcess.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QtTest>

#include <memory>

using kesp::connect::ConfigurationClient;
namespace primitive = kesp::connect::primitive;

namespace {

// Holds the arguments of one observer callback, with the payload copied out of its view so it
// outlives the call.
struct Response
{
    quint32 primitive;
    quint32 correlationNumber;
    quint16 status;
    std::string payload;
};

// Counts opens and ends and keeps every response, so tests can check that each is reported exactly
// as often as expected.
class Recorder : public ConfigurationClient::Observer
{
public:
    void onConnected(ConfigurationClient& client) override
    {
        ++connected;
        // With requestOnConnect set, sends a request from inside the callback to show that the
        // connection is already usable there; the result is kept for the test to check.
        if (requestOnConnect)
            sentInsideOnConnected = client.sendRequest(primitive::SGRQ, 0, {});
    }
    void onDisconnected(ConfigurationClient&) override
    {
        ++disconnected;
        disconnectedAfter.restart();
    }
    void onResponseReceived(ConfigurationClient&, std::uint32_t primitive, std::uint32_t correlationNumber,
                            std::uint16_t status, std::string_view payload) override
    {
        responses.push_back({primitive, correlationNumber, status, std::string(payload)});
    }

    int connected = 0;
    int disconnected = 0;
    bool requestOnConnect = false;
    bool sentInsideOnConnected = false;
    QElapsedTimer disconnectedAfter;
    std::vector<Response> responses;
};

} // namespace

class ConfigurationClientTest : public QObject
{
    Q_OBJECT

private:
    boost::asio::io_context io;

    // restart() is needed because run_for leaves the io_context stopped once it runs out of work
    // or time; each call gives the connection at most 10 ms of I/O.
    void pump()
    {
        io.restart();
        io.run_for(std::chrono::milliseconds(10));
    }
    bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        // Hands pump to the shared helper as its step, so the condition is tested between 10 ms
        // slices of the connection's I/O.
        return ::pumpUntil(condition, timeoutMs, [this] { pump(); });
    }
    // Keeps the connection's I/O running for a while without waiting for anything.
    void pumpFor(int ms)
    {
        pumpUntil([] { return false; }, ms);
    }

    std::unique_ptr<ConfigurationClient> connectTo(const SimulatorProcess& device, Recorder& recorder)
    {
        // The client is built on the test's io_context. connect() only starts the attempt, so a
        // returned client may not be open yet; a false connect() yields null.
        auto client = std::make_unique<ConfigurationClient>(device.uri().toStdString(), io);
        client->setObserver(&recorder);
        if (!client->connect())
            return nullptr;
        return client;
    }

    // A client whose connection has opened, or nothing.
    std::unique_ptr<ConfigurationClient> openTo(const SimulatorProcess& device, Recorder& recorder)
    {
        auto client = connectTo(device, recorder);
        if (!client || !pumpUntil([&] { return recorder.connected == 1; }))
            return nullptr;
        return client;
    }

private slots:
    void firstKeepAliveFollowsWhatOnConnectedSentAndRepeatsEveryFourSeconds();
    void longKeepAliveHandsOverExactlyOneMessage();
    void closeSendsOneEmptyCloseFrame();
    void sendRequestRefusedBeforeOpenAndAfterClose();
    void unusableUriThrows();
    void connectionEndsAreReportedExactlyOnce_data();
    void connectionEndsAreReportedExactlyOnce();
    void deviceIgnoringCloseFrameIsCutOffAfterHalfASecond();
    void closeWhileConnectingEndsTheAttempt();
    void junkIsDroppedAndUnknownValuesArriveUnchanged();
    void oversizedMessageEndsConnection();
    void failedAttemptTellsWhy_data();
    void failedAttemptTellsWhy();
    void destroyingOpenClientSendsCloseFrame();
    void withoutObserverConnectionStillKeptAlive();
    void certificateCheckRefusesOtherDevicesBeforeAnythingIsSent();
    void largeMessageLeavesWholeAndItsProgressCanBeFollowed();
    void payloadKeptByItsOwnerLeavesUnchangedAndIsReleasedOnceSent();
};

void ConfigurationClientTest::firstKeepAliveFollowsWhatOnConnectedSentAndRepeatsEveryFourSeconds()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    recorder.requestOnConnect = true;
    auto client = connectTo(device, recorder);
    QVERIFY(client);

    // Two keep-alives take about 4 s after opening; 12 s leaves room for a slow start.
    QVERIFY(pumpUntil([&] { return device.events("recv", "KALV").size() >= 2; }, 12000));
    QCOMPARE(recorder.connected, 1);
    QVERIFY(recorder.sentInsideOnConnected);

    const QList<QJsonObject> received = device.events("recv");
    // The request sent inside onConnected must reach the device before the first keep-alive does.
    QCOMPARE(received[0].value("primitive").toString(), QString("SGRQ"));
    QCOMPARE(received[1].value("primitive").toString(), QString("KALV"));
    // A keep-alive carries no payload, and on the usual 4 s cycle its correlation field holds
    // 8000.
    QCOMPARE(received[1].value("correlation").toVariant().toLongLong(), 8000LL);
    QCOMPARE(received[1].value("length").toInt(), 0);

    const QList<QJsonObject> keepAlives = device.events("recv", "KALV");
    const qint64 gap = keepAlives[1].value("t").toVariant().toLongLong() - keepAlives[0].value("t").toVariant().toLongLong();
    // The bounds around the expected 4000 ms are loose to absorb timer and scheduling jitter.
    QVERIFY2(gap > 3000 && gap < 6000, qPrintable(QString("gap %1 ms").arg(gap)));
    QCOMPARE(keepAlives[1].value("correlation").toVariant().toLongLong(), 8000LL);
    QVERIFY(!recorder.responses.empty());
    QCOMPARE(recorder.responses[0].primitive, primitive::SGRS);
}

void ConfigurationClientTest::longKeepAliveHandsOverExactlyOneMessage()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    auto client = openTo(device, recorder);
    QVERIFY(client);

    client->keepAlive(kesp::connect::firmwareKeepAliveIntervalMs);
    // Well past the usual 4 s cycle, well before the 60 s one.
    pumpFor(6000);

    const QList<QJsonObject> keepAlives = device.events("recv", "KALV");
    // Two keep-alives are expected: the one sent on opening, with 8000, and the one this call
    // hands over, with 120000. A third with 8000 would mean the 4 s cycle was still running. On
    // these figures the correlation field is twice the interval in milliseconds.
    QCOMPARE(keepAlives.size(), 2);
    QCOMPARE(keepAlives[0].value("correlation").toVariant().toLongLong(), 8000LL);
    QCOMPARE(keepAlives[1].value("correlation").toVariant().toLongLong(), 120000LL);
    QCOMPARE(recorder.disconnected, 0);
}

void ConfigurationClientTest::closeSendsOneEmptyCloseFrame()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    auto client = openTo(device, recorder);
    QVERIFY(client);

    client->close();
    // The second close must do nothing, so exactly one close frame and one disconnect follow.
    client->close();
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    pumpFor(300);

    const QList<QJsonObject> closeFrames = device.events("close-frame");
    QCOMPARE(closeFrames.size(), 1);
    // A false body means the close frame arrived empty.
    QCOMPARE(closeFrames[0].value("body").toBool(), false);
    QCOMPARE(recorder.disconnected, 1);
    // The cancelled keep-alive wait sends nothing afterwards.
    QCOMPARE(device.events("recv", "KALV").size(), 1);
}

void ConfigurationClientTest::sendRequestRefusedBeforeOpenAndAfterClose()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    auto client = connectTo(device, recorder);
    QVERIFY(client);
    // While the client is only connecting and not yet open, the request is refused rather than
    // queued, as the empty SGRQ log at the end confirms.
    QVERIFY(!client->sendRequest(primitive::SGRQ, 0, {}));

    QVERIFY(pumpUntil([&] { return recorder.connected == 1; }));
    QVERIFY(client->connect()); // already open: nothing new starts
    client->close();
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    QVERIFY(!client->sendRequest(primitive::SGRQ, 0, {}));
    pumpFor(200);
    QVERIFY(device.events("recv", "SGRQ").isEmpty());
}

void ConfigurationClientTest::unusableUriThrows()
{
    // The URI is parsed at construction, so a bad one fails there with std::system_error instead
    // of at connect().
    QVERIFY_EXCEPTION_THROWN(ConfigurationClient("not a uri", io), std::system_error);
    QVERIFY_EXCEPTION_THROWN(ConfigurationClient("", io), std::system_error);
}

void ConfigurationClientTest::connectionEndsAreReportedExactlyOnce_data()
{
    QTest::addColumn<QStringList>("deviceArguments");
    // The deviceArguments configure the simulator, and opens says whether onConnected should fire
    // before the end.
    QTest::addColumn<bool>("opens");
    QTest::newRow("device closes") << QStringList{"--close-after", "300"} << true;
    QTest::newRow("device vanishes without close frame") << QStringList{"--drop-after", "300"} << true;
    QTest::newRow("upgrade refused") << QStringList{"--refuse-upgrade"} << false;
    // A device offering only TLS 1.1 ends the attempt during the handshake, before the connection
    // opens.
    QTest::newRow("TLS version mismatch") << QStringList{"--tls", "1.1"} << false;
}

void ConfigurationClientTest::connectionEndsAreReportedExactlyOnce()
{
    QFETCH(QStringList, deviceArguments);
    QFETCH(bool, opens);
    SimulatorProcess device(deviceArguments);
    QVERIFY(device.start());
    Recorder recorder;
    auto client = connectTo(device, recorder);
    QVERIFY(client);

    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    // Another half second of I/O gives a duplicate report time to show up.
    pumpFor(500);
    QCOMPARE(recorder.disconnected, 1);
    QCOMPARE(recorder.connected, opens ? 1 : 0);
    // Once the end has been reported, the client refuses requests.
    QVERIFY(!client->sendRequest(primitive::SGRQ, 0, {}));
}

void ConfigurationClientTest::deviceIgnoringCloseFrameIsCutOffAfterHalfASecond()
{
    SimulatorProcess device({"--ignore-close"});
    QVERIFY(device.start());
    Recorder recorder;
    auto client = openTo(device, recorder);
    QVERIFY(client);

    QElapsedTimer sinceClose;
    sinceClose.start();
    client->close();
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    // The lower bound shows that the client waits about half a second for the device to answer its
    // close frame before cutting the connection; the upper bound allows for scheduling.
    QVERIFY2(sinceClose.elapsed() >= 400 && sinceClose.elapsed() < 3000,
             qPrintable(QString("cut off after %1 ms").arg(sinceClose.elapsed())));
}

void ConfigurationClientTest::closeWhileConnectingEndsTheAttempt()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    auto client = connectTo(device, recorder);
    QVERIFY(client);
    client->close(); // still resolving and connecting
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    pumpFor(1000);
    QCOMPARE(recorder.disconnected, 1);
    QCOMPARE(recorder.connected, 0);
    // The device saw no message at all.
    QVERIFY(device.events("recv").isEmpty());

    // Nobody listens on a closed port either.
    const quint16 port = device.port();
    device.terminate();
    Recorder nobody;
    ConfigurationClient orphan(QString("wss://[::1]:%1").arg(port).toStdString(), io);
    orphan.setObserver(&nobody);
    // connect() returns true because it only starts the attempt; the refused connection is
    // reported asynchronously, through onDisconnected alone.
    QVERIFY(orphan.connect());
    QVERIFY(pumpUntil([&] { return nobody.disconnected == 1; }));
    QCOMPARE(nobody.connected, 0);
}

void ConfigurationClientTest::failedAttemptTellsWhy_data()
{
    QTest::addColumn<QStringList>("deviceArguments");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("refuseCertificate");
    QTest::addColumn<int>("failure");
    using Failure = ConfigurationClient::Failure;
    // Each row names a setup and the Failure the client should record. An empty uri means the
    // simulator's own, and refuseCertificate installs a check that always says no.
    QTest::newRow("router speaks only TLS 1.1") << QStringList{"--tls", "1.1"} << QString() << false
                                                << int(Failure::OutdatedTls);
    QTest::newRow("upgrade declined") << QStringList{"--refuse-upgrade"} << QString() << false << int(Failure::Refused);
    // Port 1 on loopback has no listener, which counts as Refused, the same as a declined upgrade.
    QTest::newRow("nobody listens") << QStringList() << QString("wss://[::1]:1") << false << int(Failure::Refused);
    // A name under .invalid never resolves, which gives Unreachable rather than Refused.
    QTest::newRow("name does not resolve") << QStringList() << QString("wss://no-such-router.invalid:5554") << false
                                           << int(Failure::Unreachable);
    QTest::newRow("certificate refused") << QStringList() << QString() << true << int(Failure::CertificateRefused);
    QTest::newRow("connection opened") << QStringList() << QString() << false << int(Failure::None);
}

void ConfigurationClientTest::failedAttemptTellsWhy()
{
    QFETCH(QStringList, deviceArguments);
    QFETCH(QString, uri);
    QFETCH(bool, refuseCertificate);
    QFETCH(int, failure);
    SimulatorProcess device(deviceArguments);
    if (uri.isEmpty()) {
        QVERIFY(device.start());
        uri = device.uri();
    }
    Recorder recorder;
    // A default-constructed check is passed when no refusal is wanted.
    ConfigurationClient::CertificateCheck check;
    if (refuseCertificate)
        check = [](const std::string&) { return false; };
    ConfigurationClient client(uri.toStdString(), io, check);
    client.setObserver(&recorder);
    // Before any attempt, the client reports no failure.
    QCOMPARE(client.failure(), ConfigurationClient::Failure::None);
    QVERIFY(client.connect());
    // Waits for whichever comes first, open or end; 20 s leaves room for the name lookup to fail.
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1 || recorder.connected == 1; }, 20000));
    QCOMPARE(int(client.failure()), failure);
    QCOMPARE(recorder.connected, failure == int(ConfigurationClient::Failure::None) ? 1 : 0);

    // A connection that opened and ended, or an attempt given up, is no failure.
    client.close();
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    QCOMPARE(int(client.failure()), failure);
}

void ConfigurationClientTest::junkIsDroppedAndUnknownValuesArriveUnchanged()
{
    // With --junk, the simulator also sends a text message, a 9-byte message and a message with
    // unknown field values, alongside its ordinary responses.
    SimulatorProcess device({"--junk"});
    QVERIFY(device.start());
    Recorder recorder;
    auto client = connectTo(device, recorder);
    QVERIFY(client);
    QVERIFY(pumpUntil([&] { return !recorder.responses.empty(); }));

    QVERIFY(client->sendRequest(primitive::STRQ, 1, {}));
    QVERIFY(pumpUntil([&] { return recorder.responses.size() == 2; }));
    pumpFor(200);
    QCOMPARE(recorder.responses.size(), size_t(2)); // the text and 9-byte messages are gone
    const Response& unknown = recorder.responses[0];
    // The unknown primitive and the all-ones correlation and status reach the observer exactly as
    // sent.
    QCOMPARE(unknown.primitive, quint32(0x5A5A5A5A));
    QCOMPARE(unknown.correlationNumber, quint32(0xFFFFFFFF));
    QCOMPARE(unknown.status, quint16(0xFFFF));
    QCOMPARE(recorder.responses[1].primitive, primitive::STRS);
    QCOMPARE(recorder.responses[1].correlationNumber, quint32(1));
    // Junk does not end the connection.
    QCOMPARE(recorder.disconnected, 0);
}

void ConfigurationClientTest::oversizedMessageEndsConnection()
{
    SimulatorProcess device({"--oversize", "32000011"});
    QVERIFY(device.start());
    Recorder recorder;
    auto client = connectTo(device, recorder);
    QVERIFY(client);
    // A message of 32000011 bytes ends the connection before any response is reported; 20 s allows
    // for its transfer.
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }, 20000));
    QVERIFY(recorder.responses.empty());
}

void ConfigurationClientTest::destroyingOpenClientSendsCloseFrame()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    auto client = openTo(device, recorder);
    QVERIFY(client);

    // reset() destroys the open client while the io_context still holds its queued work.
    client.reset();
    // The queued close frame still leaves while the I/O runs; nothing calls back.
    QVERIFY(pumpUntil([&] { return !device.events("close-frame").isEmpty(); }));
    QCOMPARE(device.events("close-frame")[0].value("body").toBool(), false);
    // The 700 ms wait outlasts the half-second cut-off, and still no onDisconnected arrives.
    pumpFor(700);
    QCOMPARE(recorder.disconnected, 0);
}

void ConfigurationClientTest::withoutObserverConnectionStillKeptAlive()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    ConfigurationClient client(device.uri().toStdString(), io);
    QVERIFY(client.connect());
    // Without an observer, the keep-alive still goes out and the device still answers the request
    // with SGRS.
    QVERIFY(pumpUntil([&] { return device.events("recv", "KALV").size() == 1; }));
    QVERIFY(client.sendRequest(primitive::SGRQ, 0, {}));
    QVERIFY(pumpUntil([&] { return device.events("send", "SGRS").size() == 1; }));
    // After opening, the peer certificate's fingerprint is available and equals the one the
    // simulator logs when it starts listening.
    QVERIFY(!client.peerCertificateFingerprint().empty());
    QCOMPARE(QString::fromStdString(client.peerCertificateFingerprint()),
             device.events("listening").value(0).value("fingerprint").toString());
}

void ConfigurationClientTest::certificateCheckRefusesOtherDevicesBeforeAnythingIsSent()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    std::string seen;
    Recorder recorder;
    // The check receives the fingerprint and refuses it, so the attempt ends without onConnected
    // and the device logs no open event.
    ConfigurationClient client(device.uri().toStdString(), io, [&](const std::string& fingerprint) {
        seen = fingerprint;
        return false;
    });
    client.setObserver(&recorder);
    QVERIFY(client.connect());
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    QCOMPARE(recorder.connected, 0);
    QCOMPARE(QString::fromStdString(seen), device.events("listening").value(0).value("fingerprint").toString());
    QVERIFY(device.events("open").isEmpty());
}

void ConfigurationClientTest::largeMessageLeavesWholeAndItsProgressCanBeFollowed()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    auto client = openTo(device, recorder);
    QVERIFY(client);
    // sendProgress().message is 0 once nothing is being sent, which here means after the first
    // keep-alive has left; messagesQueued has already counted that one.
    QVERIFY(pumpUntil([&] { return client->sendProgress().message == 0; }));
    QCOMPARE(client->messagesQueued(), std::uint64_t(1)); // the first KALV

    // Not the firmware magic: the device answers FURS with a failure, having taken it all.
    std::string image(24 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 2654435761u) >> 13);
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromRawData(image.data(), int(image.size())),
                                                       QCryptographicHash::Sha256).toHex();
    QVERIFY(client->sendRequest(primitive::FURQ, 0, image));
    // The request becomes message number 2, matching the count from messagesQueued.
    QCOMPARE(client->messagesQueued(), std::uint64_t(2));
    // Progress counts the whole message: the payload plus a 10-byte header, the same as the 4 + 4
    // + 2 bytes of primitive, correlation and status.
    const std::uint64_t size = image.size() + 10;

    // Progress is sampled once before any pumping, then after every 10 ms slice until the message
    // has left.
    std::vector<ConfigurationClient::SendProgress> seen{client->sendProgress()};
    QVERIFY(pumpUntil([&] {
        seen.push_back(client->sendProgress());
        return seen.back().message == 0;
    }, 30000));
    QCOMPARE(seen.front().message, std::uint64_t(2));
    QCOMPARE(seen.front().size, size);
    bool between = false;
    // Every middle sample must name message 2, must never go backwards and must never pass the
    // total. At least one sample must fall strictly between 0 and the total, so that progress is
    // visible and not just its start and end.
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
        QCOMPARE(seen[i].message, std::uint64_t(2));
        QCOMPARE(seen[i].size, size);
        QVERIFY(seen[i].sent >= seen[i - 1].sent);
        QVERIFY(seen[i].sent <= size);
        between = between || (seen[i].sent > 0 && seen[i].sent < size);
    }
    QVERIFY2(between, "no figure between the first and the last byte");
    // After the message has left, sent resets to 0 along with message.
    QCOMPARE(seen.back().sent, std::uint64_t(0));

    QVERIFY(pumpUntil([&] { return !device.events("recv", "FURQ").isEmpty(); }, 30000));
    const QJsonObject received = device.events("recv", "FURQ").first();
    QCOMPARE(received.value("length").toVariant().toLongLong(), qint64(image.size()));
    // The matching length and digest show that the payload arrived whole and unchanged.
    QCOMPARE(received.value("sha256").toString(), QString::fromLatin1(digest));
    QVERIFY(pumpUntil([&] { return !recorder.responses.empty(); }));
    QCOMPARE(recorder.responses.back().primitive, primitive::FURS);
}

void ConfigurationClientTest::payloadKeptByItsOwnerLeavesUnchangedAndIsReleasedOnceSent()
{
    SimulatorProcess device;
    QVERIFY(device.start());
    Recorder recorder;
    auto client = openTo(device, recorder);
    QVERIFY(client);

    // The shared_ptr is the owner: sendRequest gets a view of its bytes plus the owner that keeps
    // those bytes alive.
    auto image = std::make_shared<std::string>(3 * 1024 * 1024 + 5, '\0');
    for (std::size_t i = 0; i < image->size(); ++i)
        (*image)[i] = static_cast<char>(i * 131 + (i >> 11));
    // The copy and the weak owner let the test check contents and release without keeping the
    // image alive itself.
    const std::string copy = *image;
    const std::weak_ptr<std::string> owner = image;
    const std::string_view bytes(*image);
    // After the move, only the client holds the image, so owner expiring means the client let it
    // go once the bytes had left.
    QVERIFY(client->sendRequest(primitive::FURQ, 0, bytes, std::move(image)));
    QVERIFY(!owner.expired()); // the client holds it while the bytes leave
    QVERIFY(pumpUntil([&] { return owner.expired(); }, 30000));

    QVERIFY(pumpUntil([&] { return !device.events("recv", "FURQ").isEmpty(); }, 30000));
    const QJsonObject received = device.events("recv", "FURQ").first();
    QCOMPARE(received.value("correlation").toInt(), 0);
    QCOMPARE(received.value("length").toVariant().toLongLong(), qint64(copy.size()));
    QCOMPARE(received.value("sha256").toString(),
             QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromRawData(copy.data(), int(copy.size())),
                                                          QCryptographicHash::Sha256)
                                     .toHex()));

    // Refused like any other request once the connection has ended; the owner is let go.
    client->close();
    QVERIFY(pumpUntil([&] { return recorder.disconnected == 1; }));
    auto late = std::make_shared<std::string>("late");
    const std::weak_ptr<std::string> lateOwner = late;
    const std::string_view lateBytes(*late);
    // Once the connection has ended, the request is refused and the owner passed in is released at
    // once rather than kept.
    QVERIFY(!client->sendRequest(primitive::FURQ, 0, lateBytes, std::move(late)));
    QVERIFY(lateOwner.expired());
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(ConfigurationClientTest)
#include "ConfigurationClientTest.moc"
