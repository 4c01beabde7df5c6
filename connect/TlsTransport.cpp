/*
 * Wraps a TLS stream over a Beast TCP stream behind a private record, so callers need none of
 * these types. Every timeout is the TCP stream's expiry, which bounds connect, handshake and later
 * operations until expiresNever. writeSome adds what TLS accepted to a shared counter. Once
 * swallowWrites is set, writes complete at once without sending, and tearDown reads until the peer
 * closes instead of running a TLS shutdown.
 */
#include "TlsTransport.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace kesp::connect {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

using TcpStream = beast::basic_stream<tcp, TlsTransport::executor_type>;

struct TlsTransport::Private
{
    template <class... Args>
    explicit Private(Args&&... args) : tls(std::forward<Args>(args)...)
    {
    }

    // The TCP stream under the TLS one holds both the expiry timer and the socket.
    TcpStream& tcpStream() { return tls.next_layer(); }

    // Reads in 4096-byte pieces until any error, end of stream included, then calls done with no
    // error, so the peer hanging up counts as success. The buffer is shared so it lives as long as
    // the pending read; the record itself must outlive it, since the handler uses this.
    void drainUntilPeerHangsUp(Done done)
    {
        auto discard = std::make_shared<std::array<char, 4096>>();
        tls.async_read_some(asio::buffer(*discard),
                            [this, discard, done = std::move(done)](const beast::error_code& ec, std::size_t) mutable {
                                if (ec) {
                                    done({});
                                    return;
                                }
                                drainUntilPeerHangsUp(std::move(done));
                            });
    }

    beast::ssl_stream<TcpStream> tls;
    // Shared, not borrowed: a write may complete after this stream is gone (its
    // io_context is then being torn down).
    std::shared_ptr<std::uint64_t> written = std::make_shared<std::uint64_t>(0);
    bool swallowing = false;
};

// Starts unconnected on the context's executor; connect is needed before the handshake.
TlsTransport::TlsTransport(asio::io_context& io, asio::ssl::context& tls)
    : d_(std::make_unique<Private>(TcpStream(io.get_executor()), tls))
{
}

// Takes a socket that is already connected, so only the handshake remains.
TlsTransport::TlsTransport(Socket&& socket, asio::ssl::context& tls)
    : d_(std::make_unique<Private>(TcpStream(std::move(socket)), tls))
{
}

TlsTransport::~TlsTransport() = default;

TlsTransport::executor_type TlsTransport::get_executor() noexcept
{
    return d_->tcpStream().get_executor();
}

void TlsTransport::connect(const Endpoints& endpoints, std::chrono::milliseconds timeout, Done done)
{
    // One expiry covers the whole attempt over all endpoints; if it passes, the operation ends
    // with a timeout error.
    d_->tcpStream().expires_after(timeout);
    // Endpoints are tried in turn; which one connected is dropped, done gets only the result.
    d_->tcpStream().async_connect(endpoints, [done = std::move(done)](const beast::error_code& ec,
                                                                      const tcp::endpoint&) { done(ec); });
}

void TlsTransport::handshake(asio::ssl::stream_base::handshake_type role, std::chrono::milliseconds timeout,
                             Done done)
{
    // The handshake runs over the TCP stream, so this expiry bounds it too.
    d_->tcpStream().expires_after(timeout);
    d_->tls.async_handshake(role, std::move(done));
}

void TlsTransport::expiresAfter(std::chrono::milliseconds timeout)
{
    d_->tcpStream().expires_after(timeout);
}

void TlsTransport::expiresNever()
{
    d_->tcpStream().expires_never();
}

void TlsTransport::setNoDelay()
{
    beast::error_code ignored;
    // A failure only leaves small writes batched, so its error is dropped.
    d_->tcpStream().socket().set_option(tcp::no_delay(true), ignored);
}

ssl_st* TlsTransport::nativeHandle()
{
    return d_->tls.native_handle();
}

void TlsTransport::closeSocket()
{
    // Pending operations on the socket then complete with an error.
    beast::close_socket(d_->tcpStream());
}

void TlsTransport::shutdownSocket()
{
    beast::error_code ignored;
    // Ends both directions without closing the socket; an error here, such as a socket not
    // connected, is dropped.
    d_->tcpStream().socket().shutdown(tcp::socket::shutdown_both, ignored);
}

std::uint64_t TlsTransport::bytesWritten() const noexcept
{
    // Counts the unencrypted bytes TLS took, over the transport's whole life.
    return *d_->written;
}

void TlsTransport::swallowWrites() noexcept
{
    d_->swallowing = true;
}

bool TlsTransport::swallowingWrites() const noexcept
{
    return d_->swallowing;
}

void TlsTransport::readSome(const MutableBuffers& buffers, Transferred done)
{
    d_->tls.async_read_some(buffers, std::move(done));
}

void TlsTransport::writeSome(const ConstBuffers& buffers, Transferred done)
{
    if (d_->swallowing) {
        // The size is taken before posting, and posting keeps done from running inside writeSome;
        // the caller is told all of it was written.
        asio::post(get_executor(), [done = std::move(done), size = asio::buffer_size(buffers)] {
            done(beast::error_code(), size);
        });
        return;
    }
    // The lambda holds its own share of the counter, so a late completion still has somewhere to
    // add.
    d_->tls.async_write_some(buffers, [written = d_->written, done = std::move(done)](const beast::error_code& ec,
                                                                                       std::size_t size) {
        *written += size;
        done(ec, size);
    });
}

void TlsTransport::tearDown(Done done)
{
    if (d_->swallowing) {
        d_->drainUntilPeerHangsUp(std::move(done));
        return;
    }
    // Sends the TLS close notification and waits for the peer's.
    d_->tls.async_shutdown(std::move(done));
}

void TlsTransport::tearDown(beast::error_code& ec)
{
    // Blocking form of the TLS shutdown; a failure is reported in ec rather than thrown, and this
    // form does not check swallowing.
    d_->tls.shutdown(ec);
}

} // namespace kesp::connect
