/*
 * Checks DeviceUri::parse on the address forms that discovery and users produce. Only the wss
 * scheme is accepted, with a bracketed IPv6 host (optionally with a zone), a dotted IPv4 host or a
 * host name. The port defaults to 443 and the resource defaults to /.
 */
#include <connect/DeviceUri.h>

#include <gtest/gtest.h>

using kesp::connect::DeviceUri;

namespace {

struct Parsed
{
    const char* text;
    const char* host;
    const char* port;
    const char* resource;
    bool ipLiteral;
    const char* hostHeader;
};

} // namespace

TEST(DeviceUri, addressesAsDiscoveryAndUsersWriteThem)
{
    const Parsed table[] = {
        {"wss://[::1]:5554", "::1", "5554", "/", true, "::1:5554"},
        {"wss://[fe80::1%eth0]:5554", "fe80::1%eth0", "5554", "/", true, "fe80::1%eth0:5554"},
        {"wss://[fe80::1%eth0]:5554/", "fe80::1%eth0", "5554", "/", true, "fe80::1%eth0:5554"},
        {"wss://192.168.1.1:5554/config", "192.168.1.1", "5554", "/config", true, "192.168.1.1:5554"},
        {"wss://router.local", "router.local", "443", "/", false, "router.local"},
        {"wss://router.local/x?y=1", "router.local", "443", "/x?y=1", false, "router.local"},
        {"wss://[::1]", "::1", "443", "/", true, "::1"},
    };
    for (const Parsed& row : table) {
        SCOPED_TRACE(row.text);
        const auto uri = DeviceUri::parse(row.text);
        ASSERT_TRUE(uri);
        EXPECT_EQ(uri->host, row.host);
        EXPECT_EQ(uri->port, row.port);
        EXPECT_EQ(uri->resource, row.resource);
        EXPECT_EQ(uri->hostIsIpLiteral, row.ipLiteral);
        EXPECT_EQ(uri->hostHeader(), row.hostHeader);
    }
}

TEST(DeviceUri, anythingElseIsRefused)
{
    // Refused inputs: other schemes, a missing host, an unclosed bracket or text after it, an
    // empty, zero, out-of-range or non-digit port, and a space in the host.
    for (const char* text : {"", "not a uri", "wss://", "wss://:5554", "ws://[::1]:5554", "https://[::1]:5554",
                             "wss://[::1:5554", "wss://[::1]x", "wss://[::1]:", "wss://[::1]:0",
                             "wss://[::1]:65536", "wss://[::1]:55a4", "wss://host name:5554"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DeviceUri::parse(text));
    }
}
