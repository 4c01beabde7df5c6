/*
 * Implements the WebSocket sink with one Session per connection, kept alive by the
 * shared_from_this pointers in its handlers. A session does the TLS handshake, reads the HTTP
 * upgrade request up to its blank line, answers 101 with the computed accept key, and then passes
 * each chunk it reads to scan. scan is an incremental parser whose whole state lives in members,
 * so a header or a payload may be split across any number of reads. Errors end the session
 * quietly, because no handler is queued after one.
 */
#include "WebSocketSink.h"

#include "SinkServer.h"

#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <istream>
#include <vector>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// As large as a receiver that cares about throughput would take; TLS hands out at
// most one 16 KiB record per read anyway.
constexpr std::size_t readChunk = 256 * 1024;

constexpr unsigned char opcodeClose = 0x8;

// Computes Sec-WebSocket-Accept as the Base64 of SHA-1 over the client's key followed by the
// handshake's fixed string. The 20-byte digest encodes to 4 * 7 = 28 characters; the extra array
// byte takes the terminator that EVP_EncodeBlock writes, and its return value leaves that
// terminator out.
std::string acceptKey(const std::string& key)
{
    const std::string input = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    unsigned char encoded[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
    const int size = EVP_EncodeBlock(encoded, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(size));
}

// Looks up a header without regard to case by searching a lowercased copy, then cuts the value
// from the original request at the same offsets, so the value keeps its case. The match needs the
// line break before the name, so the request line never matches. The value starts 3 bytes past the
// match: two for the line break and one for the colon. Leading spaces are skipped, and an absent
// header gives an empty string.
std::string headerValue(const std::string& request, std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string lower = request;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos)
        return {};
    auto begin = at + 3 + name.size();
    const auto end = request.find("\r\n", begin);
    while (begin < end && request[begin] == ' ')
        ++begin;
    return request.substr(begin, end - begin);
}

class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(tcp::socket socket, asio::ssl::context& tls) : stream_(std::move(socket), tls), buffer_(readChunk) {}

    void start()
    {
        stream_.async_handshake(asio::ssl::stream_base::server,
                                [self = shared_from_this()](const boost::system::error_code& ec) {
                                    if (!ec)
                                        self->readRequest();
                                });
    }

private:
    void readRequest()
    {
        asio::async_read_until(stream_, request_, "\r\n\r\n",
                               [self = shared_from_this()](const boost::system::error_code& ec, std::size_t n) {
                                   if (!ec)
                                       self->answerUpgrade(n);
                               });
    }

    void answerUpgrade(std::size_t size)
    {
        // size ends just after the blank line. Bytes the streambuf read beyond it stay in
        // request_.
        std::string request(asio::buffers_begin(request_.data()), asio::buffers_begin(request_.data()) + size);
        request_.consume(size);
        response_ = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " + acceptKey(headerValue(request, "Sec-WebSocket-Key")) + "\r\n\r\n";
        asio::async_write(stream_, asio::buffer(response_),
                          [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
                              if (ec)
                                  return;
                              // Whatever the client sent after its request is already frames.
                              const auto early = self->request_.size();
                              // The early bytes are copied into buffer_ so that scan treats them
                              // as a read's. When there are none, scan(0) goes straight on to
                              // readFrames.
                              asio::buffer_copy(asio::buffer(self->buffer_), self->request_.data());
                              self->request_.consume(early);
                              self->scan(early);
                          });
    }

    void readFrames()
    {
        stream_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](const boost::system::error_code& ec,
                                                                                   std::size_t n) {
            if (!ec)
                self->scan(n);
        });
    }

    // Follows the frame headers through the bytes just read; payload bytes are only
    // counted off, except the four that name a message's primitive.
    void scan(std::size_t size)
    {
        const auto* data = reinterpret_cast<const unsigned char*>(buffer_.data());
        std::size_t i = 0;
        while (i < size) {
            // Stays in header mode until the current header is complete. headerSize_ starts at 2
            // and is widened once the second byte shows the length form and the mask bit.
            if (remaining_ == 0 && headerFill_ < headerSize_) {
                header_[headerFill_++] = data[i++];
                if (headerFill_ == 2) {
                    const unsigned length = header_[1] & 0x7F;
                    // Example: header_[1] = 0xFE (mask bit set, length code 126) gives 2 + 2 + 4 =
                    // 8 bytes. A masked frame with length code 127 gives 14, the size of header_.
                    headerSize_ = 2 + (length == 126 ? 2 : length == 127 ? 8 : 0) + ((header_[1] & 0x80) ? 4 : 0);
                }
                // frameStarted returns false only after answering a close frame. scan then queues
                // no further read, and the session ends.
                if (headerFill_ == headerSize_ && !frameStarted())
                    return;
                continue;
            }
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, size - i));
            // Only the first four payload bytes of a message are unmasked; the rest are skipped by
            // advancing i. offset_ restarts with each frame, which carries its own key, so a
            // primitive split across a frame and its continuation still unmasks correctly.
            for (std::size_t k = 0; k < take && primitiveFill_ < 4; ++k, ++offset_)
                primitive_[primitiveFill_++] = data[i + k] ^ mask_[offset_ % 4];
            i += take;
            remaining_ -= take;
            // When a frame ends mid-buffer, the loop goes on with the next header in the same
            // buffer.
            if (remaining_ == 0 && !frameEnded())
                return;
        }
        readFrames();
    }

    // False when the connection ends here.
    bool frameStarted()
    {
        // Length code 126 reads a 2-byte big-endian length and 127 an 8-byte one. For example,
        // code 126 followed by 01 00 gives 256.
        const unsigned length = header_[1] & 0x7F;
        std::size_t at = 2;
        remaining_ = length;
        if (length >= 126) {
            const std::size_t width = length == 126 ? 2 : 8;
            remaining_ = 0;
            for (std::size_t k = 0; k < width; ++k)
                remaining_ = remaining_ << 8 | header_[at + k];
            at += width;
        }
        std::copy(header_ + at, header_ + at + 4, mask_);
        offset_ = 0;
        fin_ = (header_[0] & 0x80) != 0;
        opcode_ = header_[0] & 0x0F;
        // Opcode 0 marks a continuation, which keeps the primitive bytes already gathered from the
        // earlier frames of its message.
        if (opcode_ != 0) // the first frame of a message
            primitiveFill_ = 0;
        // Resetting these here lets scan begin the next header once this frame's payload is
        // counted off.
        headerFill_ = 0;
        headerSize_ = 2;
        if (opcode_ == opcodeClose) {
            // An empty close frame answers, then the client closes the connection.
            static const unsigned char answer[] = {0x88, 0x00};
            asio::async_write(stream_, asio::buffer(answer),
                              [self = shared_from_this()](const boost::system::error_code&, std::size_t) {
                                  boost::system::error_code ignored;
                                  self->stream_.lowest_layer().close(ignored);
                              });
            return false;
        }
        // A frame with no payload is already complete, so it is checked here. Otherwise the
        // payload loop in scan checks it when remaining_ reaches zero.
        return remaining_ != 0 || frameEnded();
    }

    bool frameEnded()
    {
        // Only the final frame of a message with at least four bytes gathered can be a FURQ. Every
        // other frame just passes.
        if (!fin_ || primitiveFill_ < 4)
            return true;
        const std::uint32_t primitive = std::uint32_t(primitive_[0]) << 24 | std::uint32_t(primitive_[1]) << 16
            | std::uint32_t(primitive_[2]) << 8 | primitive_[3];
        if (primitive == kesp::connect::primitive::FURQ) {
            const std::string payload = kesp::connect::frame(kesp::connect::primitive::FURS, 0, {});
            // 0x82 is a final binary frame. It has a one-byte length and no mask, as server frames
            // carry none. answer_ is a member so that its bytes outlive the asynchronous write.
            answer_ = std::string{char(0x82), char(payload.size())} + payload;
            asio::async_write(stream_, asio::buffer(answer_),
                              [self = shared_from_this()](const boost::system::error_code&, std::size_t) {});
        }
        return true;
    }

    asio::ssl::stream<tcp::socket> stream_;
    asio::streambuf request_;
    std::string response_;
    std::string answer_;
    std::vector<char> buffer_;
    unsigned char header_[14] = {};
    std::size_t headerFill_ = 0;
    std::size_t headerSize_ = 2;
    std::uint64_t remaining_ = 0;
    unsigned char mask_[4] = {};
    std::uint64_t offset_ = 0;
    bool fin_ = false;
    unsigned opcode_ = 0;
    unsigned char primitive_[4] = {};
    std::size_t primitiveFill_ = 0;
};

} // namespace

struct WebSocketSink::Private
{
    SinkServer server{[](tcp::socket socket, asio::ssl::context& tls) {
        socket.set_option(tcp::no_delay(true));
        std::make_shared<Session>(std::move(socket), tls)->start();
    }};
};

WebSocketSink::WebSocketSink() : d(std::make_unique<Private>()) {}

WebSocketSink::~WebSocketSink() = default;

std::uint16_t WebSocketSink::port() const
{
    return d->server.port();
}
