#include "DeviceServer.h"

#include "FrameLog.h"
#include "SelfSignedCertificate.h"
#include "SimOptions.h"
#include "SimulatedDevice.h"

#include <connect/Framing.h>
#include <connect/Protocol.h>
#include <connect/WebSocketChannel.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <openssl/ssl.h>

#include <chrono>
#include <deque>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace primitive = kesp::connect::primitive;
using kesp::connect::Message;
using kesp::connect::TlsTransport;
using kesp::connect::WebSocketChannel;
using tcp = asio::ip::tcp;
using Timer = asio::steady_timer;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Short timeouts: tests want to see the end of a connection soon, and a router does
// not wait long for a client that stopped talking.
constexpr auto tlsHandshakeTimeout = 2000ms;
constexpr auto upgradeTimeout = 2000ms;
constexpr auto closeTimeout = 500ms;

// Firmware images travel as one message; the router takes images far larger than
// any it ships.
constexpr std::size_t maxMessageSize = 257u * 1024 * 1024;

// A primitive no device or tool knows, for the junk and oversize faults.
constexpr std::uint32_t unknownPrimitive = 0x5A5A5A5A; // "ZZZZ"

// What a device that has not heard a KALV yet waits before it gives up on a client.
constexpr milliseconds firstKeepAliveWait{10000};

// Answers carry this under --wrong-correlation: no request of the protocol uses it.
constexpr std::uint32_t wrongCorrelation = 4242;

// The header of one unfragmented, unmasked frame as a server sends it (RFC 6455 5.2),
// for the faults that write frames past the WebSocket stream, straight onto TLS.
std::string webSocketFrameHeader(bool binary, std::uint64_t payloadLength)
{
    std::string header(1, static_cast<char>(0x80 | (binary ? 0x2 : 0x1)));
    const auto bigEndian = [&](int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            header += static_cast<char>((payloadLength >> shift) & 0xFF);
    };
    if (payloadLength < 126) {
        header += static_cast<char>(payloadLength);
    } else if (payloadLength <= 0xFFFF) {
        header += static_cast<char>(126);
        bigEndian(2);
    } else {
        header += static_cast<char>(127);
        bigEndian(8);
    }
    return header;
}

} // namespace

struct DeviceServer::Private
{
    class Session;

    Private(asio::io_context& io, SimulatedDevice& device, FrameLog& log,
            const SelfSignedCertificate& certificate, const SimOptions& options);

    void makeTlsContext(const SelfSignedCertificate& certificate);
    void accept();

    asio::io_context& io;
    SimulatedDevice& device;
    FrameLog& log;
    const SimOptions& options;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    tcp::acceptor acceptor;
    unsigned lastId = 0;
    std::map<unsigned, std::shared_ptr<Session>> sessions;
};

// One client, from its TCP connection to its end. Lives as long as an operation of its
// own is pending; the server's map holds it while the WebSocket is open.
class DeviceServer::Private::Session : public std::enable_shared_from_this<Session>
{
    // How a queued message leaves: through the WebSocket stream as a binary or text
    // message, or in one of the forms the hostile faults ask for.
    enum class Delivery { binary, text, flood, ping, drip, lie };
    struct Outgoing
    {
        std::shared_ptr<const std::string> bytes; // shared: a flood sends the same one again
        Delivery how = Delivery::binary;
    };

public:
    Session(Private& server, TlsTransport::Socket socket)
        : server_(server)
        , ws_(std::move(socket), server.tls)
        , keepAlive_(server.io)
        , closeAfter_(server.io)
        , dropAfter_(server.io)
        , unsolicited_(server.io)
        , drip_(server.io)
    {
    }

    void start()
    {
        // Answers are small; they must not wait for Nagle's algorithm.
        transport().setNoDelay();
        transport().handshake(asio::ssl::stream_base::server, tlsHandshakeTimeout,
                              [self = shared_from_this()](const beast::error_code& ec) {
                                  self->onTlsHandshake(ec);
                              });
    }

    // The simulator ends the connection: with a close frame, or by cutting the TCP.
    void close(std::uint16_t code)
    {
        if (closeSent_ || !open_)
            return;
        if (muted_) {
            // After a frame that never ends a close frame would only be more of its payload.
            drop("drop");
            return;
        }
        closeSent_ = true;
        closeCode_ = code;
        if (!writing_)
            startClosingHandshake();
    }

    void drop(const std::string& reason)
    {
        if (!reason_.empty())
            return;
        reason_ = reason;
        transport().shutdownSocket();
    }

private:
    TlsTransport& transport() { return ws_.transport(); }

    void onTlsHandshake(const beast::error_code& ec)
    {
        if (ec) {
            server_.log.tlsFailed();
            return;
        }
        transport().expiresAfter(upgradeTimeout);
        ws_.readUpgradeRequest([self = shared_from_this()](const beast::error_code& ec) {
            self->onUpgradeRequest(ec);
        });
    }

    void onUpgradeRequest(const beast::error_code& ec)
    {
        if (ec)
            return;
        if (server_.options.refuseUpgrade || !ws_.upgradeRequested()) {
            server_.log.refusedUpgrade();
            ws_.refuseUpgrade([self = shared_from_this()](const beast::error_code&) {
                self->transport().closeSocket();
            });
            return;
        }
        transport().expiresNever();
        ws_.setHandshakeTimeout(upgradeTimeout);
        ws_.setMessageLimit(maxMessageSize);
        ws_.sendWholeMessages();
        ws_.setBinary(true);
        ws_.acceptUpgrade([self = shared_from_this()](const beast::error_code& ec) { self->onOpen(ec); });
    }

    void onOpen(const beast::error_code& ec)
    {
        if (ec)
            return;
        open_ = true;
        id_ = ++server_.lastId;
        server_.sessions.emplace(id_, shared_from_this());
        // From now on the handshake timeout governs only the closing handshake.
        ws_.setHandshakeTimeout(closeTimeout);
        ws_.setControlFrameCallback([this](WebSocketChannel::ControlFrame kind) { onControlFrame(kind); });
        server_.log.opened(id_, SSL_get_version(transport().nativeHandle()));

        readNext();
        armKeepAlive(firstKeepAliveWait);
        armFaultTimers();
        if (server_.options.junk)
            sendJunk();
        if (server_.options.oversizeBytes)
            sendOversize(*server_.options.oversizeBytes);
        if (server_.options.unsolicitedMs)
            armUnsolicited();
        startFlood();
    }

    void onControlFrame(WebSocketChannel::ControlFrame kind)
    {
        if (kind != WebSocketChannel::ControlFrame::Close || closeFrameSeen_)
            return;
        closeFrameSeen_ = true;
        const std::optional<std::uint16_t> code = ws_.closeCode();
        server_.log.closeFrame(id_, code.has_value(), code);
        if (server_.options.ignoreClose) {
            // Our answer goes nowhere, and nothing times out on our side: the client has
            // to give up and cut the connection itself.
            holding_ = true;
            transport().swallowWrites();
            ws_.setHandshakeTimeout(std::nullopt);
        }
    }

    void readNext()
    {
        ws_.read(buffer_, [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
            self->onRead(ec);
        });
    }

    void onRead(const beast::error_code& ec)
    {
        if (ec) {
            ended(ec);
            return;
        }
        const auto* bytes = static_cast<const char*>(buffer_.data().data());
        const std::size_t size = buffer_.size();
        if (!ws_.gotBinary()) {
            server_.log.receivedText(id_, size);
        } else if (auto request = kesp::connect::unframe(std::string_view(bytes, size).substr(0, kesp::connect::headerSize))) {
            request->payload.assign(bytes + kesp::connect::headerSize, size - kesp::connect::headerSize);
            buffer_.consume(size);
            server_.log.received(id_, *request);
            if (request->primitive == primitive::KALV)
                armKeepAlive(milliseconds(request->correlationNumber));
            answer(*request);
        } else {
            server_.log.receivedShort(id_, size);
        }
        buffer_.consume(buffer_.size());
        readNext();
    }

    void answer(const Message& request)
    {
        const SimOptions& options = server_.options;
        if (flood_ || options.noAnswer.count(request.primitive))
            return;
        auto reply = server_.device.answer(request);
        if (!reply)
            return;
        if (options.padConfigurationBytes && reply->primitive == primitive::SGRS)
            pad(reply->payload, *options.padConfigurationBytes - std::min(*options.padConfigurationBytes,
                                                                           kesp::connect::headerSize));
        const auto status = options.answerStatus.find(request.primitive);
        if (status != options.answerStatus.end())
            reply->status = status->second;
        const auto delay = options.delayMs.find(request.primitive);
        if (delay != options.delayMs.end() && delay->second > 0)
            sendDelayed(std::move(*reply), milliseconds(delay->second));
        else
            send(*reply);
    }

    // Lines of keys no router has, as long as real ones, until the payload has the size.
    static void pad(std::string& payload, std::size_t size)
    {
        payload.reserve(size);
        for (unsigned line = 0; payload.size() < size; ++line) {
            const std::string key = "padding." + std::to_string(1000000 + line) + "=";
            const std::size_t room = size - payload.size();
            if (room < key.size() + 2) {
                payload.append(room, '\n'); // empty lines, as a router might send
                break;
            }
            payload += key;
            payload.append(std::min<std::size_t>(room - key.size() - 1, 22), 'x');
            payload += '\n';
        }
    }

    // Every message of the protocol leaves here, in the form the faults ask for.
    void send(Message message, bool unsolicited = false)
    {
        const SimOptions& options = server_.options;
        if (options.wrongCorrelation)
            message.correlationNumber = wrongCorrelation;
        std::string bytes = kesp::connect::frame(message.primitive, message.correlationNumber, message.payload,
                                                 message.status);
        if (options.lyingLength && !lied_) {
            lied_ = true;
            bytes = webSocketFrameHeader(true, *options.lyingLength) + bytes.substr(0, kesp::connect::headerSize);
            if (queue(std::move(bytes), Delivery::lie))
                server_.log.sentLyingLength(id_, message, *options.lyingLength, kesp::connect::headerSize);
            return;
        }
        Delivery how = options.textAnswers ? Delivery::text : Delivery::binary;
        const char* event = options.textAnswers ? "send-text" : "send";
        if (options.dripMs) {
            bytes = webSocketFrameHeader(!options.textAnswers, bytes.size()) + bytes;
            how = Delivery::drip;
            event = "send-drip";
        }
        if (queue(std::move(bytes), how))
            server_.log.sent(id_, message, event, unsolicited);
    }

    void sendDelayed(Message message, milliseconds delay)
    {
        // The timer lives in its own handler; a connection that ended meanwhile drops
        // the answer, as a device would.
        auto timer = std::make_shared<Timer>(server_.io, delay);
        timer->async_wait([self = shared_from_this(), timer, message = std::move(message)](
                              const beast::error_code& ec) {
            if (!ec)
                self->send(message);
        });
    }

    // Queues one message; false once the connection is closing.
    bool queue(std::string bytes, Delivery how)
    {
        if (!open_ || closeSent_ || closeFrameSeen_ || muted_)
            return false;
        outgoing_.push_back({std::make_shared<const std::string>(std::move(bytes)), how});
        if (!writing_)
            writeNext();
        return true;
    }

    // One write at a time, in the order queued; a flood refills the queue as it empties.
    void writeNext()
    {
        if (outgoing_.empty() && flood_ && !closeSent_ && !closeFrameSeen_)
            outgoing_.push_back(*flood_);
        if (outgoing_.empty()) {
            writing_ = false;
            if (closeSent_)
                startClosingHandshake();
            return;
        }
        writing_ = true;
        const Outgoing& next = outgoing_.front();
        auto done = [self = shared_from_this()](const beast::error_code& ec, std::size_t = 0) {
            self->written(ec);
        };
        switch (next.how) {
        case Delivery::binary:
        case Delivery::text:
        case Delivery::flood:
            ws_.setBinary(next.how != Delivery::text);
            ws_.write(TlsTransport::ConstBuffers(asio::buffer(*next.bytes)), done);
            return;
        case Delivery::ping:
            ws_.ping(done);
            return;
        case Delivery::drip:
            dripFrom(0);
            return;
        case Delivery::lie:
            // Past the WebSocket stream: it would never write a frame that lies. What the
            // frame announces never comes, so nothing can follow it on this connection.
            asio::async_write(transport(), asio::buffer(*next.bytes),
                              [self = shared_from_this()](const beast::error_code&, std::size_t) {
                                  self->muted_ = true;
                                  self->writing_ = false;
                                  self->outgoing_.clear();
                                  if (self->closeSent_)
                                      self->drop("drop");
                              });
            return;
        }
    }

    void written(const beast::error_code& ec)
    {
        const Delivery how = outgoing_.front().how;
        outgoing_.pop_front();
        if (ec) {
            writing_ = false;
            outgoing_.clear();
            return;
        }
        if (how == Delivery::flood || how == Delivery::ping)
            ++floodCount_;
        writeNext();
    }

    // A whole frame onto TLS a byte at a time, each its own record, so the client's
    // reads see one byte each. The WebSocket stream writes nothing meanwhile (we hold
    // the write turn), so the frames it writes later still start where a frame starts.
    void dripFrom(std::size_t position)
    {
        const auto bytes = outgoing_.front().bytes;
        if (position == bytes->size()) {
            written({});
            return;
        }
        asio::async_write(transport(), asio::buffer(bytes->data() + position, 1),
                          [self = shared_from_this(), position](const beast::error_code& ec, std::size_t) {
                              if (ec) {
                                  self->written(ec);
                                  return;
                              }
                              self->drip_.expires_after(milliseconds(*self->server_.options.dripMs));
                              self->drip_.async_wait([self, position](const beast::error_code& ec) {
                                  if (ec)
                                      self->written(ec);
                                  else
                                      self->dripFrom(position + 1);
                              });
                          });
    }

    void startFlood()
    {
        const SimOptions& options = server_.options;
        if (options.floodBytes) {
            Message filler;
            filler.primitive = unknownPrimitive;
            filler.payload.assign(*options.floodBytes - kesp::connect::headerSize, 'x');
            flood_ = Outgoing{std::make_shared<const std::string>(kesp::connect::frame(
                                  filler.primitive, 0, filler.payload)),
                              Delivery::flood};
            server_.log.floodStarted(id_, "frames", *options.floodBytes);
        } else if (options.pingFlood) {
            flood_ = Outgoing{nullptr, Delivery::ping};
            server_.log.floodStarted(id_, "pings", 0);
        }
        if (flood_ && !writing_)
            writeNext();
    }

    void armUnsolicited()
    {
        unsolicited_.expires_after(milliseconds(*server_.options.unsolicitedMs));
        unsolicited_.async_wait([self = shared_from_this()](const beast::error_code& ec) {
            if (ec || !self->open_)
                return;
            self->sendUnsolicited();
            self->armUnsolicited();
        });
    }

    // The device's own answer to a request that was never made, each kind in turn.
    void sendUnsolicited()
    {
        static constexpr std::uint32_t requests[] = {primitive::SGRQ, primitive::SSCQ, primitive::STRQ,
                                                     primitive::FURQ};
        Message request;
        request.primitive = requests[unsolicitedCount_++ % std::size(requests)];
        if (auto reply = server_.device.answer(request))
            send(std::move(*reply), true);
    }

    void startClosingHandshake()
    {
        ws_.close(closeCode_, [self = shared_from_this()](const beast::error_code&) {});
    }

    void armKeepAlive(milliseconds wait)
    {
        // Each KALV announces how long the client may stay silent until the next one.
        keepAlive_.expires_after(wait);
        keepAlive_.async_wait([self = shared_from_this()](const beast::error_code& ec) {
            if (ec == asio::error::operation_aborted || !self->open_)
                return; // re-armed by a KALV, or the connection ended
            self->drop("keepalive-timeout");
        });
    }

    void armFaultTimers()
    {
        const SimOptions& options = server_.options;
        if (options.closeAfterMs) {
            closeAfter_.expires_after(milliseconds(*options.closeAfterMs));
            closeAfter_.async_wait([self = shared_from_this()](const beast::error_code& ec) {
                if (!ec && self->open_)
                    self->close(websocket::close_code::normal);
            });
        }
        if (options.dropAfterMs) {
            dropAfter_.expires_after(milliseconds(*options.dropAfterMs));
            dropAfter_.async_wait([self = shared_from_this()](const beast::error_code& ec) {
                if (!ec && self->open_)
                    self->drop("drop");
            });
        }
    }

    void sendJunk()
    {
        // What a confused peer might send: text, a binary message too short for a header
        // (the first 9 bytes of an SGRS), and a frame of a primitive nobody knows with
        // the largest correlation number and status.
        const std::string text = "junk";
        if (queue(text, Delivery::text))
            server_.log.sentText(id_, text.size());
        const std::string truncated =
            kesp::connect::frame(primitive::SGRS, 0, {}).substr(0, kesp::connect::headerSize - 1);
        if (queue(truncated, Delivery::binary))
            server_.log.sentShort(id_, truncated.size());
        Message unknown;
        unknown.primitive = unknownPrimitive;
        unknown.correlationNumber = 0xFFFFFFFF;
        unknown.status = 0xFFFF;
        send(unknown);
    }

    void sendOversize(std::size_t bytes)
    {
        if (bytes < kesp::connect::headerSize) {
            if (queue(std::string(bytes, '\0'), Delivery::binary))
                server_.log.sentShort(id_, bytes);
            return;
        }
        Message big;
        big.primitive = unknownPrimitive;
        big.payload.assign(bytes - kesp::connect::headerSize, 'x');
        send(big);
    }

    std::string closeReason(const beast::error_code& ec) const
    {
        if (!reason_.empty())
            return reason_;
        if (holding_)
            return "close-ignored"; // we held back our answer to the client's close frame
        if (ec == websocket::error::closed)
            return "close";         // the closing handshake ran, whoever began it
        if (closeSent_)
            return "close-timeout"; // our close frame went unanswered
        return "lost";              // the TCP connection ended under us
    }

    void ended(const beast::error_code& ec)
    {
        if (!open_)
            return;
        open_ = false;
        keepAlive_.cancel();
        closeAfter_.cancel();
        dropAfter_.cancel();
        unsolicited_.cancel();
        drip_.cancel();
        if (flood_)
            server_.log.floodEnded(id_, floodCount_);
        server_.log.closed(id_, closeReason(ec));
        transport().closeSocket();
        server_.sessions.erase(id_); // may be the last reference but one: ours is in the handler
    }


    Private& server_;
    WebSocketChannel ws_;
    beast::flat_buffer buffer_;
    std::deque<Outgoing> outgoing_;
    Timer keepAlive_;
    Timer closeAfter_;
    Timer dropAfter_;
    Timer unsolicited_;
    Timer drip_;
    std::optional<Outgoing> flood_;   // what a flood sends again and again
    std::uint64_t floodCount_ = 0;
    unsigned unsolicitedCount_ = 0;
    bool lied_ = false;               // the frame with the lying length went out
    bool muted_ = false;              // and with it the end of this connection's writing
    unsigned id_ = 0;
    bool open_ = false;
    bool writing_ = false;
    bool closeSent_ = false;
    std::uint16_t closeCode_ = websocket::close_code::normal;
    bool closeFrameSeen_ = false;
    bool holding_ = false;
    std::string reason_; // set when the simulator itself cut the connection
};

DeviceServer::Private::Private(asio::io_context& io, SimulatedDevice& device, FrameLog& log,
                               const SelfSignedCertificate& certificate, const SimOptions& options)
    : io(io), device(device), log(log), options(options), acceptor(io)
{
    makeTlsContext(certificate);
}

void DeviceServer::Private::makeTlsContext(const SelfSignedCertificate& certificate)
{
    SSL_CTX* handle = tls.native_handle();
    int version = 0;
    if (options.tlsVersion == "1.1") {
        // Only an old device speaks this; OpenSSL allows it at security level 0 only.
        version = TLS1_1_VERSION;
        SSL_CTX_set_security_level(handle, 0);
    } else if (options.tlsVersion == "1.2")
        version = TLS1_2_VERSION;
    else if (options.tlsVersion == "1.3")
        version = TLS1_3_VERSION;
    if (version != 0 && (SSL_CTX_set_min_proto_version(handle, version) != 1 ||
                         SSL_CTX_set_max_proto_version(handle, version) != 1))
        throw std::runtime_error("cannot restrict TLS to " + options.tlsVersion);
    certificate.useIn(handle);
}

void DeviceServer::Private::accept()
{
    acceptor.async_accept(io, [this](const beast::error_code& ec, TlsTransport::Socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open())
            return;
        if (!ec)
            std::make_shared<Session>(*this, std::move(socket))->start();
        accept();
    });
}

DeviceServer::DeviceServer(asio::io_context& io, SimulatedDevice& device, FrameLog& log,
                           const SelfSignedCertificate& certificate, const SimOptions& options)
    : d_(std::make_unique<Private>(io, device, log, certificate, options))
{
}

DeviceServer::~DeviceServer()
{
    // Sessions still open hold on to themselves through their handlers; they must not
    // reach a server that is gone, and the io_context that holds them ends with us.
    d_->sessions.clear();
}

std::uint16_t DeviceServer::listen()
{
    const tcp::endpoint endpoint(asio::ip::make_address(d_->options.listenAddress), d_->options.port);
    d_->acceptor.open(endpoint.protocol());
    d_->acceptor.set_option(asio::socket_base::reuse_address(true));
    d_->acceptor.bind(endpoint);
    d_->acceptor.listen(asio::socket_base::max_listen_connections);
    d_->accept();
    return d_->acceptor.local_endpoint().port();
}

void DeviceServer::stop()
{
    beast::error_code ignored;
    d_->acceptor.close(ignored);
    // Copies: a session may leave the map while it is told to close.
    const auto sessions = d_->sessions;
    for (auto& [id, session] : sessions)
        session->close(websocket::close_code::going_away);
}

bool DeviceServer::idle() const
{
    return d_->sessions.empty();
}
