#pragma once

#include <SelfSignedCertificate.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <functional>
#include <thread>

// What every receiver of the upload benchmark shares: a TLS server on a free port of
// ::1 with a self-signed certificate made as the simulator makes its own, so each
// receiver costs the same handshake and cipher, accepting on a thread of its own and
// handing every connection to the receiver's session.
class SinkServer
{
public:
    using StartSession = std::function<void(boost::asio::ip::tcp::socket, boost::asio::ssl::context&)>;

    explicit SinkServer(StartSession startSession);
    ~SinkServer();
    SinkServer(const SinkServer&) = delete;
    SinkServer& operator=(const SinkServer&) = delete;

    std::uint16_t port() const;

private:
    void accept();

    StartSession startSession_;
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    SelfSignedCertificate certificate_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};
