/*
 * Implements RawClient over TLS with certificate checks turned off. The constructor connects to
 * [::1], completes the TLS handshake and a hand-written upgrade, and keeps whatever follows the
 * response headers in pending_. send writes one masked frame per call. watch runs the io_context
 * one read at a time and passes each chunk to consume, which cuts pending_ into frames. pending_
 * and current_ persist between watch calls, so a frame split across two calls continues where it
 * stopped.
 */
#include "RawClient.h"

#include <connect/Framing.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <algorithm>
#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;

// stream is declared after io and tls because it is built from both, and members are built in
// declaration order.
struct RawClient::Private
{
    Private() : tls(asio::ssl::context::tls_client), stream(io, tls) {}

    asio::io_context io;
    asio::ssl::context tls;
    beast::ssl_stream<beast::tcp_stream> stream;
};

RawClient::RawClient(std::uint16_t port) : d_(std::make_unique<Private>())
{
    // Set before the handshake, so any certificate the simulator presents is accepted.
    d_->tls.set_verify_mode(asio::ssl::verify_none);
    beast::get_lowest_layer(d_->stream).connect(asio::ip::tcp::endpoint(asio::ip::make_address("::1"), port));
    d_->stream.handshake(asio::ssl::stream_base::client);
    const std::string upgrade = "GET / HTTP/1.1\r\nHost: [::1]:" + std::to_string(port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    asio::write(d_->stream, asio::buffer(upgrade));
    std::size_t end;
    // Reads until the blank line that ends the response headers; one read may already include
    // bytes of the first frames.
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos) {
        char chunk[4096];
        pending_.append(chunk, d_->stream.read_some(asio::buffer(chunk)));
    }
    // rfind at position 0 only tests for the prefix: anything other than 101 Switching Protocols
    // throws, with the response headers in the message.
    if (pending_.rfind("HTTP/1.1 101", 0) != 0)
        throw std::runtime_error("upgrade refused: " + pending_.substr(0, end));
    // The 4 skips "\r\n\r\n"; the bytes left over are decoded by the first watch.
    pending_.erase(0, end + 4); // what follows belongs to the first frames
}

RawClient::~RawClient() = default;

void RawClient::send(std::uint32_t primitive, std::uint32_t correlation, const std::string& payload)
{
    const std::string message = kesp::connect::frame(primitive, correlation, payload);
    // 0x82 sets FIN and the binary opcode.
    std::string bytes = "\x82";
    // 0x80 is the mask bit, which a client must set. For example, a 16-byte message gives 0x90.
    bytes += static_cast<char>(0x80 | message.size()); // requests here stay under 126 bytes
    bytes.append(4, '\0');
    asio::write(d_->stream, asio::buffer(bytes + message));
}

RawClient::View RawClient::watch(std::chrono::milliseconds time, std::size_t enoughFrames)
{
    View view;
    const auto deadline = std::chrono::steady_clock::now() + time;
    // Frames already buffered from the upgrade or an earlier watch are decoded before any new
    // read.
    consume(view);
    while (view.frames.size() < enoughFrames && std::chrono::steady_clock::now() < deadline) {
        char chunk[65536];
        std::size_t got = 0;
        bool done = false;
        beast::error_code error;
        // The deadline on the TCP layer makes a pending read end with a timeout error instead of
        // blocking past the watch.
        beast::get_lowest_layer(d_->stream).expires_at(deadline);
        // The handler writes to locals by reference; io.run() returns only after it has run, so
        // they are still alive.
        d_->stream.async_read_some(asio::buffer(chunk), [&](const beast::error_code& ec, std::size_t n) {
            error = ec;
            got = n;
            done = true;
        });
        // restart is needed because run() leaves the io_context stopped after each earlier return.
        d_->io.restart();
        d_->io.run();
        // A timeout, end of stream or TLS error ends the watch with whatever frames are complete
        // so far.
        if (!done || error)
            break;
        ++view.reads;
        view.largestRead = std::max(view.largestRead, got);
        pending_.append(chunk, got);
        consume(view);
    }
    return view;
}

// Cuts pending_ into frames; the payload beyond 64 KiB is counted, not kept.
void RawClient::consume(View& view)
{
    for (;;) {
        if (!current_) {
            if (pending_.size() < 2)
                return;
            const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(pending_[i]); };
            // Lengths of 0 to 125 are the length itself; 126 and 127 mean a 2- or 8-byte length
            // follows.
            const unsigned short7 = byte(1) & 0x7F;
            const std::size_t extra = short7 == 126 ? 2 : short7 == 127 ? 8 : 0;
            if (pending_.size() < 2 + extra)
                return;
            Frame frame;
            // The low nibble of the first byte is the opcode; the FIN bit and the mask bit are not
            // examined.
            frame.opcode = byte(0) & 0x0F;
            frame.length = short7;
            if (extra) {
                frame.length = 0;
                for (std::size_t i = 0; i < extra; ++i)
                    frame.length = (frame.length << 8) | byte(2 + i);
            }
            pending_.erase(0, 2 + extra);
            current_ = frame;
        }
        // Takes no more than the frame still needs, so bytes of the next frame stay in pending_.
        const auto take = static_cast<std::size_t>(
            std::min<std::uint64_t>(current_->length - current_->received, pending_.size()));
        // Keeps at most 65536 payload bytes per frame; received still counts every byte taken.
        const std::size_t keep = std::min<std::size_t>(
            take, current_->payload.size() < 65536 ? 65536 - current_->payload.size() : 0);
        current_->payload.append(pending_, 0, keep);
        current_->received += take;
        pending_.erase(0, take);
        if (current_->received < current_->length) {
            // A copy is reported as unfinished, while current_ keeps filling on the next read. A
            // zero-length frame completes at once.
            view.unfinished = current_;
            return;
        }
        view.frames.push_back(*current_);
        view.unfinished.reset();
        current_.reset();
    }
}

