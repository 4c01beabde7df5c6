#include "ConfigurationDiscovery.h"

#include "Announcement.h"
#include "Log.h"
#include "NetworkInterfaces.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <map>

namespace kesp::connect {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// A technician often plugs the USB network adapter in after starting the program;
// looking for new interfaces this often finds it before the device stops announcing.
constexpr std::chrono::seconds interfaceRescanInterval{3};

const asio::ip::address_v6 allNodes = asio::ip::make_address_v6("ff02::1");

// The device announces over IPv6 only. The socket is not IPv6-only everywhere (Linux
// leaves it dual-stack), so an IPv4 host could otherwise pose as the router.
bool fromIPv4(const asio::ip::address& sender)
{
    return sender.is_v4() || sender.to_v6().is_v4_mapped();
}

// Boost writes an interface name after the "%"; the device URI carries the scope id in
// decimal, which the resolver takes back.
std::string uriFor(const udp::endpoint& sender, std::uint16_t port)
{
    asio::ip::address_v6 address = sender.address().to_v6();
    const unsigned long scope = address.scope_id();
    address.scope_id(0);
    std::string text = "wss://[" + address.to_string();
    if (scope != 0)
        text += "%" + std::to_string(scope);
    return text + "]:" + std::to_string(port);
}

} // namespace

ConfigurationDiscovery::Device::Device(std::string model, std::string firmwareRevision,
                                       std::string serialNumber, std::string uri)
    : model_(std::move(model))
    , firmwareRevision_(std::move(firmwareRevision))
    , serialNumber_(std::move(serialNumber))
    , uri_(std::move(uri))
{
}

std::string ConfigurationDiscovery::Device::model() const { return model_; }
std::string ConfigurationDiscovery::Device::firmwareRevision() const { return firmwareRevision_; }
std::string ConfigurationDiscovery::Device::serialNumber() const { return serialNumber_; }
std::string ConfigurationDiscovery::Device::uri() const { return uri_; }

struct ConfigurationDiscovery::Private
{
    Private(ConfigurationDiscovery& q, asio::io_context& ioContext, std::uint16_t port)
        : q(q), socket(ioContext), rescanTimer(ioContext), port(port)
    {
    }

    void joinNewInterfaces();
    void armReceive();
    void onReceived(const boost::system::error_code& ec, std::size_t size);
    void armRescan();
    void onRescan(const boost::system::error_code&);

    ConfigurationDiscovery& q;
    udp::socket socket;
    udp::endpoint senderEndpoint;
    std::array<char, maxAnnouncementSize> receiveBuffer{};
    Observer* observer = nullptr;
    bool listening = false;

    asio::steady_timer rescanTimer;
    std::uint16_t port;
    std::uint16_t boundPort = 0; // what port 0 became; the device serves where it announces
    // Interfaces a join was tried on, joined or not: joining one twice fails with
    // EADDRINUSE, and a join that failed once is not retried until the interface
    // comes back.
    std::map<unsigned, std::string> knownInterfaces;
};

void ConfigurationDiscovery::Private::joinNewInterfaces()
{
    std::map<unsigned, std::string> current;
    for (const NetworkInterface& interface : multicastInterfaces()) {
        current.emplace(interface.index, interface.name);
        if (knownInterfaces.count(interface.index))
            continue;
        boost::system::error_code ec;
        socket.set_option(asio::ip::multicast::join_group(allNodes, interface.index), ec);
        if (ec)
            log(LogLevel::Warning, "discovery: cannot join ff02::1 on " + interface.name + ": "
                                       + ec.message());
        else
            log(LogLevel::Debug, "discovery: listening on " + interface.name);
    }
    // Vanished interfaces take their membership with them; forgetting them lets a
    // re-plugged adapter be joined again.
    knownInterfaces = std::move(current);
}

void ConfigurationDiscovery::Private::armReceive()
{
    socket.async_receive_from(asio::buffer(receiveBuffer), senderEndpoint,
                              [this](const boost::system::error_code& ec, std::size_t size) {
                                  // Closed by stop() or the destructor: this record may be gone.
                                  if (ec == asio::error::operation_aborted)
                                      return;
                                  onReceived(ec, size);
                              });
}

void ConfigurationDiscovery::Private::onReceived(const boost::system::error_code& ec, std::size_t size)
{
    if (!ec && fromIPv4(senderEndpoint.address())) {
        log(LogLevel::Debug, "discovery: ignored a datagram from the IPv4 sender " + senderEndpoint.address().to_string());
    } else if (!ec) {
        const auto announcement = parseAnnouncement({receiveBuffer.data(), size});
        if (announcement && observer) {
            const Device device(announcement->model, announcement->firmwareRevision,
                                announcement->serialNumber, uriFor(senderEndpoint, boundPort));
            observer->onDeviceDetected(q, device);
        }
    }
    // The observer may have called stop().
    if (listening)
        armReceive();
}

void ConfigurationDiscovery::Private::armRescan()
{
    rescanTimer.expires_after(interfaceRescanInterval);
    rescanTimer.async_wait([this](const boost::system::error_code& ec) {
        if (ec == asio::error::operation_aborted)
            return; // cancelled by stop() or the destructor
        onRescan(ec);
    });
}

void ConfigurationDiscovery::Private::onRescan(const boost::system::error_code&)
{
    if (!listening)
        return;
    joinNewInterfaces();
    armRescan();
}

ConfigurationDiscovery::ConfigurationDiscovery(asio::io_context& ioContext, std::uint16_t port)
    : d(std::make_unique<Private>(*this, ioContext, port))
{
}

ConfigurationDiscovery::~ConfigurationDiscovery()
{
    stop();
}

void ConfigurationDiscovery::setObserver(Observer* observer)
{
    d->observer = observer;
}

bool ConfigurationDiscovery::start()
{
    if (d->listening)
        return true;

    const char* step = "open";
    try {
        d->socket.open(udp::v6());
        step = "set SO_REUSEADDR";
        d->socket.set_option(udp::socket::reuse_address(true));
        step = "bind";
        d->socket.bind(udp::endpoint(asio::ip::address_v6::any(), d->port));
        d->boundPort = d->socket.local_endpoint().port();
#ifdef IPV6_MULTICAST_ALL
        // Linux hands a socket every group any socket on the host joined, and the host
        // is always in ff02::1: without this the socket would hear announcements on
        // interfaces it never joined, and what it joins would not matter.
        step = "set IPV6_MULTICAST_ALL";
        d->socket.set_option(asio::detail::socket_option::boolean<IPPROTO_IPV6, IPV6_MULTICAST_ALL>(false));
#endif
    } catch (const boost::system::system_error& error) {
        log(LogLevel::Warning, std::string("discovery: cannot ") + step + " the socket: " + error.what());
        boost::system::error_code ignored;
        d->socket.close(ignored);
        return false;
    }

    d->knownInterfaces.clear();
    d->joinNewInterfaces();
    d->listening = true;
    d->armReceive();
    d->armRescan();
    return true;
}

void ConfigurationDiscovery::stop()
{
    if (!d->listening)
        return;
    boost::system::error_code ignored;
    d->socket.close(ignored);
    d->rescanTimer.cancel();
    d->listening = false;
}

bool ConfigurationDiscovery::isListening() const
{
    return d->listening;
}

std::uint16_t ConfigurationDiscovery::localPort() const
{
    return d->listening ? d->boundPort : 0;
}

} // namespace kesp::connect
