#pragma once

// A TLS socket policy for the WebSocket++ server that lets the simulator see the
// client's close frame. WebSocket++ answers a close frame inside the library and
// reports neither its arrival nor whether it had a body, and offers no way to leave
// it unanswered. This policy puts a thin stream between the transport and the TLS
// stream: every decrypted byte the client sends after the opening handshake passes a
// ClientFrameScanner, which reports the close frame as it arrives and, when asked,
// keeps it (and everything after it) from the library, so the library never answers
// it and the TCP connection stays open until the client gives up.
//
// Private to DeviceServer.cpp: it pulls in all of WebSocket++'s TLS transport.

#include "ClientFrameScanner.h"

// The TLS policy header relies on the transport headers that this one includes first.
#include <websocketpp/config/asio.hpp>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class ScannedTlsConnection : public websocketpp::transport::asio::tls_socket::connection
{
public:
    using base = websocketpp::transport::asio::tls_socket::connection;
    using type = ScannedTlsConnection;
    using ptr = std::shared_ptr<type>;
    using TlsStream = base::socket_type;
    using CloseFrameHandler = std::function<void(const ClientFrameScanner::CloseFrame&)>;

    // What the transport reads from and writes to in place of the TLS stream.
    class Stream
    {
    public:
        using executor_type = TlsStream::executor_type;

        explicit Stream(ScannedTlsConnection& owner) : owner_(owner) {}

        executor_type get_executor() { return owner_.tls().get_executor(); }

        template <typename Buffers, typename Handler>
        void async_read_some(const Buffers& buffers, Handler&& handler)
        {
            owner_.readSome(buffers, std::forward<Handler>(handler));
        }

        template <typename Buffers, typename Handler>
        void async_write_some(const Buffers& buffers, Handler&& handler)
        {
            owner_.tls().async_write_some(buffers, std::forward<Handler>(handler));
        }

    private:
        ScannedTlsConnection& owner_;
    };

    ScannedTlsConnection() : stream_(*this) {}

    // Hides the base's accessor: the transport reaches the TLS stream through us.
    Stream& get_socket() { return stream_; }
    TlsStream& tls() { return base::get_socket(); }

    // Starts following the client's frames. Call when the WebSocket opens: nothing
    // but frames follows the opening handshake, and the library has not yet asked
    // for them. onCloseFrame runs once, when the close frame's header and code are in.
    void watchFrames(CloseFrameHandler onCloseFrame, bool holdCloseFrame)
    {
        onCloseFrame_ = std::move(onCloseFrame);
        holdCloseFrame_ = holdCloseFrame;
        watching_ = true;
    }

    bool closeFrameSeen() const { return scanner_.closeStarted(); }

    // Ends the TCP connection without a close frame, the way a device that gives up
    // on a client does. The library's pending read then fails and it cleans up.
    void drop()
    {
        boost::system::error_code ignored;
        get_raw_socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    }

    // True when the TLS handshake failed or timed out, as opposed to a later stage.
    bool tlsHandshakeFailed() const
    {
        namespace socket = websocketpp::transport::asio::socket;
        const auto ec = base::get_ec();
        return ec == socket::make_error_code(socket::error::tls_handshake_failed) ||
               ec == socket::make_error_code(socket::error::tls_handshake_timeout);
    }

private:
    template <typename Buffers, typename Handler>
    void readSome(const Buffers& buffers, Handler&& handler)
    {
        if (!watching_) {
            tls().async_read_some(buffers, std::forward<Handler>(handler));
            return;
        }
        if (holding_) {
            discardAfterClose(std::forward<Handler>(handler));
            return;
        }
        const boost::asio::mutable_buffer target = *boost::asio::buffer_sequence_begin(buffers);
        tls().async_read_some(
            target, [this, target, next = std::forward<Handler>(handler)](
                        const boost::system::error_code& ec, std::size_t size) mutable {
                if (ec) {
                    next(ec, size);
                    return;
                }
                const std::size_t passed =
                    scanner_.feed(static_cast<const unsigned char*>(target.data()), size);
                reportCloseFrame();
                if (!holdCloseFrame_ || passed == size) {
                    next(ec, size);
                    return;
                }
                holding_ = true;
                if (passed > 0) {
                    next(ec, passed);
                    return;
                }
                discardAfterClose(std::move(next));
            });
    }

    // Reads on so that the client's giving up (its TCP close) still reaches the
    // library as a read error; the bytes themselves are thrown away.
    template <typename Handler>
    void discardAfterClose(Handler&& handler)
    {
        tls().async_read_some(
            boost::asio::buffer(discard_),
            [this, next = std::forward<Handler>(handler)](const boost::system::error_code& ec,
                                                          std::size_t size) mutable {
                if (ec) {
                    next(ec, 0);
                    return;
                }
                scanner_.feed(discard_.data(), size);
                reportCloseFrame();
                discardAfterClose(std::move(next));
            });
    }

    void reportCloseFrame()
    {
        if (reported_ || !scanner_.closeFrame())
            return;
        reported_ = true;
        if (onCloseFrame_)
            onCloseFrame_(*scanner_.closeFrame());
    }

    Stream stream_;
    bool watching_ = false;
    bool holdCloseFrame_ = false;
    bool holding_ = false;
    bool reported_ = false;
    ClientFrameScanner scanner_;
    CloseFrameHandler onCloseFrame_;
    std::array<unsigned char, 4096> discard_{};
};

// The endpoint half of the policy: the transport takes its connection type from here.
class ScannedTlsSocket : public websocketpp::transport::asio::tls_socket::endpoint
{
public:
    using type = ScannedTlsSocket;
    using socket_con_type = ScannedTlsConnection;
    using socket_con_ptr = socket_con_type::ptr;

protected:
    websocketpp::lib::error_code init(socket_con_ptr connection)
    {
        return websocketpp::transport::asio::tls_socket::endpoint::init(connection);
    }
};
