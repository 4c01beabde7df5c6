#pragma once

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <memory>

class FrameLog;
class SelfSignedCertificate;
class SimulatedDevice;
struct SimOptions;

// The router's secure WebSocket side: accepts TLS connections, frames and unframes
// messages, lets the SimulatedDevice answer them, watches the client's keep-alive
// and applies the faults the options ask for. Every event goes to the FrameLog.
//
// All of the WebSocket server lives behind this class, in one translation unit.
class DeviceServer
{
public:
    // All references must outlive the server.
    DeviceServer(boost::asio::io_context& io, SimulatedDevice& device, FrameLog& log,
                 const SelfSignedCertificate& certificate, const SimOptions& options);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Binds and listens on the options' address and port; returns the port in use
    // (the chosen one for port 0). Throws std::exception on failure.
    std::uint16_t listen();

    // Stops accepting and closes every open connection with a close frame.
    void stop();

    // True when no connection is open any more.
    bool idle() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};
