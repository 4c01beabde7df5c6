#pragma once

// Declared only: the header is included far beyond connect/ (the window, the CLI,
// their tests), and Asio's io_context header costs each of them seconds to compile.
namespace boost::asio {
class io_context;
}

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kesp::connect {

// The secure WebSocket link to one device. One object serves one connection attempt:
// it never retries or reconnects. It runs on the owner's io_context and on the thread
// that runs it; nothing happens while the owner does not run the io_context.
//
// The owner destroys a client only after its onDisconnected, or when the io_context
// will not run again: handlers the io_context still holds refer to the client.
class ConfigurationClient
{
public:
    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void onConnected(ConfigurationClient& client) = 0;
        // A failed attempt and an ended connection alike; exactly once per client.
        virtual void onDisconnected(ConfigurationClient& client) = 0;
        // payload points into the received message and is valid only during the call:
        // whoever keeps it copies what they keep, and nothing is copied for them.
        virtual void onResponseReceived(ConfigurationClient& client, std::uint32_t primitive,
                                        std::uint32_t correlationNumber, std::uint16_t status,
                                        std::string_view payload) = 0;
    };

    // Why an attempt ended before the connection opened, in the terms a technician acts
    // on. None while the attempt runs, once it opened, and when close() gave it up.
    enum class Failure {
        None,
        OutdatedTls,        // the device speaks only a TLS version no longer accepted
        Refused,            // nobody listens on the port, or the WebSocket upgrade was declined
        Unreachable,        // no route, the name did not resolve, or a stage timed out
        CertificateRefused, // the certificate check refused the device's certificate
        Other,
    };

    // Accepts the device's certificate when it returns true; gets the SHA-256
    // fingerprint of the certificate as upper-case hex bytes separated by colons.
    using CertificateCheck = std::function<bool(const std::string& fingerprint)>;

    // Throws std::system_error when uri is unusable. Does not connect.
    ConfigurationClient(const std::string& uri, boost::asio::io_context& ioContext);
    // Also given a certificate check: a device whose certificate it refuses is cut off
    // during the TLS handshake, before anything is sent.
    ConfigurationClient(const std::string& uri, boost::asio::io_context& ioContext,
                        CertificateCheck certificateCheck);
    virtual ~ConfigurationClient();

    ConfigurationClient(const ConfigurationClient&) = delete;
    ConfigurationClient& operator=(const ConfigurationClient&) = delete;

    // Starts the attempt; false once the connection is closing or has ended, since one
    // client serves one attempt.
    bool connect();
    // Stops the keep-alive and sends a close frame without body. While the attempt is
    // still connecting it ends the attempt instead.
    void close();
    // Frames (status 0) and queues one binary message; true when queued.
    bool sendRequest(std::uint32_t primitive, std::uint32_t correlationNumber, const std::string& payload);
    // Queues a message that already holds its 10 header bytes, without copying it: the
    // way to send a large firmware image.
    bool sendFramed(std::string&& message);
    // Frames (status 0) and queues one binary message whose payload stays where it is:
    // the bytes must stay valid and unchanged while payloadOwner is held, which the
    // client does until the message has left. The way to send a firmware image straight
    // from a mapped file, without reading it into memory of our own first.
    bool sendRequest(std::uint32_t primitive, std::uint32_t correlationNumber, std::string_view payload,
                     std::shared_ptr<const void> payloadOwner);
    // Sends KALV announcing interval ms and sends the next one after half of it.
    void keepAlive(std::uint32_t interval);
    void setObserver(Observer* observer);

    // Why the attempt failed; readable from onDisconnected on.
    Failure failure() const;

    // The device certificate's SHA-256 fingerprint; empty until the connection opened.
    std::string peerCertificateFingerprint() const;

    // How far the message now leaving has got. Messages are numbered from 1 in the
    // order they were queued; message is 0 while none is being written.
    struct SendProgress
    {
        std::uint64_t message = 0;
        std::uint64_t sent = 0; // bytes of it handed to TLS, its header included
        std::uint64_t size = 0;
    };
    SendProgress sendProgress() const;
    // The number the last queued message got; 0 before the first.
    std::uint64_t messagesQueued() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kesp::connect
