/*
 * Implements the plain TLS sink with one shared Session per connection. Each Session keeps itself
 * alive through the shared_from_this pointers captured by its pending handlers. A session does the
 * TLS handshake, reads an 8-byte length, reads until that many payload bytes have arrived, and
 * then writes one zero byte. An error is reported to stderr and ends the session, because no
 * further handler is queued after it.
 */
#include "TlsSink.h"

#include "SinkServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include <iostream>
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
    // buffer_ is sized to readChunk once and reused for every read; what it holds is never looked
    // at.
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
        // The length is big-endian: bytes 00 00 00 00 04 00 00 00 give remaining_ = 0x04000000,
        // that is 64 MiB.
        for (unsigned char byte : length_)
            remaining_ = remaining_ << 8 | byte;
        readMore();
    }

    void readMore()
    {
        // A length of zero skips the payload entirely and answers at once.
        if (remaining_ == 0) {
            asio::async_write(stream_, asio::buffer(answer_, 1),
                              [self = shared_from_this()](const boost::system::error_code&, std::size_t) {
                                  // The sender closes; the session ends with the last reference.
                              });
            return;
        }
        // A read never asks for more than remaining_, so bytes after the payload stay in the
        // stream. For example, with 300 KiB left the next read takes at most 256 KiB and the one
        // after it at most 44 KiB.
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

    // Only writes the message. The caller returns without queueing anything, so the last reference
    // to the session goes away with this handler.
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
    SinkServer server{[](tcp::socket socket, asio::ssl::context& tls) {
        std::make_shared<Session>(std::move(socket), tls)->start();
    }};
};

TlsSink::TlsSink() : d(std::make_unique<Private>()) {}

TlsSink::~TlsSink() = default;

std::uint16_t TlsSink::port() const
{
    return d->server.port();
}
