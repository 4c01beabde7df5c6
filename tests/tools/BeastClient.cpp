/*
 * Implements BeastClient's blocking WebSocket client over TLS with Boost.Beast. Private owns the
 * io_context, the TLS context and the stream; the constructor connects TCP, completes the TLS
 * handshake and then the WebSocket upgrade, and switches to binary messages. send() and receive()
 * carry kesp::connect frames, request() pairs them, and close() and readEndsWithCloseFrame() end
 * the connection. Beast calls made without an error_code throw boost::system::system_error on
 * failure.
 */
#include "BeastClient.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

struct BeastClient::Private
{
    // io and tls are declared before ws, so both exist when ws is built from them.
    Private() : tls(asio::ssl::context::tls_client), ws(io, tls) {}

    asio::io_context io;
    asio::ssl::context tls;
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws;
};

BeastClient::BeastClient(std::uint16_t port) : d_(std::make_unique<Private>())
{
    // verify_none accepts any certificate the server presents.
    d_->tls.set_verify_mode(asio::ssl::verify_none); // the router's certificate is self-signed
    beast::get_lowest_layer(d_->ws).connect(asio::ip::tcp::endpoint(asio::ip::make_address("::1"), port));
    d_->ws.next_layer().handshake(asio::ssl::stream_base::client);
    // "[::1]:port" is sent as the Host of the upgrade request for the target "/".
    d_->ws.handshake("[::1]:" + std::to_string(port), "/");
    d_->ws.binary(true);
}

BeastClient::~BeastClient() = default;

void BeastClient::send(std::uint32_t primitive, std::uint32_t correlation, const std::string& payload)
{
    // One frame, built from the primitive, the correlation and the payload, per WebSocket message.
    d_->ws.write(asio::buffer(kesp::connect::frame(primitive, correlation, payload)));
}

kesp::connect::Message BeastClient::receive()
{
    beast::flat_buffer buffer;
    d_->ws.read(buffer);
    // An empty result from unframe() becomes an exception, so a caller only ever sees a whole
    // message.
    const auto message = kesp::connect::unframe(beast::buffers_to_string(buffer.data()));
    if (!message)
        throw std::runtime_error("short message from the simulator");
    return *message;
}

kesp::connect::Message BeastClient::request(std::uint32_t primitive, std::uint32_t correlation,
                                            const std::string& payload)
{
    send(primitive, correlation, payload);
    // Takes the next message as the answer; its correlation is not compared with the one sent.
    return receive();
}

bool BeastClient::readEndsWithCloseFrame()
{
    beast::flat_buffer buffer;
    beast::error_code ec;
    // Messages are read and discarded until the read fails; only websocket::error::closed, which
    // Beast reports after the peer's close frame, gives true, and an end of stream or a reset
    // gives false.
    while (!ec)
        d_->ws.read(buffer, ec);
    return ec == websocket::error::closed;
}

void BeastClient::close(std::optional<std::uint16_t> code)
{
    websocket::close_reason reason;
    // Without a code the reason stays empty, and the close frame goes out without a body.
    if (code)
        reason.code = *code;
    d_->ws.close(reason);
}
