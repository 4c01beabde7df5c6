#include <connect/ConfigurationDiscovery.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace asio = boost::asio;
using asio::ip::udp;
using kesp::connect::ConfigurationDiscovery;

namespace {

struct Heard
{
    std::string model, serial, firmware, uri;
};

class Recorder : public ConfigurationDiscovery::Observer
{
public:
    void onDeviceDetected(ConfigurationDiscovery& discovery, const ConfigurationDiscovery::Device& device) override
    {
        heard.push_back({device.model(), device.serialNumber(), device.firmwareRevision(), device.uri()});
        if (stopAfterFirst)
            discovery.stop();
    }

    std::vector<Heard> heard;
    bool stopAfterFirst = false;
};

class DiscoveryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        discovery.setObserver(&recorder);
        ASSERT_TRUE(discovery.start());
        ASSERT_NE(discovery.localPort(), 0);
        sender.open(udp::v6());
    }

    void send(const std::string& datagram)
    {
        sender.send_to(asio::buffer(datagram), udp::endpoint(asio::ip::make_address("::1"), discovery.localPort()));
    }

    // Runs the io_context until the condition holds or a generous deadline passes.
    bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = std::chrono::seconds(5))
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!condition() && std::chrono::steady_clock::now() < end) {
            io.restart();
            io.run_for(std::chrono::milliseconds(20));
        }
        return condition();
    }

    void settle() { runUntil([] { return false; }, std::chrono::milliseconds(300)); }

    asio::io_context io;
    ConfigurationDiscovery discovery{io, 0};
    Recorder recorder;
    udp::socket sender{io};
};

} // namespace

TEST_F(DiscoveryTest, unicastAnnouncementReachesObserverWithUriOfSender)
{
    send("HGUA m1 s1 f1");
    ASSERT_TRUE(runUntil([&] { return recorder.heard.size() == 1; }));
    EXPECT_EQ(recorder.heard[0].model, "m1");
    EXPECT_EQ(recorder.heard[0].serial, "s1");
    EXPECT_EQ(recorder.heard[0].firmware, "f1");
    EXPECT_EQ(recorder.heard[0].uri, "wss://[::1]:" + std::to_string(discovery.localPort()));
}

TEST_F(DiscoveryTest, everyAnnouncementIsReportedRepeatsIncluded)
{
    for (int i = 0; i < 3; ++i)
        send("HGUA m1 s1 f1");
    ASSERT_TRUE(runUntil([&] { return recorder.heard.size() == 3; }));
}

TEST_F(DiscoveryTest, malformedDatagramsAreIgnoredAndTheNextGoodOneIsReported)
{
    send("HGUA m1 s1");
    send("hgua m1 s1 f1");
    send("HGUA");
    send(std::string(300, 'x'));
    send("HGUA m2 s2 f2");
    ASSERT_TRUE(runUntil([&] { return !recorder.heard.empty(); }));
    settle();
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].model, "m2");
}

TEST_F(DiscoveryTest, stopInsideObserverEndsReports)
{
    recorder.stopAfterFirst = true;
    send("HGUA m1 s1 f1");
    send("HGUA m1 s1 f1");
    ASSERT_TRUE(runUntil([&] { return !recorder.heard.empty(); }));
    settle();
    EXPECT_EQ(recorder.heard.size(), 1u);
    EXPECT_FALSE(discovery.isListening());
}

TEST_F(DiscoveryTest, startAfterStopListensAgainAndSecondStartChangesNothing)
{
    const auto port = discovery.localPort();
    EXPECT_TRUE(discovery.start());
    EXPECT_EQ(discovery.localPort(), port);

    discovery.stop();
    discovery.stop();
    EXPECT_FALSE(discovery.isListening());
    settle(); // the aborted receive completes without touching anything

    // Port 0 picks a fresh port; the new socket hears announcements again.
    ASSERT_TRUE(discovery.start());
    send("HGUA m1 s1 f1");
    ASSERT_TRUE(runUntil([&] { return recorder.heard.size() == 1; }));
}

TEST(Discovery, failedStartClosesItsSocketSoALaterStartSucceeds)
{
    asio::io_context io;
    udp::socket blocker(io, udp::v6());
    blocker.bind(udp::endpoint(asio::ip::address_v6::any(), 0)); // no SO_REUSEADDR: the port is taken
    const auto port = blocker.local_endpoint().port();

    ConfigurationDiscovery discovery(io, port);
    EXPECT_FALSE(discovery.start());
    EXPECT_FALSE(discovery.isListening());

    blocker.close();
    EXPECT_TRUE(discovery.start());
    EXPECT_EQ(discovery.localPort(), port);
}

TEST(Discovery, destroyingWhileListeningLeavesNothingBehindForTheIoContext)
{
    asio::io_context io;
    {
        ConfigurationDiscovery discovery(io, 0);
        ASSERT_TRUE(discovery.start());
        io.run_for(std::chrono::milliseconds(10));
    }
    // The aborted receive and timer wait complete now and must not touch the destroyed
    // object (the sanitizer build catches it if they do).
    io.restart();
    EXPECT_GE(io.run_for(std::chrono::milliseconds(50)), 2u);
}

TEST_F(DiscoveryTest, announcementsFromIPv4SendersAreIgnored)
{
    // An IPv4 host reaches a dual-stack socket as a ::ffff: address; the router never
    // announces over IPv4, so such a sender could only pose as one.
    udp::socket v4Sender(io);
    boost::system::error_code ec;
    v4Sender.open(udp::v4(), ec);
    if (ec)
        GTEST_SKIP() << "no IPv4 on this host: " << ec.message();
    v4Sender.send_to(asio::buffer(std::string("HGUA m4 s4 f4")),
                     udp::endpoint(asio::ip::make_address("127.0.0.1"), discovery.localPort()), 0, ec);
    ASSERT_FALSE(ec) << ec.message();
    // The same datagram from an IPv6 sender afterwards is heard, and is the only one:
    // the IPv4 one, sent first, has been read and dropped by then.
    send("HGUA m6 s6 f6");
    ASSERT_TRUE(runUntil([&] { return !recorder.heard.empty(); }));
    settle();
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0].model, "m6");
}
