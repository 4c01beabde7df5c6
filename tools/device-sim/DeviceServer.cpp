#include "DeviceServer.h"

#include "FrameLog.h"
#include "ScannedTlsSocket.h"
#include "SelfSignedCertificate.h"
#include "SimOptions.h"
#include "SimulatedDevice.h"

#include <connect/Framing.h>
#include <connect/Protocol.h>

#include <websocketpp/config/asio.hpp>
#include <websocketpp/server.hpp>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <openssl/ssl.h>

#include <chrono>
#include <map>

namespace {

namespace primitive = kesp::connect::primitive;
using kesp::connect::Message;
using websocketpp::connection_hdl;

// WebSocket++'s TLS server with the simulator's socket policy and short timeouts.
// The library's defaults of 5 s would keep a vanished client around for that long
// after its TCP connection died, and tests want to see the end of a connection soon.
struct SimConfig : public websocketpp::config::asio_tls
{
    using type = SimConfig;
    using base = websocketpp::config::asio_tls;

    struct transport_config : public base::transport_config
    {
        using concurrency_type = type::concurrency_type;
        using alog_type = type::alog_type;
        using elog_type = type::elog_type;
        using request_type = type::request_type;
        using response_type = type::response_type;
        using socket_type = ScannedTlsSocket;

        // One thread runs everything.
        static const bool enable_multithreading = false;

        static const long timeout_socket_pre_init = 1000;
        static const long timeout_proxy = 1000;
        static const long timeout_socket_post_init = 2000; // the TLS handshake
        static const long timeout_dns_resolve = 1000;
        static const long timeout_connect = 1000;
        static const long timeout_socket_shutdown = 300;   // TLS close_notify exchange
    };
    using transport_type = websocketpp::transport::asio::endpoint<transport_config>;

    static const bool enable_multithreading = false;
    static const long timeout_open_handshake = 2000;
    static const long timeout_close_handshake = 500;
    static const long timeout_pong = 2000;

    // Firmware images travel as one message; the router takes images far larger than
    // any it ships.
    static const std::size_t max_message_size = 257u * 1024 * 1024;
};

using Server = websocketpp::server<SimConfig>;
using ConnectionPtr = Server::connection_ptr;
using Timer = boost::asio::steady_timer;
using std::chrono::milliseconds;

// A primitive no device or tool knows, for the junk and oversize faults.
constexpr std::uint32_t unknownPrimitive = 0x5A5A5A5A; // "ZZZZ"

// What a device that has not heard a KALV yet waits before it gives up on a client.
constexpr milliseconds firstKeepAliveWait{10000};

} // namespace

struct DeviceServer::Private
{
    struct Session
    {
        explicit Session(boost::asio::io_context& io)
            : keepAlive(io), closeAfter(io), dropAfter(io)
        {
        }

        unsigned id = 0;
        ConnectionPtr connection;
        std::string reason; // set when the simulator itself ends the connection
        bool closeSent = false;
        Timer keepAlive;
        Timer closeAfter;
        Timer dropAfter;
    };

    Private(boost::asio::io_context& io, SimulatedDevice& device, FrameLog& log,
            const SelfSignedCertificate& certificate, const SimOptions& options);

    std::shared_ptr<boost::asio::ssl::context> makeTlsContext(
        const SelfSignedCertificate& certificate) const;

    Session* find(const connection_hdl& hdl);
    bool onValidate(connection_hdl hdl);
    void onOpen(connection_hdl hdl);
    void onMessage(connection_hdl hdl, Server::message_ptr message);
    void onClose(connection_hdl hdl);
    void onFail(connection_hdl hdl);

    void armKeepAlive(Session& session, milliseconds wait);
    void onKeepAliveExpired(connection_hdl hdl, const boost::system::error_code& ec);
    void armFaultTimers(Session& session);
    void sendJunk(Session& session);
    void sendOversize(Session& session, std::size_t bytes);
    void answer(Session& session, const Message& request);
    void send(Session& session, const Message& message);
    void sendDelayed(connection_hdl hdl, Message message, milliseconds delay);
    static std::string closeReason(const Session& session);

    boost::asio::io_context& io;
    SimulatedDevice& device;
    FrameLog& log;
    const SimOptions& options;
    std::shared_ptr<boost::asio::ssl::context> tls;
    Server server;
    unsigned lastId = 0;
    std::map<connection_hdl, std::unique_ptr<Session>, std::owner_less<connection_hdl>> sessions;
};

DeviceServer::Private::Private(boost::asio::io_context& io, SimulatedDevice& device,
                               FrameLog& log, const SelfSignedCertificate& certificate,
                               const SimOptions& options)
    : io(io), device(device), log(log), options(options), tls(makeTlsContext(certificate))
{
    // The frame log is the simulator's account of the traffic; the library's own
    // access log would only repeat it, and its error channel reports every client that
    // goes away, which the frame log already records as "closed". Fatal errors remain.
    server.clear_access_channels(websocketpp::log::alevel::all);
    server.clear_error_channels(websocketpp::log::elevel::all);
    server.set_error_channels(websocketpp::log::elevel::fatal);
    server.init_asio(&io);
    server.set_reuse_addr(true);
    server.set_max_message_size(SimConfig::max_message_size);

    server.set_tls_init_handler([this](connection_hdl) { return tls; });
    server.set_tcp_post_init_handler([this](connection_hdl hdl) {
        // Answers are small; they must not wait for Nagle's algorithm.
        boost::system::error_code ignored;
        server.get_con_from_hdl(hdl)->get_raw_socket().set_option(
            boost::asio::ip::tcp::no_delay(true), ignored);
    });
    server.set_validate_handler([this](connection_hdl hdl) { return onValidate(hdl); });
    server.set_open_handler([this](connection_hdl hdl) { onOpen(hdl); });
    server.set_message_handler(
        [this](connection_hdl hdl, Server::message_ptr message) { onMessage(hdl, message); });
    server.set_close_handler([this](connection_hdl hdl) { onClose(hdl); });
    server.set_fail_handler([this](connection_hdl hdl) { onFail(hdl); });
}

std::shared_ptr<boost::asio::ssl::context> DeviceServer::Private::makeTlsContext(
    const SelfSignedCertificate& certificate) const
{
    auto context = std::make_shared<boost::asio::ssl::context>(boost::asio::ssl::context::tls_server);
    SSL_CTX* handle = context->native_handle();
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
    return context;
}

DeviceServer::Private::Session* DeviceServer::Private::find(const connection_hdl& hdl)
{
    const auto found = sessions.find(hdl);
    return found == sessions.end() ? nullptr : found->second.get();
}

bool DeviceServer::Private::onValidate(connection_hdl hdl)
{
    if (!options.refuseUpgrade)
        return true;
    server.get_con_from_hdl(hdl)->set_status(websocketpp::http::status_code::forbidden);
    log.refusedUpgrade();
    return false;
}

void DeviceServer::Private::onOpen(connection_hdl hdl)
{
    auto session = std::make_unique<Session>(io);
    session->id = ++lastId;
    session->connection = server.get_con_from_hdl(hdl);
    const unsigned id = session->id;
    log.opened(id, SSL_get_version(session->connection->tls().native_handle()));
    session->connection->watchFrames(
        [this, id](const ClientFrameScanner::CloseFrame& frame) {
            log.closeFrame(id, frame.hasBody, frame.code);
        },
        options.ignoreClose);

    Session& opened = *session;
    sessions.emplace(hdl, std::move(session));
    armKeepAlive(opened, firstKeepAliveWait);
    armFaultTimers(opened);
    if (options.junk)
        sendJunk(opened);
    if (options.oversizeBytes)
        sendOversize(opened, *options.oversizeBytes);
}

void DeviceServer::Private::onMessage(connection_hdl hdl, Server::message_ptr message)
{
    Session* session = find(hdl);
    if (!session)
        return;
    std::string& bytes = message->get_raw_payload();
    if (message->get_opcode() != websocketpp::frame::opcode::binary) {
        log.receivedText(session->id, bytes.size());
        return;
    }
    auto request = kesp::connect::unframe(std::string_view(bytes).substr(0, kesp::connect::headerSize));
    if (!request) {
        log.receivedShort(session->id, bytes.size());
        return;
    }
    // The payload moves out of the library's buffer: a firmware image is not copied again.
    bytes.erase(0, kesp::connect::headerSize);
    request->payload = std::move(bytes);
    log.received(session->id, *request);
    if (request->primitive == primitive::KALV)
        armKeepAlive(*session, milliseconds(request->correlationNumber));
    answer(*session, *request);
}

void DeviceServer::Private::answer(Session& session, const Message& request)
{
    if (options.noAnswer.count(request.primitive))
        return;
    auto reply = device.answer(request);
    if (!reply)
        return;
    const auto status = options.answerStatus.find(request.primitive);
    if (status != options.answerStatus.end())
        reply->status = status->second;
    const auto delay = options.delayMs.find(request.primitive);
    if (delay != options.delayMs.end() && delay->second > 0)
        sendDelayed(session.connection->get_handle(), std::move(*reply), milliseconds(delay->second));
    else
        send(session, *reply);
}

void DeviceServer::Private::send(Session& session, const Message& message)
{
    const std::string bytes = kesp::connect::frame(message.primitive, message.correlationNumber,
                                                   message.payload, message.status);
    const auto ec = session.connection->send(bytes, websocketpp::frame::opcode::binary);
    if (!ec)
        log.sent(session.id, message);
}

void DeviceServer::Private::sendDelayed(connection_hdl hdl, Message message, milliseconds delay)
{
    // The timer lives in its own handler; a connection that ended meanwhile is no
    // longer found and the answer is dropped, as a device would drop it.
    auto timer = std::make_shared<Timer>(io, delay);
    timer->async_wait([this, hdl, timer, message = std::move(message)](
                          const boost::system::error_code& ec) {
        if (ec)
            return;
        if (Session* session = find(hdl))
            send(*session, message);
    });
}

void DeviceServer::Private::armKeepAlive(Session& session, milliseconds wait)
{
    // Each KALV announces how long the client may stay silent until the next one.
    session.keepAlive.expires_after(wait);
    session.keepAlive.async_wait(
        [this, hdl = session.connection->get_handle()](const boost::system::error_code& ec) {
            onKeepAliveExpired(hdl, ec);
        });
}

void DeviceServer::Private::onKeepAliveExpired(connection_hdl hdl, const boost::system::error_code& ec)
{
    if (ec == boost::asio::error::operation_aborted)
        return; // re-armed by a KALV, or the connection ended
    Session* session = find(hdl);
    if (!session || !session->reason.empty())
        return;
    session->reason = "keepalive-timeout";
    session->connection->drop();
}

void DeviceServer::Private::armFaultTimers(Session& session)
{
    const auto hdl = session.connection->get_handle();
    if (options.closeAfterMs) {
        session.closeAfter.expires_after(milliseconds(*options.closeAfterMs));
        session.closeAfter.async_wait([this, hdl](const boost::system::error_code& ec) {
            Session* session = ec ? nullptr : find(hdl);
            if (!session)
                return;
            websocketpp::lib::error_code ignored;
            session->closeSent = true;
            session->connection->close(websocketpp::close::status::normal, "", ignored);
        });
    }
    if (options.dropAfterMs) {
        session.dropAfter.expires_after(milliseconds(*options.dropAfterMs));
        session.dropAfter.async_wait([this, hdl](const boost::system::error_code& ec) {
            Session* session = ec ? nullptr : find(hdl);
            if (!session || !session->reason.empty())
                return;
            session->reason = "drop";
            session->connection->drop();
        });
    }
}

void DeviceServer::Private::sendJunk(Session& session)
{
    // What a confused peer might send: text, a binary message too short for a header
    // (the first 9 bytes of an SGRS), and a frame of a primitive nobody knows with
    // the largest correlation number and status.
    const std::string text = "junk";
    if (!session.connection->send(text, websocketpp::frame::opcode::text))
        log.sentText(session.id, text.size());
    const std::string truncated =
        kesp::connect::frame(primitive::SGRS, 0, {}).substr(0, kesp::connect::headerSize - 1);
    if (!session.connection->send(truncated, websocketpp::frame::opcode::binary))
        log.sentShort(session.id, truncated.size());
    Message unknown;
    unknown.primitive = unknownPrimitive;
    unknown.correlationNumber = 0xFFFFFFFF;
    unknown.status = 0xFFFF;
    send(session, unknown);
}

void DeviceServer::Private::sendOversize(Session& session, std::size_t bytes)
{
    if (bytes < kesp::connect::headerSize) {
        const std::string shortMessage(bytes, '\0');
        if (!session.connection->send(shortMessage, websocketpp::frame::opcode::binary))
            log.sentShort(session.id, bytes);
        return;
    }
    Message big;
    big.primitive = unknownPrimitive;
    big.payload.assign(bytes - kesp::connect::headerSize, 'x');
    send(session, big);
}

std::string DeviceServer::Private::closeReason(const Session& session)
{
    if (!session.reason.empty())
        return session.reason;
    const auto& connection = *session.connection;
    if (connection.get_remote_close_code() != websocketpp::close::status::abnormal_close)
        return "close";             // the closing handshake ran, whoever began it
    if (connection.closeFrameSeen())
        return "close-ignored";     // we held back the client's close frame
    if (session.closeSent)
        return "close-timeout";     // our close frame went unanswered
    return "lost";                  // the TCP connection ended under us
}

void DeviceServer::Private::onClose(connection_hdl hdl)
{
    const auto found = sessions.find(hdl);
    if (found == sessions.end())
        return;
    log.closed(found->second->id, closeReason(*found->second));
    sessions.erase(found);
}

void DeviceServer::Private::onFail(connection_hdl hdl)
{
    if (server.get_con_from_hdl(hdl)->tlsHandshakeFailed())
        log.tlsFailed();
}

DeviceServer::DeviceServer(boost::asio::io_context& io, SimulatedDevice& device, FrameLog& log,
                           const SelfSignedCertificate& certificate, const SimOptions& options)
    : d_(std::make_unique<Private>(io, device, log, certificate, options))
{
}

DeviceServer::~DeviceServer() = default;

std::uint16_t DeviceServer::listen()
{
    const auto address = boost::asio::ip::make_address(d_->options.listenAddress);
    d_->server.listen(boost::asio::ip::tcp::endpoint(address, d_->options.port));
    d_->server.start_accept();
    boost::system::error_code ec;
    const auto local = d_->server.get_local_endpoint(ec);
    if (ec)
        throw boost::system::system_error(ec, "local endpoint");
    return local.port();
}

void DeviceServer::stop()
{
    websocketpp::lib::error_code ignored;
    d_->server.stop_listening(ignored);
    for (auto& [hdl, session] : d_->sessions) {
        session->closeSent = true;
        session->connection->close(websocketpp::close::status::going_away, "", ignored);
    }
}

bool DeviceServer::idle() const
{
    return d_->sessions.empty();
}
