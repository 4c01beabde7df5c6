#include "ConfigurationClient.h"

#include "Framing.h"
#include "Log.h"
#include "Protocol.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/steady_timer.hpp>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_client.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace kesp::connect {

namespace asio = boost::asio;

namespace {

// The library's TLS client, except that a device which leaves our close frame
// unanswered is cut off after the close handshake timeout: by default the TLS shutdown
// that follows would wait another 5 s for a device that no longer answers.
struct ClientConfig : websocketpp::config::asio_tls_client
{
    using type = ClientConfig;
    using base = websocketpp::config::asio_tls_client;

    struct transport_config : base::transport_config
    {
        using concurrency_type = base::concurrency_type;
        using alog_type = base::alog_type;
        using elog_type = base::elog_type;
        using request_type = base::request_type;
        using response_type = base::response_type;
        using socket_type = websocketpp::transport::asio::tls_socket::endpoint;

        static const long timeout_socket_shutdown = 500;
    };
    using transport_type = websocketpp::transport::asio::endpoint<transport_config>;
};

using Endpoint = websocketpp::client<ClientConfig>;
using ConnectionPtr = Endpoint::connection_ptr;
using websocketpp::connection_hdl;
using websocketpp::session::state::value;
namespace state = websocketpp::session::state;

// The device closes the handshake quickly; the library's default would keep a dead
// connection for 5 s.
constexpr long closeHandshakeTimeoutMs = 500;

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

// The WebSocket header of one unfragmented, masked binary client frame.
std::string clientFrameHeader(std::uint64_t length, const unsigned char key[4])
{
    constexpr unsigned char finalBinary = 0x82;
    constexpr unsigned char masked = 0x80;
    std::string header(1, static_cast<char>(finalBinary));
    int lengthBytes = 0;
    if (length < 126) {
        header.push_back(static_cast<char>(masked | length));
    } else if (length <= 0xFFFF) {
        header.push_back(static_cast<char>(masked | 126));
        lengthBytes = 2;
    } else {
        header.push_back(static_cast<char>(masked | 127));
        lengthBytes = 8;
    }
    for (int i = lengthBytes - 1; i >= 0; --i)
        header.push_back(static_cast<char>(length >> (8 * i)));
    header.append(reinterpret_cast<const char*>(key), 4);
    return header;
}

// Byte i is XORed with key[i % 4]; eight bytes at a time, which the compiler vectorises.
void maskInPlace(std::string& bytes, const unsigned char key[4])
{
    unsigned char repeated[8];
    for (int i = 0; i < 8; ++i)
        repeated[i] = key[i % 4];
    std::uint64_t wideKey;
    std::memcpy(&wideKey, repeated, sizeof wideKey);
    char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, sizeof word);
        word ^= wideKey;
        std::memcpy(data + i, &word, sizeof word);
    }
    for (; i < size; ++i)
        data[i] = static_cast<char>(data[i] ^ key[i % 4]);
}

bool isIpLiteral(std::string host)
{
    if (host.size() > 1 && host.front() == '[')
        host = host.substr(1, host.size() - 2);
    host = host.substr(0, host.find('%'));
    boost::system::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

} // namespace

struct ConfigurationClient::Private
{
    Private(ConfigurationClient& q, asio::io_context& ioContext, CertificateCheck check)
        : q(q), keepAliveTimer(ioContext), certificateCheck(std::move(check))
    {
    }

    std::shared_ptr<asio::ssl::context> onTlsInit();
    void onTcpPreInit(connection_hdl handle);
    void onOpen();
    void onFail();
    void onClose();
    void onMessage(Endpoint::message_ptr message);
    void onKeepAliveDue(const boost::system::error_code& ec);
    void reportDisconnected();

    ConfigurationClient& q;
    Endpoint endpoint;
    ConnectionPtr connection;
    asio::steady_timer keepAliveTimer;
    Observer* observer = nullptr;

    CertificateCheck certificateCheck;
    std::string fingerprint;
    bool hostIsIpLiteral = false;
    // close() during the attempt gave it up; an opening that still arrives is not reported.
    bool abandoned = false;
    bool disconnectReported = false;
};

std::shared_ptr<asio::ssl::context> ConfigurationClient::Private::onTlsInit()
{
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::sslv23_client);
    SSL_CTX* handle = context->native_handle();
    SSL_CTX_set_options(handle, tlsOptions);
    // The device presents a self-signed certificate and the program keeps no state in
    // which to pin it, so it is not verified. A caller that knows the fingerprint pins it.
    if (certificateCheck) {
        SSL_CTX_set_ex_data(handle, certificateCheckIndex(), &certificateCheck);
        SSL_CTX_set_verify(handle, SSL_VERIFY_PEER, verifyPinnedCertificate);
    } else {
        context->set_verify_mode(asio::ssl::verify_none);
    }
    return context;
}

void ConfigurationClient::Private::onTcpPreInit(connection_hdl handle)
{
    websocketpp::lib::error_code ignored;
    ConnectionPtr con = endpoint.get_con_from_hdl(handle, ignored);
    if (!con)
        return;
    // Small requests must not wait for Nagle's algorithm.
    boost::system::error_code noDelayIgnored;
    con->get_raw_socket().set_option(asio::ip::tcp::no_delay(true), noDelayIgnored);
    // The library names the host as TLS server name even for an address, which TLS
    // forbids; a device may refuse such a hello.
    if (hostIsIpLiteral)
        SSL_set_tlsext_host_name(con->get_socket().native_handle(), nullptr);
}

void ConfigurationClient::Private::onOpen()
{
    if (abandoned) {
        websocketpp::lib::error_code ignored;
        connection->close(websocketpp::close::status::going_away, "", ignored);
        return;
    }
    X509* certificate = SSL_get1_peer_certificate(connection->get_socket().native_handle());
    fingerprint = fingerprintOf(certificate);
    X509_free(certificate);
    log(LogLevel::Debug, "client: connected to " + connection->get_host() + ", certificate SHA-256 " + fingerprint);

    if (observer)
        observer->onConnected(q);
    q.keepAlive(keepAliveIntervalMs);
}

void ConfigurationClient::Private::onFail()
{
    log(LogLevel::Debug, "client: connection attempt failed: " + connection->get_ec().message());
    reportDisconnected();
}

void ConfigurationClient::Private::onClose()
{
    keepAliveTimer.cancel();
    reportDisconnected();
}

void ConfigurationClient::Private::reportDisconnected()
{
    if (disconnectReported)
        return;
    disconnectReported = true;
    if (observer)
        observer->onDisconnected(q);
}

void ConfigurationClient::Private::onMessage(Endpoint::message_ptr message)
{
    if (!observer || message->get_opcode() != websocketpp::frame::opcode::binary)
        return;
    std::string& bytes = message->get_raw_payload();
    if (bytes.size() < headerSize)
        return;
    Message header = *unframe(bytes.substr(0, headerSize));
    // The payload stays where it is: a firmware-sized answer is not copied again.
    bytes.erase(0, headerSize);
    observer->onResponseReceived(q, header.primitive, header.correlationNumber, header.status, bytes);
}

void ConfigurationClient::Private::onKeepAliveDue(const boost::system::error_code&)
{
    // A longer interval governs one wait only; the cycle then returns to the usual one.
    q.keepAlive(keepAliveIntervalMs);
}

ConfigurationClient::ConfigurationClient(const std::string& uri, asio::io_context& ioContext)
    : ConfigurationClient(uri, ioContext, nullptr)
{
}

ConfigurationClient::ConfigurationClient(const std::string& uri, asio::io_context& ioContext,
                                         CertificateCheck certificateCheck)
    : d(std::make_unique<Private>(*this, ioContext, std::move(certificateCheck)))
{
    Endpoint& endpoint = d->endpoint;
    endpoint.clear_access_channels(websocketpp::log::alevel::all);
    endpoint.get_elog().set_ostream(&std::cerr);

    // The connection copies handlers and timeouts when it is created, and asks for its
    // TLS context then: everything is set first.
    endpoint.set_tls_init_handler([this](connection_hdl) { return d->onTlsInit(); });
    endpoint.set_tcp_pre_init_handler([this](connection_hdl handle) { d->onTcpPreInit(handle); });
    endpoint.set_open_handler([this](connection_hdl) { d->onOpen(); });
    endpoint.set_fail_handler([this](connection_hdl) { d->onFail(); });
    endpoint.set_close_handshake_timeout(closeHandshakeTimeoutMs);
    endpoint.set_close_handler([this](connection_hdl) { d->onClose(); });
    endpoint.set_message_handler([this](connection_hdl, Endpoint::message_ptr message) {
        d->onMessage(std::move(message));
    });
    endpoint.init_asio(&ioContext);

    websocketpp::lib::error_code ec;
    d->connection = endpoint.get_connection(uri, ec);
    if (ec)
        throw std::system_error(ec);
    d->hostIsIpLiteral = isIpLiteral(d->connection->get_host());
}

ConfigurationClient::~ConfigurationClient()
{
    try {
        close();
    } catch (const std::exception& error) {
        log(LogLevel::Warning, std::string("client: closing on destruction failed: ") + error.what());
    }
    // The connection outlives us while the io_context still holds its handlers, so that
    // the close frame queued above can still leave; it must not call back into us then.
    d->connection->set_open_handler(nullptr);
    d->connection->set_fail_handler(nullptr);
    d->connection->set_close_handler(nullptr);
    d->connection->set_message_handler(nullptr);
    d->connection->set_tcp_pre_init_handler(nullptr);
}

bool ConfigurationClient::connect()
{
    switch (d->connection->get_state()) {
    case state::open:
        return true;
    case state::closing:
        return false;
    case state::connecting:
    case state::closed:
        break;
    }
    d->endpoint.connect(d->connection);
    return true;
}

void ConfigurationClient::close()
{
    d->keepAliveTimer.cancel();
    switch (d->connection->get_state()) {
    case state::closing:
    case state::closed:
        return;
    case state::connecting:
        // The library refuses to close what is not open. Give the attempt up: the
        // failure arrives as onDisconnected, and an opening that races it is closed.
        d->abandoned = true;
        d->connection->terminate(websocketpp::error::make_error_code(websocketpp::error::operation_canceled));
        return;
    case state::open:
        break;
    }
    // "No status" sends a close frame without a body. The library refuses a reason
    // without a code, so none is given.
    d->connection->close(websocketpp::close::status::no_status, std::string());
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
        if (d->connection->get_state() != state::open)
            return false;
        unsigned char key[4];
        if (RAND_bytes(key, sizeof key) != 1)
            return false;
        Endpoint::message_ptr frame = d->connection->get_message(websocketpp::frame::opcode::binary, 0);
        if (!frame)
            return false;
        // Left to the library, a client frame is masked into a second buffer as large as
        // the message: for a firmware image that doubles the memory and costs a slow
        // byte-wise copy before the first byte leaves. So the frame is built here and
        // masked in place, and the library sends a prepared frame as it is.
        maskInPlace(message, key);
        frame->set_header(clientFrameHeader(message.size(), key));
        frame->get_raw_payload().swap(message);
        frame->set_prepared(true);
        return !d->connection->send(frame);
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
        d->onKeepAliveDue(ec);
    });
}

void ConfigurationClient::setObserver(Observer* observer)
{
    d->observer = observer;
}

std::string ConfigurationClient::peerCertificateFingerprint() const
{
    return d->fingerprint;
}

} // namespace kesp::connect
