#pragma once

#include "ConfigurableDevice.h"
#include "Protocol.h"

// Declared only: the header is included far beyond connect/ (the window, the CLI,
// their tests), and Asio's io_context header costs each of them seconds to compile.
namespace boost::asio {
class io_context;
}

#include <cstdint>
#include <memory>
#include <string>

namespace kesp::connect {

// Listens for the devices' "HGUA" announcements to the IPv6 all-nodes group and
// reports every valid one to its observer, repeats included. It does nothing of its
// own accord: its owner runs the io_context it was given.
class ConfigurationDiscovery
{
public:
    // The one implementation of ConfigurableDevice; valid only during onDeviceDetected.
    class Device : public ConfigurableDevice
    {
    public:
        Device(std::string model, std::string firmwareRevision, std::string serialNumber,
               std::string uri);

        std::string model() const override;
        std::string firmwareRevision() const override;
        std::string serialNumber() const override;
        std::string uri() const override;

    private:
        std::string model_;
        std::string firmwareRevision_;
        std::string serialNumber_;
        std::string uri_;
    };

    class Observer
    {
    public:
        virtual ~Observer() = default;
        virtual void onDeviceDetected(ConfigurationDiscovery& discovery, const Device& device) = 0;
    };

    // The program listens on the device port; tests pass another one (0 picks a free port).
    explicit ConfigurationDiscovery(boost::asio::io_context& ioContext,
                                    std::uint16_t port = devicePort);
    ~ConfigurationDiscovery();

    ConfigurationDiscovery(const ConfigurationDiscovery&) = delete;
    ConfigurationDiscovery& operator=(const ConfigurationDiscovery&) = delete;

    void setObserver(Observer* observer);

    // Opens the socket, joins the group on every interface that can carry it and
    // starts receiving. True when listening afterwards; a failure is logged and leaves
    // the socket closed, so a later start can succeed.
    bool start();
    void stop();

    bool isListening() const;
    // The port actually bound; 0 while not listening.
    std::uint16_t localPort() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kesp::connect
