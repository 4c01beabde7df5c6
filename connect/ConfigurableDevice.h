#pragma once

#include <string>

namespace kesp::connect {

// A device as the rest of the program sees it. The record behind it lives only for
// the duration of the discovery callback; whoever needs the values later copies them.
class ConfigurableDevice
{
public:
    virtual ~ConfigurableDevice() = default;

    virtual std::string model() const = 0;
    virtual std::string firmwareRevision() const = 0;
    virtual std::string serialNumber() const = 0;
    // "wss://[address]:port", the address as heard, with "%scope" for link-local senders.
    virtual std::string uri() const = 0;
};

} // namespace kesp::connect
