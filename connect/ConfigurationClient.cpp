#include "ConfigurationClient.h"

#include "DeviceUri.h"
#include "Framing.h"
#include "Log.h"
#include "Protocol.h"
#include "WebSocketChannel.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <system_error>

namespace kesp::connect {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

// Each stage of an attempt (TCP connect, TLS handshake, opening handshake) gets this long.
constexpr auto stageTimeout = 5000ms;
// The device closes the handshake quickly; a device that leaves our close frame (or
// its TLS close that follows) unanswered for longer is cut off.
constexpr auto closeTimeout = 500ms;
// A device never sends anything near this; a larger message ends the connection.
constexpr std::size_t maxIncomingMessage = 32000000;
// The read buffer grows with a message up to the largest one taken, never beyond, and
// is given back after a message that needed more than this.
constexpr std::size_t keptReadBuffer = 64 * 1024;
// A client frame is masked chunk by chunk into a buffer of this size on its way to
// TLS, so a firmware image is never masked into a second copy of itself. Larger
// chunks mean fewer trips through the TLS layer; TLS cuts records of 16 KiB anyway.
constexpr std::size_t maskChunk = 256 * 1024;

// The workarounds the device's TLS stack has always been offered, with SSLv3 and
// TLS 1.0 refused. Everything newer that OpenSSL allows at its default security level
// stays on offer.
constexpr std::uint64_t tlsOptions = SSL_OP_CRYPTOPRO_TLSEXT_BUG | SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS
    | SSL_OP_LEGACY_SERVER_CONNECT | SSL_OP_TLSEXT_PADDING | SSL_OP_SAFARI_ECDHE_ECDSA_BUG
    | SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1;

std::string fingerprintOf(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!certificate || !X509_digest(certificate, EVP_sha256(), digest, &size))
        return {};
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, i ? ":%02X" : "%02X", digest[i]);
        text += byte;
    }
    return text;
}

// The ex-data slot in which a TLS session finds its client's certificate check.
int certificateCheckIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

int verifyPinnedCertificate(int, X509_STORE_CTX* store)
{
    // Only the device's own certificate counts; it is self-signed, so the chain is not judged.
    if (X509_STORE_CTX_get_error_depth(store) != 0)
        return 1;
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* check = static_cast<const ConfigurationClient::CertificateCheck*>(
        SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), certificateCheckIndex()));
    const std::string fingerprint = fingerprintOf(X509_STORE_CTX_get_current_cert(store));
    if (check && *check && !(*check)(fingerprint)) {
        log(LogLevel::Warning, "client: refusing device certificate " + fingerprint);
        return 0;
    }
    return 1;
}

// What a failed stage of an attempt means to the person at the PC. The TLS reasons are
// those OpenSSL gives when the device's stack speaks only versions we no longer take:
// it answers our hello with a protocol_version alert, its hello names a version we
// refuse, or (TLS 1.1 and older) it signs its key exchange with MD5+SHA-1, which the
// default security level refuses as a legacy signature algorithm.
ConfigurationClient::Failure failureOf(const beast::error_code& ec, bool resolving)
{
    using Failure = ConfigurationClient::Failure;
    if (resolving)
        return Failure::Unreachable;
    if (ec == asio::error::connection_refused || ec == websocket::error::upgrade_declined)
        return Failure::Refused;
    if (ec == beast::error::timeout || ec == asio::error::timed_out || ec == asio::error::host_unreachable
        || ec == asio::error::network_unreachable || ec == asio::error::host_not_found
        || ec == asio::error::host_not_found_try_again)
        return Failure::Unreachable;
    if (ec.category() == asio::error::get_ssl_category()) {
        switch (ERR_GET_REASON(static_cast<unsigned long>(ec.value()))) {
        case SSL_R_UNSUPPORTED_PROTOCOL:
        case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
        case SSL_R_NO_PROTOCOLS_AVAILABLE:
        case SSL_R_VERSION_TOO_LOW:
        case SSL_R_LEGACY_SIGALG_DISALLOWED_OR_UNSUPPORTED:
            return Failure::OutdatedTls;
        case SSL_R_CERTIFICATE_VERIFY_FAILED:
            return Failure::CertificateRefused;
        default:
            break;
        }
    }
    return Failure::Other;
}

// The bytes a client frame of this payload size puts before it: two, the extended
// length, the masking key.
std::uint64_t clientFrameHeaderSize(std::uint64_t payload)
{
    return 2 + (payload < 126 ? 0 : payload <= 0xFFFF ? 2 : 8) + 4;
}

// What the connection tells the client object; cleared when the client is gone.
class Events
{
public:
    virtual ~Events() = default;
    virtual void onOpened() = 0;
    virtual void onEnded() = 0;
    virtual void onMessage(const beast::flat_buffer& message) = 0;
};

// The connection itself. It lives as long as an operation of its own is pending, which
// may be longer than the client: a client destroyed while open still gets its close
// frame out, with nobody left to tell.
class Connection : public std::enable_shared_from_this<Connection>
{
public:
    enum class State { Created, Connecting, Open, Closing, Closed };

    Connection(asio::io_context& io, DeviceUri uri, ConfigurationClient::CertificateCheck check)
        : uri_(std::move(uri))
        , check_(std::move(check))
        , tls_(makeTlsContext())
        , resolver_(io)
        , ws_(io, tls_)
    {
    }

    void setEvents(Events* events) { events_ = events; }
    State state() const { return state_; }
    const std::string& fingerprint() const { return fingerprint_; }
    ConfigurationClient::Failure failure() const { return failure_; }

    void start()
    {
        state_ = State::Connecting;
        resolver_.async_resolve(uri_.host, uri_.port,
                                [self = shared_from_this()](const beast::error_code& ec,
                                                            const tcp::resolver::results_type& endpoints) {
                                    self->onResolved(ec, endpoints);
                                });
    }

    // Ends the attempt, or starts the closing handshake once what was queued has left.
    void close()
    {
        switch (state_) {
        case State::Created:
            state_ = State::Closed;
            return;
        case State::Connecting:
            // Whatever stage is pending fails now; a stage that already completed sees
            // abandoned_ and fails too. Either way the end is reported once.
            abandoned_ = true;
            resolver_.cancel();
            ws_.transport().closeSocket();
            return;
        case State::Open:
            state_ = State::Closing;
            if (!writing_)
                startClosingHandshake();
            return;
        case State::Closing:
        case State::Closed:
            return;
        }
    }

    bool send(std::string&& message, std::string_view body = {}, std::shared_ptr<const void> bodyOwner = {})
    {
        if (state_ != State::Open)
            return false;
        queue_.push_back({std::move(message), body, std::move(bodyOwner)});
        ++queued_;
        if (!writing_)
            writeNext();
        return true;
    }

    ConfigurationClient::SendProgress progress() const
    {
        ConfigurationClient::SendProgress progress;
        if (!writing_)
            return progress;
        const std::uint64_t size = queue_.front().size();
        const std::uint64_t handed = ws_.transport().bytesWritten() - writtenBefore_;
        const std::uint64_t header = clientFrameHeaderSize(size);
        progress.message = queued_ - queue_.size() + 1;
        progress.size = size;
        progress.sent = handed > header ? std::min(handed - header, size) : 0;
        return progress;
    }

    std::uint64_t queued() const { return queued_; }

private:
    asio::ssl::context makeTlsContext()
    {
        asio::ssl::context context(asio::ssl::context::sslv23_client);
        SSL_CTX* handle = context.native_handle();
        SSL_CTX_set_options(handle, tlsOptions);
        // The device presents a self-signed certificate and the program keeps no state in
        // which to pin it, so it is not verified. A caller that knows the fingerprint pins it.
        if (check_) {
            SSL_CTX_set_ex_data(handle, certificateCheckIndex(), &check_);
            SSL_CTX_set_verify(handle, SSL_VERIFY_PEER, verifyPinnedCertificate);
        } else {
            context.set_verify_mode(asio::ssl::verify_none);
        }
        return context;
    }

    // stage names the step of the attempt that ended, for the log.
    bool failed(const beast::error_code& ec, const char* stage)
    {
        if (!ec && !abandoned_)
            return false;
        log(LogLevel::Debug, std::string("client: connection attempt failed at ") + stage + ": "
                                 + (abandoned_ ? std::string("given up") : ec.message()));
        if (!abandoned_)
            failure_ = failureOf(ec, std::string_view(stage) == "resolve");
        end();
        return true;
    }

    void onResolved(const beast::error_code& ec, const tcp::resolver::results_type& endpoints)
    {
        if (failed(ec, "resolve"))
            return;
        ws_.transport().connect(endpoints, stageTimeout, [self = shared_from_this()](const beast::error_code& ec) {
            self->onTcpConnected(ec);
        });
    }

    void onTcpConnected(const beast::error_code& ec)
    {
        if (failed(ec, "connect"))
            return;
        TlsTransport& transport = ws_.transport();
        // Small requests must not wait for Nagle's algorithm.
        transport.setNoDelay();
        // TLS forbids an address as server name; a device may refuse such a hello.
        if (!uri_.hostIsIpLiteral)
            SSL_set_tlsext_host_name(transport.nativeHandle(), uri_.host.c_str());
        transport.handshake(asio::ssl::stream_base::client, stageTimeout,
                            [self = shared_from_this()](const beast::error_code& ec) {
                                self->onTlsHandshake(ec);
                            });
    }

    void onTlsHandshake(const beast::error_code& ec)
    {
        if (failed(ec, "TLS"))
            return;
        // From here the WebSocket stream keeps the time itself.
        ws_.transport().expiresNever();
        ws_.setHandshakeTimeout(stageTimeout);
        ws_.setMessageLimit(maxIncomingMessage);
        ws_.sendWholeMessages(); // a device takes each message as one frame
        ws_.setMaskBufferBytes(maskChunk);
        ws_.setBinary(true);
        ws_.handshake(uri_.hostHeader(), uri_.resource, [self = shared_from_this()](const beast::error_code& ec) {
            self->onWebSocketHandshake(ec);
        });
    }

    void onWebSocketHandshake(const beast::error_code& ec)
    {
        if (failed(ec, "upgrade"))
            return;
        state_ = State::Open;
        // The handshake timeout now governs the closing handshake only.
        ws_.setHandshakeTimeout(closeTimeout);
        SSL* ssl = ws_.transport().nativeHandle();
        X509* certificate = SSL_get1_peer_certificate(ssl);
        fingerprint_ = fingerprintOf(certificate);
        X509_free(certificate);
        log(LogLevel::Debug, "client: connected to " + uri_.host + " with " + SSL_get_version(ssl)
                                 + ", certificate SHA-256 " + fingerprint_);
        readNext();
        if (events_)
            events_->onOpened();
    }

    void readNext()
    {
        ws_.read(incoming_, [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
            self->onRead(ec);
        });
    }

    void onRead(const beast::error_code& ec)
    {
        if (ec) {
            if (ec != websocket::error::closed)
                log(LogLevel::Debug, "client: connection ended at read: " + ec.message());
            end();
            return;
        }
        // The device speaks in binary messages only; text is nobody's answer.
        if (!ws_.gotBinary())
            log(LogLevel::Debug, "client: dropped a text message of " + std::to_string(incoming_.size()) + " bytes");
        else if (events_ && state_ != State::Closed)
            events_->onMessage(incoming_);
        incoming_.consume(incoming_.size());
        // A hostile router's messages may be huge; what one of them needed is not kept.
        if (incoming_.capacity() > keptReadBuffer)
            incoming_.shrink_to_fit();
        if (state_ != State::Closed)
            readNext();
    }

    void writeNext()
    {
        if (queue_.empty()) {
            writing_ = false;
            if (state_ == State::Closing)
                startClosingHandshake();
            return;
        }
        writing_ = true;
        writtenBefore_ = ws_.transport().bytesWritten();
        const Outgoing& message = queue_.front();
        const std::array<asio::const_buffer, 2> buffers{asio::buffer(message.head), asio::buffer(message.body)};
        ws_.write(TlsTransport::ConstBuffers(buffers),
                  [self = shared_from_this()](const beast::error_code& ec, std::size_t) { self->onWritten(ec); });
    }

    void onWritten(const beast::error_code& ec)
    {
        queue_.pop_front();
        if (ec) {
            // The pending read reports the end of the connection.
            log(LogLevel::Debug, "client: connection ended at write: " + ec.message());
            writing_ = false;
            queue_.clear();
            return;
        }
        writeNext();
    }

    void startClosingHandshake()
    {
        // No status code: the close frame carries no body.
        ws_.close(std::nullopt, [self = shared_from_this()](const beast::error_code& ec) {
            if (ec)
                log(LogLevel::Debug, "client: closing handshake: " + ec.message());
            self->end();
        });
    }

    void end()
    {
        if (state_ == State::Closed)
            return;
        state_ = State::Closed;
        ws_.transport().closeSocket();
        if (events_)
            events_->onEnded();
    }

    DeviceUri uri_;
    ConfigurationClient::CertificateCheck check_;
    asio::ssl::context tls_;
    tcp::resolver resolver_;
    WebSocketChannel ws_;
    beast::flat_buffer incoming_{maxIncomingMessage};
    // A message is its head and, when sent from memory the caller keeps, a body.
    struct Outgoing
    {
        std::string head;
        std::string_view body;
        std::shared_ptr<const void> bodyOwner;
        std::uint64_t size() const { return head.size() + body.size(); }
    };

    std::deque<Outgoing> queue_;
    Events* events_ = nullptr;
    State state_ = State::Created;
    bool abandoned_ = false;
    bool writing_ = false;
    std::uint64_t queued_ = 0;
    std::uint64_t writtenBefore_ = 0;
    std::string fingerprint_;
    ConfigurationClient::Failure failure_ = ConfigurationClient::Failure::None;
};

} // namespace

struct ConfigurationClient::Private : Events
{
    Private(ConfigurationClient& q, asio::io_context& ioContext) : q(q), keepAliveTimer(ioContext) {}

    void onOpened() override;
    void onEnded() override;
    void onMessage(const beast::flat_buffer& message) override;

    ConfigurationClient& q;
    std::shared_ptr<Connection> connection;
    asio::steady_timer keepAliveTimer;
    Observer* observer = nullptr;
    bool endReported = false;
};

void ConfigurationClient::Private::onOpened()
{
    if (observer)
        observer->onConnected(q);
    q.keepAlive(keepAliveIntervalMs);
}

void ConfigurationClient::Private::onEnded()
{
    keepAliveTimer.cancel();
    if (endReported)
        return;
    endReported = true;
    if (observer)
        observer->onDisconnected(q);
}

void ConfigurationClient::Private::onMessage(const beast::flat_buffer& message)
{
    if (!observer)
        return;
    if (message.size() < headerSize) {
        log(LogLevel::Debug, "client: dropped a message of " + std::to_string(message.size())
                                 + " bytes, shorter than the header");
        return;
    }
    const auto* bytes = static_cast<const char*>(message.data().data());
    const Message header = *unframe(std::string_view(bytes, headerSize));
    observer->onResponseReceived(q, header.primitive, header.correlationNumber, header.status,
                                 std::string_view(bytes + headerSize, message.size() - headerSize));
}

ConfigurationClient::ConfigurationClient(const std::string& uri, asio::io_context& ioContext)
    : ConfigurationClient(uri, ioContext, nullptr)
{
}

ConfigurationClient::ConfigurationClient(const std::string& uri, asio::io_context& ioContext,
                                         CertificateCheck certificateCheck)
    : d(std::make_unique<Private>(*this, ioContext))
{
    auto parsed = DeviceUri::parse(uri);
    if (!parsed)
        throw std::system_error(std::make_error_code(std::errc::invalid_argument), "unusable device URI");
    d->connection = std::make_shared<Connection>(ioContext, std::move(*parsed), std::move(certificateCheck));
    d->connection->setEvents(d.get());
}

ConfigurationClient::~ConfigurationClient()
{
    close();
    // The connection outlives us while the io_context still holds its operations, so
    // that the close frame queued above still leaves; it must not call back into us.
    d->connection->setEvents(nullptr);
}

bool ConfigurationClient::connect()
{
    switch (d->connection->state()) {
    case Connection::State::Created:
        d->connection->start();
        return true;
    case Connection::State::Connecting:
    case Connection::State::Open:
        return true;
    case Connection::State::Closing:
    case Connection::State::Closed:
        break;
    }
    return false;
}

void ConfigurationClient::close()
{
    d->keepAliveTimer.cancel();
    d->connection->close();
}

bool ConfigurationClient::sendRequest(std::uint32_t primitive, std::uint32_t correlationNumber,
                                      const std::string& payload)
{
    try {
        // One pass over the payload: reserved, not zero-filled and then overwritten.
        std::string message;
        message.reserve(headerSize + payload.size());
        message.resize(headerSize);
        writeHeader(message.data(), primitive, correlationNumber);
        message.append(payload);
        return sendFramed(std::move(message));
    } catch (const std::exception&) {
        return false;
    }
}

bool ConfigurationClient::sendFramed(std::string&& message)
{
    try {
        return d->connection->send(std::move(message));
    } catch (const std::exception&) {
        return false;
    }
}

bool ConfigurationClient::sendRequest(std::uint32_t primitive, std::uint32_t correlationNumber,
                                      std::string_view payload, std::shared_ptr<const void> payloadOwner)
{
    try {
        std::string header(headerSize, '\0');
        writeHeader(header.data(), primitive, correlationNumber);
        return d->connection->send(std::move(header), payload, std::move(payloadOwner));
    } catch (const std::exception&) {
        return false;
    }
}

void ConfigurationClient::keepAlive(std::uint32_t interval)
{
    if (!sendRequest(primitive::KALV, interval, {})) {
        close();
        return;
    }
    d->keepAliveTimer.expires_after(std::chrono::milliseconds(interval / 2));
    d->keepAliveTimer.async_wait([this](const boost::system::error_code& ec) {
        // A cancelled wait completes after close() or after the client is gone: touch nothing.
        if (ec == asio::error::operation_aborted)
            return;
        // A longer interval governs one wait only; the cycle then returns to the usual one.
        keepAlive(keepAliveIntervalMs);
    });
}

void ConfigurationClient::setObserver(Observer* observer)
{
    d->observer = observer;
}

ConfigurationClient::Failure ConfigurationClient::failure() const
{
    return d->connection->failure();
}

std::string ConfigurationClient::peerCertificateFingerprint() const
{
    return d->connection->fingerprint();
}

ConfigurationClient::SendProgress ConfigurationClient::sendProgress() const
{
    return d->connection->progress();
}

std::uint64_t ConfigurationClient::messagesQueued() const
{
    return d->connection->queued();
}

} // namespace kesp::connect
