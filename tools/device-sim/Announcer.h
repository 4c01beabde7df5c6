#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <string>

// Sends the device's "HGUA model serial firmware" datagram at a fixed interval. The
// socket is bound to the address the device serves on, so a receiver takes the
// sender's address as the place to connect to, as it does with a real router.
class Announcer
{
public:
    // Throws boost::system::system_error when the socket cannot be opened or bound.
    Announcer(boost::asio::io_context& io, const boost::asio::ip::address& from,
              const boost::asio::ip::udp::endpoint& to, std::string datagram,
              std::chrono::milliseconds interval);

    // The first datagram leaves at once.
    void start();
    void stop();

private:
    void announce();
    void onIntervalElapsed(const boost::system::error_code& ec);

    boost::asio::ip::udp::socket socket_;
    boost::asio::ip::udp::endpoint to_;
    std::string datagram_;
    std::chrono::milliseconds interval_;
    boost::asio::steady_timer timer_;
    bool running_ = false;
    boost::system::error_code lastError_;
};
