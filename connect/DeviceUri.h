#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kesp::connect {

// A device address as discovery writes it: wss://[fe80::1%eth0]:5554, or a host name
// or IPv4 address in place of the bracketed IPv6 one, with an optional path.
struct DeviceUri
{
    std::string host;         // without brackets; an IPv6 scope stays on ("fe80::1%eth0")
    std::string port;         // "443" when the URI gives none
    std::string resource;     // "/" when the URI gives none
    bool hostIsIpLiteral = false;

    // Nothing for anything but a wss URI with a host and a port number.
    static std::optional<DeviceUri> parse(std::string_view text);

    // The Host header of the opening handshake: the host as the connection's peer is
    // named, with the port unless it is the default one. The device has always been
    // sent the IPv6 address without brackets here, and is left that way.
    std::string hostHeader() const;
};

} // namespace kesp::connect
