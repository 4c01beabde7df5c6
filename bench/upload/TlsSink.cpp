#include "TlsSink.h"

#include <SelfSignedCertificate.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <iostream>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// As large as a receiver that cares about throughput would take; TLS hands out at
// most one 16 KiB record per read anyway.
constexpr std::size_t readChunk = 256 * 1024;

class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket socket, asio::ssl::context& tls) : stream_(std::move(socket), tls), buffer_(readChunk) {}

    void start()
    {
        stream_.async_handshake(asio::ssl::stream_base::server,
                                [self = shared_from_this()](const boost::system::error_code& ec) {
                                    self->onHandshake(ec);
                                });
    }

private:
    void onHandshake(const boost::system::error_code& ec)
    {
        if (ec)
            return report("handshake", ec);
        asio::async_read(stream_, asio::buffer(length_),
                         [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                             self->onLength(ec);
                         });
    }

    void onLength(const boost::system::error_code& ec)
    {
        if (ec)
            return report("length", ec);
        for (unsigned char byte : length_)
            remaining_ = remaining_ << 8 | byte;
        readMore();
    }

    void readMore()
    {
        if (remaining_ == 0) {
            asio::async_write(stream_, asio::buffer(answer_, 1),
                              [self = shared_from_this()](const boost::system::error_code&, std::size_t) {
                                  // The sender closes; the session ends with the last reference.
                              });
            return;
        }
        stream_.async_read_some(asio::buffer(buffer_.data(), std::min<std::uint64_t>(remaining_, buffer_.size())),
                                [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
                                    self->onRead(ec, n);
                                });
    }

    void onRead(const boost::system::error_code& ec, std::size_t n)
    {
        if (ec)
            return report("payload", ec);
        remaining_ -= n;
        readMore();
    }

    void report(const char* stage, const boost::system::error_code& ec)
    {
        std::cerr << "tls sink: " << stage << ": " << ec.message() << '\n';
    }

    asio::ssl::stream<tcp::socket> stream_;
    std::vector<char> buffer_;
    unsigned char length_[8] = {};
    std::uint64_t remaining_ = 0;
    char answer_[1] = {0};
};

} // namespace

struct TlsSink::Private
{
    Private()
        : tls(asio::ssl::context::tls_server)
        , certificate("sink")
        , acceptor(io, tcp::endpoint(asio::ip::make_address("::1"), 0))
    {
        certificate.useIn(tls.native_handle());
        accept();
        thread = std::thread([this] { io.run(); });
    }

    void accept()
    {
        acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted)
                return;
            if (!ec)
                std::make_shared<Session>(std::move(socket), tls)->start();
            accept();
        });
    }

    asio::io_context io;
    asio::ssl::context tls;
    SelfSignedCertificate certificate;
    tcp::acceptor acceptor;
    std::thread thread;
};

TlsSink::TlsSink() : d(std::make_unique<Private>()) {}

TlsSink::~TlsSink()
{
    d->io.stop();
    d->thread.join();
}

std::uint16_t TlsSink::port() const
{
    return d->acceptor.local_endpoint().port();
}
