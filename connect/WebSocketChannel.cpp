/*
 * Forwards each setting and operation of the channel to the Beast WebSocket stream kept in
 * Private, whose next layer is the TlsTransport. Completion handlers arrive as Done or Transferred
 * std::function values and are passed on unchanged, so each stream operation is instantiated for a
 * single handler type.
 */
#include "WebSocketChannel.h"

#include "WebSocketChannel_p.h"

namespace kesp::connect {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

WebSocketChannel::WebSocketChannel(boost::asio::io_context& io, boost::asio::ssl::context& tls)
    : d_(std::make_unique<Private>(io, tls))
{
}

WebSocketChannel::WebSocketChannel(TlsTransport::Socket&& socket, boost::asio::ssl::context& tls)
    : d_(std::make_unique<Private>(std::move(socket), tls))
{
}

WebSocketChannel::~WebSocketChannel() = default;

TlsTransport& WebSocketChannel::transport()
{
    return d_->ws.next_layer();
}

const TlsTransport& WebSocketChannel::transport() const
{
    return d_->ws.next_layer();
}

void WebSocketChannel::setHandshakeTimeout(std::optional<std::chrono::milliseconds> timeout)
{
    const auto none = websocket::stream_base::none();
    // Beast's timeout fields are the handshake time, the idle time and keep-alive pings: the first
    // is the given time or none, idle is always none, and pings are off.
    d_->ws.set_option(websocket::stream_base::timeout{timeout ? *timeout : none, none, false});
}

void WebSocketChannel::setMessageLimit(std::uint64_t bytes)
{
    d_->ws.read_message_max(bytes);
}

void WebSocketChannel::sendWholeMessages()
{
    // With fragmenting off, each message leaves as one frame, so the transport's byte count is the
    // only measure of how far it has got.
    d_->ws.auto_fragment(false);
}

void WebSocketChannel::setMaskBufferBytes(std::size_t bytes)
{
    d_->ws.write_buffer_bytes(bytes);
}

void WebSocketChannel::setBinary(bool binary)
{
    d_->ws.binary(binary);
}

void WebSocketChannel::setControlFrameCallback(std::function<void(ControlFrame)> callback)
{
    if (!callback) {
        // Called with no argument, Beast drops any callback set before.
        d_->ws.control_callback();
        return;
    }
    // The frame's payload is ignored here; a close frame's code is read afterwards through
    // closeCode().
    d_->ws.control_callback([callback = std::move(callback)](websocket::frame_type kind, beast::string_view) {
        switch (kind) {
        case websocket::frame_type::close:
            callback(ControlFrame::Close);
            return;
        case websocket::frame_type::ping:
            callback(ControlFrame::Ping);
            return;
        case websocket::frame_type::pong:
            callback(ControlFrame::Pong);
            return;
        }
    });
}

void WebSocketChannel::read(beast::flat_buffer& buffer, Transferred done)
{
    d_->ws.async_read(buffer, std::move(done));
}

bool WebSocketChannel::gotBinary() const
{
    return d_->ws.got_binary();
}

void WebSocketChannel::write(const TlsTransport::ConstBuffers& message, Transferred done)
{
    d_->ws.async_write(message, std::move(done));
}

void WebSocketChannel::ping(Done done)
{
    d_->ws.async_ping({}, std::move(done));
}

void WebSocketChannel::close(std::optional<std::uint16_t> code, Done done)
{
    websocket::close_reason reason;
    // Without a code the reason keeps close_code::none, and Beast then sends the close frame with
    // an empty body.
    if (code)
        reason.code = *code;
    d_->ws.async_close(reason, std::move(done));
}

std::optional<std::uint16_t> WebSocketChannel::closeCode() const
{
    const websocket::close_reason& reason = d_->ws.reason();
    // none also stands while no close frame has been read.
    if (reason.code == websocket::close_code::none)
        return std::nullopt;
    return reason.code;
}

} // namespace kesp::connect
