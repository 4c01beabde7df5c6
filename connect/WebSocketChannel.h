#pragma once

#include "TlsTransport.h"

#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kesp::connect {

// One WebSocket over TlsTransport, for the client and the simulated router alike: the
// WebSocket stream and its operations are compiled here once, not in every translation
// unit that speaks WebSocket (each of them used to cost minutes of compiling). What it
// offers is what those two need, in plain types.
//
// Like the stream it holds, it allows one read and one write (a ping or close counts as
// a write) at a time, and is used on one thread only.
class WebSocketChannel
{
public:
    using Done = TlsTransport::Done;
    using Transferred = TlsTransport::Transferred;
    enum class ControlFrame { Close, Ping, Pong };

    // A client's channel, not yet connected.
    WebSocketChannel(boost::asio::io_context& io, boost::asio::ssl::context& tls);
    // A server's channel on an accepted socket.
    WebSocketChannel(TlsTransport::Socket&& socket, boost::asio::ssl::context& tls);
    ~WebSocketChannel();
    WebSocketChannel(const WebSocketChannel&) = delete;
    WebSocketChannel& operator=(const WebSocketChannel&) = delete;

    TlsTransport& transport();
    const TlsTransport& transport() const;

    // The time the opening and the closing handshake may take; none waits without end.
    // Idle connections are never timed out and no pings are sent of our own accord.
    void setHandshakeTimeout(std::optional<std::chrono::milliseconds> timeout);
    // A larger incoming message ends the connection.
    void setMessageLimit(std::uint64_t bytes);
    // Each message goes out as one frame.
    void sendWholeMessages();
    // A client masks what it sends through a buffer of this size.
    void setMaskBufferBytes(std::size_t bytes);
    // Whether what is written next goes out as a binary or a text message.
    void setBinary(bool binary);
    // Told of every control frame read; the close frame's reason is then closeCode().
    void setControlFrameCallback(std::function<void(ControlFrame)> callback);

    // Client: the opening handshake.
    void handshake(const std::string& host, const std::string& target, Done done);

    // Server: reads the HTTP request, then either takes it as a WebSocket upgrade or
    // answers 403 Forbidden and leaves the connection for the caller to close.
    void readUpgradeRequest(Done done);
    bool upgradeRequested() const;
    void acceptUpgrade(Done done);
    void refuseUpgrade(Done done);

    // One whole message into buffer; gotBinary() then tells its kind. The error is
    // websocket's "closed" when the closing handshake ended the connection.
    void read(boost::beast::flat_buffer& buffer, Transferred done);
    bool gotBinary() const;
    void write(const TlsTransport::ConstBuffers& message, Transferred done);
    void ping(Done done);
    // A close frame with this code, or without a body when there is none.
    void close(std::optional<std::uint16_t> code, Done done);
    // The code of the close frame the peer sent; none when it had no body.
    std::optional<std::uint16_t> closeCode() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace kesp::connect
