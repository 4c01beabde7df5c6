/*
 * Parses a device's wss URI into host, port and resource, filling in the default port and path,
 * and rebuilds the handshake's Host header from those parts. parse strips the scheme, takes the
 * host from inside brackets or up to the first ':' or '/', then an optional port, and keeps the
 * rest as the resource. Last, it tests whether the host without any scope is an IP address.
 */
#include "DeviceUri.h"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>

namespace kesp::connect {

namespace {

constexpr std::string_view scheme = "wss://";
constexpr std::string_view defaultPort = "443";

bool isPortNumber(std::string_view text)
{
    // Five digits at most keeps stoul from overflowing or throwing; the range check then turns
    // away "0" and values such as "70000".
    if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        return false;
    const unsigned long value = std::stoul(std::string(text));
    return value > 0 && value <= 65535;
}

} // namespace

std::optional<DeviceUri> DeviceUri::parse(std::string_view text)
{
    if (text.substr(0, scheme.size()) != scheme)
        return std::nullopt;
    text.remove_prefix(scheme.size());

    DeviceUri uri;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        uri.host = std::string(text.substr(1, close - 1));
        text.remove_prefix(close + 1);
        if (!text.empty() && text.front() != ':' && text.front() != '/')
            return std::nullopt;
    } else {
        // With neither ':' nor '/' the whole rest is the host and nothing is left for a port or
        // path.
        const auto end = text.find_first_of(":/");
        uri.host = std::string(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    if (uri.host.empty() || uri.host.find_first_of(" \t\r\n") != std::string::npos)
        return std::nullopt;

    uri.port = std::string(defaultPort);
    // The port text runs to the next '/', so ":5554/x" gives "5554" and the resource "/x"; a bare
    // ":" leaves an empty port and fails.
    if (!text.empty() && text.front() == ':') {
        text.remove_prefix(1);
        const auto end = text.find('/');
        const std::string_view port = text.substr(0, end);
        if (!isPortNumber(port))
            return std::nullopt;
        uri.port = std::string(port);
        text.remove_prefix(port.size());
    }
    uri.resource = text.empty() ? "/" : std::string(text);

    boost::system::error_code ec;
    // Only the part before any '%' is checked, so "fe80::1%eth0" counts as a literal by its
    // address alone.
    boost::asio::ip::make_address(uri.host.substr(0, uri.host.find('%')), ec);
    uri.hostIsIpLiteral = !ec;
    return uri;
}

std::string DeviceUri::hostHeader() const
{
    return port == defaultPort ? host : host + ":" + port;
}

} // namespace kesp::connect
