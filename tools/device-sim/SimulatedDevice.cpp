/*
 * Plays a router's half of the configuration protocol with no I/O. answer turns each request into
 * a reply built from three things: a configuration map that outlives connections, a key check
 * against the factory defaults, and a status map. The status either follows the router's start-up
 * by elapsed time or replays a script. The configuration starts as the defaults plus any
 * overrides. SSCQ writes change it, and later SGRQ and status answers read it back, so port 1's
 * reported address follows what was written.
 */
#include "SimulatedDevice.h"

#include <connect/Protocol.h>

#include <algorithm>
#include <functional>

namespace {

namespace primitive = kesp::connect::primitive;
namespace correlation = kesp::connect::correlation;
using kesp::connect::Message;
using namespace std::chrono_literals;

// How long a freshly started router takes: the modem initialises, then registers and
// brings the mobile link up, and only then can the remote-access tunnel connect.
constexpr auto modemReady = 3s;
constexpr auto mobileLinkUp = 6s;
constexpr auto tunnelUp = 10s;

// The modem states of interface.mobile.modem-state that the simulation passes through.
constexpr int modemInitialising = 1;
constexpr int modemRunning = 0;

// Signal strength wanders within what a modem reports in practice; -200 means "none".
constexpr int rssiLowest = -109;
constexpr int rssiHighest = -51;
constexpr int noSignal = -200;

const char* flag(bool on)
{
    return on ? "true" : "false";
}

} // namespace

// The generator is seeded from a hash of the serial, so two runs with the same serial, on the same
// standard library, walk the signal strength the same way.
SimulatedDevice::SimulatedDevice(const std::string& serial, const Map& configurationOverrides,
                                 std::vector<Map> statusScript)
    : configuration_(defaultConfiguration(serial)),
      statusScript_(std::move(statusScript)),
      start_(std::chrono::steady_clock::now()),
      random_(static_cast<unsigned>(std::hash<std::string>{}(serial)))
{
    for (const auto& [key, value] : configurationOverrides)
        configuration_[key] = value;
    // Taken after the overrides are applied, so port 1 in the first scripted status reflects a
    // configured static WAN; a script entry then only needs the keys that differ from this all-up
    // picture.
    scriptedStatus_ = settledStatus();
}

const std::vector<std::string>& SimulatedDevice::configurationKeys()
{
    // Built once, on first use, from the defaults of an empty serial; only the key names are used,
    // so the empty SSID suffix does not matter.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> result;
        for (const auto& [key, value] : defaultConfiguration({}))
            result.push_back(key);
        return result;
    }();
    return keys;
}

bool SimulatedDevice::isConfigurationKey(const std::string& key)
{
    const auto& keys = configurationKeys();
    // Binary search needs the list in ascending order; the defaults are written in that order and
    // the list is taken in the map's iteration order.
    return std::binary_search(keys.begin(), keys.end(), key);
}

SimulatedDevice::Map SimulatedDevice::defaultConfiguration(const std::string& serial)
{
    // A router as it leaves the factory: mobile data with automatic APN detection,
    // port 1 as WAN by DHCP, a DHCP server on the LAN, WiFi off but prepared, remote
    // access and SMS commands on.
    const std::string suffix = serial.size() > 4 ? serial.substr(serial.size() - 4) : serial;
    // Example: serial KR0000001 gives suffix 0001 and the SSID Rovured-0001; a serial of four
    // characters or fewer is used whole.
    return {
        {"dhcp.lan.ignore", "0"},
        {"dhcp.lan.limit", "150"},
        {"dhcp.lan.start", "100"},
        {"firewall.@forwarding[0].dest", "wan"},
        {"kesp.apn_detection.actual_imsi", "262019876543210"},
        {"kesp.apn_detection.disabled", "0"},
        {"kesp.control_messages.disabled", "0"},
        {"kesp.status_checks.minimize_mobile_traffic", "0"},
        {"kesp.zepa.disabled", "0"},
        {"network.@switch_vlan[0].ports", "1 6t"},
        {"network.@switch_vlan[1].ports", "0 6t"},
        {"network.lan.ipaddr", "192.168.1.1"},
        {"network.lan.netmask", "255.255.255.0"},
        {"network.mobile.apn", "internet"},
        {"network.mobile.disabled", "0"},
        {"network.mobile.password", ""},
        {"network.mobile.pincode", ""},
        {"network.mobile.username", ""},
        {"network.wan.disabled", "0"},
        {"network.wan.dns", ""},
        {"network.wan.gateway", ""},
        {"network.wan.ipaddr", ""},
        {"network.wan.netmask", ""},
        {"network.wan.proto", "dhcp"},
        {"wireless.radio0.channel", "auto"},
        {"wireless.radio0.disabled", "1"},
        {"wireless.radio0_ap.key", "7Hq4-mZ2r-Wx8c"},
        {"wireless.radio0_ap.ssid", "Rovured-" + suffix},
    };
}

// Each reply carries the fixed correlation number of its request kind, not one copied from the
// request; only SSCQ and FURQ answers set a status, 0 for success and 1 for refusal.
std::optional<Message> SimulatedDevice::answer(const Message& request)
{
    Message reply;
    switch (request.primitive) {
    case primitive::SGRQ:
        reply.primitive = primitive::SGRS;
        reply.correlationNumber = correlation::SGRQ;
        reply.payload = KeyValueText::format(configuration_);
        return reply;
    case primitive::STRQ:
        reply.primitive = primitive::STRS;
        reply.correlationNumber = correlation::STRQ;
        reply.payload = KeyValueText::format(nextStatus());
        return reply;
    case primitive::SSCQ:
        reply.primitive = primitive::SSCS;
        reply.correlationNumber = correlation::SSCQ;
        // A write with some unknown keys still stores its known keys but is answered with 1.
        reply.status = store(request.payload) ? 0 : 1;
        return reply;
    case primitive::FURQ:
        reply.primitive = primitive::FURS;
        reply.correlationNumber = correlation::FURQ;
        // A payload shorter than four bytes compares unequal and gets 1; nothing of the image is
        // kept either way.
        reply.status = request.payload.compare(0, 4, firmwareMagic, 4) == 0 ? 0 : 1;
        return reply;
    default:
        // KALV and LCFG are taken silently; anything else is not the device's business.
        return std::nullopt;
    }
}

bool SimulatedDevice::store(std::string_view payload)
{
    bool allKnown = true;
    // Keys in ignoredOnWrite_ count as known, so the write is answered with success while the
    // stored value stays as it was.
    for (auto& [key, value] : KeyValueText::parse(payload)) {
        if (!isConfigurationKey(key))
            allKnown = false;
        else if (ignoredOnWrite_.count(key) == 0)
            configuration_[key] = std::move(value);
    }
    return allKnown;
}

SimulatedDevice::Map SimulatedDevice::nextStatus()
{
    if (statusScript_.empty())
        return simulatedStatus();
    // Each call merges the next script map into the running status, so keys a map leaves out keep
    // their last value.
    for (const auto& [key, value] : statusScript_[scriptPosition_])
        scriptedStatus_[key] = value;
    // The position stops at the last map, which is then reapplied on every call: with three maps,
    // calls one to three apply maps 0, 1 and 2, and every later call applies map 2 again.
    if (scriptPosition_ + 1 < statusScript_.size())
        ++scriptPosition_;
    return scriptedStatus_;
}

// A missing key reads as empty, which the != "1" tests below count as enabled.
std::string SimulatedDevice::value(const std::string& key) const
{
    const auto found = configuration_.find(key);
    return found == configuration_.end() ? std::string() : found->second;
}

SimulatedDevice::Map SimulatedDevice::simulatedStatus()
{
    // Time counts from the object's construction, i.e. process start, so reconnecting does not
    // replay the start-up. At 4 s the modem runs but the link is down; at 7 s the mobile link is
    // up; from 10 s the tunnel is up too, if enabled.
    const auto uptime = std::chrono::steady_clock::now() - start_;
    const bool mobileEnabled = value("network.mobile.disabled") != "1";
    const bool modemUp = uptime >= modemReady;
    // Disabling mobile data keeps the link, and with it the tunnel, down for good, while the modem
    // still reports running.
    const bool mobileLink = mobileEnabled && modemUp && uptime >= mobileLinkUp;
    const bool tunnelEnabled = value("kesp.zepa.disabled") != "1";

    if (modemUp) {
        // A small random walk, as the reported strength of a parked router moves.
        std::uniform_int_distribution<int> step(-3, 3);
        // Every status request after the modem is ready moves the strength by -3 to +3, held
        // within -109..-51; before that -200 is reported and rssi_ does not move.
        rssi_ = std::clamp(rssi_ + step(random_), rssiLowest, rssiHighest);
    }

    Map status = {
        {"interface.eth0.1.link", "true"},
        {"interface.eth0.2.link", "true"},
        {"interface.mobile.enabled", flag(mobileEnabled)},
        {"interface.mobile.link", flag(mobileLink)},
        {"interface.mobile.modem-state",
         std::to_string(modemUp ? modemRunning : modemInitialising)},
        {"interface.mobile.rssi", std::to_string(modemUp ? rssi_ : noSignal)},
        {"interface.tap_kesp.enabled", flag(tunnelEnabled)},
        {"interface.tap_kesp.link", flag(tunnelEnabled && mobileLink && uptime >= tunnelUp)},
    };
    fillPort1Lease(status);
    return status;
}

// Reports everything up regardless of the configuration, with the current rssi_; only port 1
// follows the configured WAN.
SimulatedDevice::Map SimulatedDevice::settledStatus() const
{
    Map status = {
        {"interface.eth0.1.link", "true"},
        {"interface.eth0.2.link", "true"},
        {"interface.mobile.enabled", "true"},
        {"interface.mobile.link", "true"},
        {"interface.mobile.modem-state", std::to_string(modemRunning)},
        {"interface.mobile.rssi", std::to_string(rssi_)},
        {"interface.tap_kesp.enabled", "true"},
        {"interface.tap_kesp.link", "true"},
    };
    fillPort1Lease(status);
    return status;
}

void SimulatedDevice::fillPort1Lease(Map& status) const
{
    // What port 1 holds: a lease from the upstream DHCP server, the static setting,
    // or nothing while the port serves the LAN.
    std::string address, netmask, gateway, dns;
    // With the WAN disabled the four keys are still written, as empty strings. A DHCP WAN gets a
    // fixed lease, and any other proto copies the static settings, which are empty where unset.
    if (value("network.wan.disabled") != "1") {
        if (value("network.wan.proto") == "dhcp") {
            address = "192.168.178.47";
            netmask = "255.255.255.0";
            gateway = "192.168.178.1";
            dns = "192.168.178.1 9.9.9.9";
        } else {
            address = value("network.wan.ipaddr");
            netmask = value("network.wan.netmask");
            gateway = value("network.wan.gateway");
            dns = value("network.wan.dns");
        }
    }
    status["interface.eth0.1.address"] = address;
    status["interface.eth0.1.netmask"] = netmask;
    status["interface.eth0.1.gateway"] = gateway;
    status["interface.eth0.1.dns"] = dns;
}
