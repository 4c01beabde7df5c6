// Announcements to ff02::1 over a real link: a veth pair whose far end lives in a
// network namespace of the test's own, from which the "device" announces itself.
#include <connect/ConfigurationDiscovery.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace asio = boost::asio;
using asio::ip::udp;
using kesp::connect::ConfigurationDiscovery;

namespace {

bool run(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A namespace holding the device's end of a veth pair; the local end stays here.
bool enterNamespace(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

class DeviceLink
{
public:
    DeviceLink()
        : ns_("kespd" + std::to_string(getpid()))
        , hostNs_("kesph" + std::to_string(getpid()))
        , local_("kl" + std::to_string(getpid()))
        , remote_("kr" + std::to_string(getpid()))
    {
    }

    ~DeviceLink()
    {
        if (inHost_)
            enterNamespace("/proc/1/ns/net");
        run("ip link del " + local_);
        run("ip netns del " + ns_);
        run("ip netns del " + hostNs_);
    }

    // Moves the test into a namespace of its own with nothing but loopback, so that
    // discovery starts with no interface to join and hears the link only once it has
    // found and joined it.
    bool enterEmptyHost()
    {
        inHost_ = run("ip netns add " + hostNs_) && enterNamespace("/var/run/netns/" + hostNs_);
        return inHost_ && run("ip link set lo up");
    }

    static std::string whyUnavailable()
    {
        if (geteuid() != 0)
            return "needs root to create a network namespace and a veth pair";
        if (!run("ip -V"))
            return "needs the ip command (iproute2)";
        return {};
    }

    // Fixed link-local addresses without duplicate detection, so the link is usable at once.
    bool create()
    {
        return run("ip netns add " + ns_)
            && run("ip link add " + local_ + " type veth peer name " + remote_)
            && run("ip link set " + remote_ + " netns " + ns_)
            && run("ip link set " + local_ + " addrgenmode none")
            && run("ip -n " + ns_ + " link set " + remote_ + " addrgenmode none")
            && run("ip addr add fe80::a/64 dev " + local_ + " nodad")
            && run("ip -n " + ns_ + " addr add fe80::b/64 dev " + remote_ + " nodad")
            && run("ip link set " + local_ + " up")
            && run("ip -n " + ns_ + " link set " + remote_ + " up");
    }

    unsigned localIndex() const { return if_nametoindex(local_.c_str()); }

    // Sends the datagram to ff02::1 from inside the namespace, as the device does.
    bool announce(const std::string& datagram, std::uint16_t port) const
    {
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(("/var/run/netns/" + ns_).c_str(), O_RDONLY);
            if (fd < 0 || setns(fd, CLONE_NEWNET) != 0)
                _exit(1);
            try {
                asio::io_context io;
                udp::socket socket(io, udp::v6());
                const unsigned index = if_nametoindex(remote_.c_str());
                socket.set_option(asio::ip::multicast::outbound_interface(index));
                auto group = asio::ip::make_address_v6("ff02::1");
                group.scope_id(index);
                socket.send_to(asio::buffer(datagram), udp::endpoint(group, port));
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::string ns_, hostNs_, local_, remote_;
    bool inHost_ = false;
};

class Recorder : public ConfigurationDiscovery::Observer
{
public:
    void onDeviceDetected(ConfigurationDiscovery&, const ConfigurationDiscovery::Device& device) override
    {
        uris.push_back(device.uri());
    }
    std::vector<std::string> uris;
};

class DiscoveryMulticastTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string why = DeviceLink::whyUnavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
        discovery.setObserver(&recorder);
    }

    // Announces every 300 ms until discovery reports something or the deadline passes.
    bool announceUntilHeard(std::chrono::seconds deadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (recorder.uris.empty() && std::chrono::steady_clock::now() < end) {
            // A link just made may not send yet (its address is still being checked for
            // duplicates); the next round tries again.
            link.announce("HGUA KESP-M KR42 2.0.0", discovery.localPort());
            io.restart();
            io.run_for(std::chrono::milliseconds(300));
        }
        return !recorder.uris.empty();
    }

    std::string expectedUri() const
    {
        return "wss://[fe80::b%" + std::to_string(link.localIndex()) + "]:"
            + std::to_string(discovery.localPort());
    }

    asio::io_context io;
    ConfigurationDiscovery discovery{io, 0};
    Recorder recorder;
    DeviceLink link;
};

} // namespace

TEST_F(DiscoveryMulticastTest, hearsAnnouncementOnLinkThatExistedAtStart)
{
    ASSERT_TRUE(link.create());
    ASSERT_TRUE(discovery.start());
    ASSERT_TRUE(announceUntilHeard(std::chrono::seconds(5)));
    EXPECT_EQ(recorder.uris.front(), expectedUri());
}

TEST(DiscoveryMulticast, hearsAnnouncementOnLinkPluggedInAfterStart)
{
    const std::string why = DeviceLink::whyUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    DeviceLink link;
    ASSERT_TRUE(link.enterEmptyHost());

    asio::io_context io;
    ConfigurationDiscovery discovery(io, 0);
    Recorder recorder;
    discovery.setObserver(&recorder);
    ASSERT_TRUE(discovery.start());
    io.run_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(link.create());
    // Interfaces are looked for every few seconds; allow several rounds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (recorder.uris.empty() && std::chrono::steady_clock::now() < end) {
        // A link just made may not send yet (its address is still being checked for
        // duplicates); the next round tries again.
        link.announce("HGUA KESP-M KR42 2.0.0", discovery.localPort());
        io.restart();
        io.run_for(std::chrono::milliseconds(300));
    }
    ASSERT_FALSE(recorder.uris.empty());
    EXPECT_EQ(recorder.uris.front(), "wss://[fe80::b%" + std::to_string(link.localIndex()) + "]:"
                                         + std::to_string(discovery.localPort()));
}
