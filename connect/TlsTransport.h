#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream_base.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/role.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

struct ssl_st;

namespace kesp::connect {

// TLS over TCP, the byte stream a WebSocket stream of ours runs on, for the client and
// the simulated router alike.
//
// It exists for the compiler as much as for the program. A WebSocket stream compiles
// every layer beneath it again for each kind of operation and handler it is given, and
// TLS and the TCP stream with its timeouts are by far the largest of those layers. Here
// every read and write arrives as one buffer type and one handler type, so the layers
// beneath are compiled once, in TlsTransport.cpp, instead of in every translation unit
// that holds a WebSocket.
//
// It counts the bytes TLS has taken, which is how far a message has got: the WebSocket
// stream writes a message as one frame and says nothing until all of it is out.
//
// It can also go deaf on the write side (swallowWrites): from then on what is written
// is taken and dropped, and the closing tear-down only reads on until the peer hangs up.
// That is a peer that never answers a close frame and keeps its connection open, which
// the simulated router plays on request.
//
// Used on one thread only, like everything of the device link.
class TlsTransport
{
public:
    using executor_type = boost::asio::io_context::executor_type;
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, executor_type>;
    using Endpoints = boost::asio::ip::basic_resolver_results<boost::asio::ip::tcp>;
    using Done = std::function<void(const boost::beast::error_code&)>;
    using Transferred = std::function<void(const boost::beast::error_code&, std::size_t)>;

    // Up to this many buffers of a sequence go down in one call; reading and writing
    // "some" may take fewer bytes than offered, so a longer sequence is taken in turns.
    static constexpr std::size_t maxBuffers = 8;

    template <class Buffer>
    class BufferList
    {
    public:
        template <class Sequence>
        explicit BufferList(const Sequence& sequence)
        {
            const auto end = boost::asio::buffer_sequence_end(sequence);
            for (auto it = boost::asio::buffer_sequence_begin(sequence); it != end && count_ < maxBuffers; ++it) {
                const Buffer buffer(*it);
                if (buffer.size() != 0)
                    buffers_[count_++] = buffer;
            }
        }
        const Buffer* begin() const { return buffers_.data(); }
        const Buffer* end() const { return buffers_.data() + count_; }

    private:
        std::array<Buffer, maxBuffers> buffers_{};
        std::size_t count_ = 0;
    };
    using ConstBuffers = BufferList<boost::asio::const_buffer>;
    using MutableBuffers = BufferList<boost::asio::mutable_buffer>;

    // A client's stream, not yet connected.
    TlsTransport(boost::asio::io_context& io, boost::asio::ssl::context& tls);
    // A server's stream on an accepted socket.
    TlsTransport(Socket&& socket, boost::asio::ssl::context& tls);
    ~TlsTransport();
    TlsTransport(const TlsTransport&) = delete;
    TlsTransport& operator=(const TlsTransport&) = delete;

    executor_type get_executor() noexcept;

    // The stages of a connection. The timeout covers the stage; expiresAfter and
    // expiresNever set it for what follows (an HTTP upgrade read by the server).
    void connect(const Endpoints& endpoints, std::chrono::milliseconds timeout, Done done);
    void handshake(boost::asio::ssl::stream_base::handshake_type role, std::chrono::milliseconds timeout,
                   Done done);
    void expiresAfter(std::chrono::milliseconds timeout);
    void expiresNever();

    void setNoDelay();
    ssl_st* nativeHandle();
    // Stops the socket at once: pending operations end with an error.
    void closeSocket();
    // Ends the TCP connection both ways without closing the socket.
    void shutdownSocket();

    // Bytes TLS has taken so far, over the stream's whole life.
    std::uint64_t bytesWritten() const noexcept;
    void swallowWrites() noexcept;
    bool swallowingWrites() const noexcept;

    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler)
    {
        readSome(MutableBuffers(buffers), erased(std::forward<Handler>(handler)));
    }

    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler)
    {
        writeSome(ConstBuffers(buffers), erased(std::forward<Handler>(handler)));
    }

    // The WebSocket stream's end of a connection (found through argument-dependent
    // lookup): the TLS close, or under swallowWrites reading on until the peer hangs up.
    void tearDown(Done done);
    void tearDown(boost::beast::error_code& ec);

private:
    // Handlers of the WebSocket stream's operations can be moved, not copied; a shared
    // home lets std::function carry them. They run on the io_context's one thread, as
    // they would through their own executor.
    template <class Handler>
    static Transferred erased(Handler&& handler)
    {
        auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
        return [shared](const boost::beast::error_code& ec, std::size_t size) { (*shared)(ec, size); };
    }

    void readSome(const MutableBuffers& buffers, Transferred done);
    void writeSome(const ConstBuffers& buffers, Transferred done);

    struct Private;
    std::unique_ptr<Private> d_;
};

template <class Handler>
void async_teardown(boost::beast::role_type, TlsTransport& transport, Handler&& handler)
{
    auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    transport.tearDown([shared](const boost::beast::error_code& ec) { (*shared)(ec); });
}

inline void teardown(boost::beast::role_type, TlsTransport& transport, boost::beast::error_code& ec)
{
    transport.tearDown(ec);
}

inline void beast_close_socket(TlsTransport& transport)
{
    transport.closeSocket();
}

} // namespace kesp::connect
