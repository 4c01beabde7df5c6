#include "Announcer.h"

#include <boost/asio/ip/multicast.hpp>

#include <cstdio>

Announcer::Announcer(boost::asio::io_context& io, const boost::asio::ip::address& from,
                     const boost::asio::ip::udp::endpoint& to, std::string datagram,
                     std::chrono::milliseconds interval)
    : socket_(io), to_(to), datagram_(std::move(datagram)), interval_(interval), timer_(io)
{
    socket_.open(to.protocol());
    // A link-scope group such as ff02::1%eth0 is only reachable through the named
    // interface; without this the system would pick its default one.
    const auto target = to.address();
    if (target.is_v6() && target.is_multicast() && target.to_v6().scope_id() != 0)
        socket_.set_option(boost::asio::ip::multicast::outbound_interface(
            static_cast<unsigned>(target.to_v6().scope_id())));
    socket_.bind(boost::asio::ip::udp::endpoint(from, 0));
}

void Announcer::start()
{
    if (running_)
        return;
    running_ = true;
    announce();
}

void Announcer::stop()
{
    running_ = false;
    timer_.cancel();
}

void Announcer::announce()
{
    boost::system::error_code ec;
    // One datagram a second needs no queue; a failed send (no route yet, interface
    // down) is reported once and the next interval tries again.
    socket_.send_to(boost::asio::buffer(datagram_), to_, 0, ec);
    if (ec && ec != lastError_)
        std::fprintf(stderr, "kesp-device-sim: announcement not sent: %s\n", ec.message().c_str());
    lastError_ = ec;
    timer_.expires_after(interval_);
    timer_.async_wait([this](const boost::system::error_code& ec) { onIntervalElapsed(ec); });
}

void Announcer::onIntervalElapsed(const boost::system::error_code& ec)
{
    if (ec == boost::asio::error::operation_aborted || !running_)
        return;
    announce();
}
