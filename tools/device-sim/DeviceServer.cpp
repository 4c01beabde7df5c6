#include "DeviceServer.h"

#include "FrameLog.h"
#include "SelfSignedCertificate.h"
#include "SimOptions.h"
#include "SimulatedDevice.h"

#include <connect/Framing.h>
#include <connect/MeteredStream.h>
#include <connect/Protocol.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <openssl/ssl.h>

#include <chrono>
#include <deque>
#include <map>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace primitive = kesp::connect::primitive;
using kesp::connect::Message;
using tcp = asio::ip::tcp;
using Timer = asio::steady_timer;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using WebSocket = websocket::stream<kesp::connect::MeteredStream<TlsStream>>;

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
public:
    Session(Private& server, tcp::socket socket)
        : server_(server)
        , ws_(std::move(socket), server.tls)
        , keepAlive_(server.io)
        , closeAfter_(server.io)
        , dropAfter_(server.io)
    {
    }

    void start()
    {
        auto& tcpStream = beast::get_lowest_layer(ws_);
        // Answers are small; they must not wait for Nagle's algorithm.
        beast::error_code ignored;
        tcpStream.socket().set_option(tcp::no_delay(true), ignored);
        tcpStream.expires_after(tlsHandshakeTimeout);
        tlsStream().async_handshake(asio::ssl::stream_base::server,
                                    [self = shared_from_this()](const beast::error_code& ec) {
                                        self->onTlsHandshake(ec);
                                    });
    }

    // The simulator ends the connection: with a close frame, or by cutting the TCP.
    void close(websocket::close_code code)
    {
        if (closeSent_ || !open_)
            return;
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
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    }

private:
    TlsStream& tlsStream() { return ws_.next_layer().next_layer(); }

    void onTlsHandshake(const beast::error_code& ec)
    {
        if (ec) {
            server_.log.tlsFailed();
            return;
        }
        beast::get_lowest_layer(ws_).expires_after(upgradeTimeout);
        http::async_read(ws_.next_layer(), buffer_, request_,
                         [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                             self->onUpgradeRequest(ec);
                         });
    }

    void onUpgradeRequest(const beast::error_code& ec)
    {
        if (ec)
            return;
        if (server_.options.refuseUpgrade || !websocket::is_upgrade(request_)) {
            refuseUpgrade();
            return;
        }
        beast::get_lowest_layer(ws_).expires_never();
        ws_.set_option(websocket::stream_base::timeout{upgradeTimeout, websocket::stream_base::none(), false});
        ws_.read_message_max(maxMessageSize);
        ws_.auto_fragment(false);
        ws_.binary(true);
        ws_.async_accept(request_, [self = shared_from_this()](const beast::error_code& ec) {
            self->onOpen(ec);
        });
    }

    void refuseUpgrade()
    {
        auto response = std::make_shared<http::response<http::empty_body>>(http::status::forbidden,
                                                                           request_.version());
        response->keep_alive(false);
        response->prepare_payload();
        server_.log.refusedUpgrade();
        http::async_write(ws_.next_layer(), *response,
                          [self = shared_from_this(), response](const beast::error_code&, std::size_t) {
                              beast::close_socket(beast::get_lowest_layer(self->ws_));
                          });
    }

    void onOpen(const beast::error_code& ec)
    {
        if (ec)
            return;
        open_ = true;
        id_ = ++server_.lastId;
        server_.sessions.emplace(id_, shared_from_this());
        // From now on the handshake timeout governs only the closing handshake.
        ws_.set_option(websocket::stream_base::timeout{closeTimeout, websocket::stream_base::none(), false});
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) { onControlFrame(kind); });
        server_.log.opened(id_, SSL_get_version(tlsStream().native_handle()));

        readNext();
        armKeepAlive(firstKeepAliveWait);
        armFaultTimers();
        if (server_.options.junk)
            sendJunk();
        if (server_.options.oversizeBytes)
            sendOversize(*server_.options.oversizeBytes);
    }

    void onControlFrame(websocket::frame_type kind)
    {
        if (kind != websocket::frame_type::close || closeFrameSeen_)
            return;
        closeFrameSeen_ = true;
        const websocket::close_reason& reason = ws_.reason();
        const bool hasBody = reason.code != websocket::close_code::none;
        server_.log.closeFrame(id_, hasBody, hasBody ? std::optional<std::uint16_t>(reason.code) : std::nullopt);
        if (server_.options.ignoreClose) {
            // Our answer goes nowhere, and nothing times out on our side: the client has
            // to give up and cut the connection itself.
            holding_ = true;
            ws_.next_layer().swallowWrites();
            ws_.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                           websocket::stream_base::none(), false});
        }
    }

    void readNext()
    {
        ws_.async_read(buffer_, [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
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
        if (!ws_.got_binary()) {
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
        if (options.noAnswer.count(request.primitive))
            return;
        auto reply = server_.device.answer(request);
        if (!reply)
            return;
        const auto status = options.answerStatus.find(request.primitive);
        if (status != options.answerStatus.end())
            reply->status = status->second;
        const auto delay = options.delayMs.find(request.primitive);
        if (delay != options.delayMs.end() && delay->second > 0)
            sendDelayed(std::move(*reply), milliseconds(delay->second));
        else
            send(*reply);
    }

    void send(const Message& message)
    {
        if (queue(kesp::connect::frame(message.primitive, message.correlationNumber, message.payload,
                                       message.status),
                  true))
            server_.log.sent(id_, message);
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
    bool queue(std::string bytes, bool binary)
    {
        if (!open_ || closeSent_ || closeFrameSeen_)
            return false;
        outgoing_.push_back({std::move(bytes), binary});
        if (!writing_)
            writeNext();
        return true;
    }

    void writeNext()
    {
        if (outgoing_.empty()) {
            writing_ = false;
            if (closeSent_)
                startClosingHandshake();
            return;
        }
        writing_ = true;
        ws_.binary(outgoing_.front().binary);
        ws_.async_write(asio::buffer(outgoing_.front().bytes),
                        [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                            self->outgoing_.pop_front();
                            if (ec) {
                                self->writing_ = false;
                                self->outgoing_.clear();
                                return;
                            }
                            self->writeNext();
                        });
    }

    void startClosingHandshake()
    {
        ws_.async_close(closeCode_, [self = shared_from_this()](const beast::error_code&) {});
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
        if (queue(text, false))
            server_.log.sentText(id_, text.size());
        const std::string truncated =
            kesp::connect::frame(primitive::SGRS, 0, {}).substr(0, kesp::connect::headerSize - 1);
        if (queue(truncated, true))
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
            if (queue(std::string(bytes, '\0'), true))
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
        server_.log.closed(id_, closeReason(ec));
        beast::close_socket(beast::get_lowest_layer(ws_));
        server_.sessions.erase(id_); // may be the last reference but one: ours is in the handler
    }

    struct Outgoing
    {
        std::string bytes;
        bool binary = true;
    };

    Private& server_;
    WebSocket ws_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    std::deque<Outgoing> outgoing_;
    Timer keepAlive_;
    Timer closeAfter_;
    Timer dropAfter_;
    unsigned id_ = 0;
    bool open_ = false;
    bool writing_ = false;
    bool closeSent_ = false;
    websocket::close_code closeCode_ = websocket::close_code::normal;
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
    acceptor.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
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
