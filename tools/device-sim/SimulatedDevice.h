#pragma once

#include "KeyValueText.h"

#include <connect/Framing.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

// The router's side of the configuration protocol, without any networking: what it
// stores, what it reports and how it answers each request. One object lives as long
// as the process, so the configuration survives reconnects as on a real device.
class SimulatedDevice
{
public:
    using Map = KeyValueText::Map;

    // configurationOverrides replace defaults; statusScript, when not empty, replaces
    // the simulated status by the given sequence of maps.
    SimulatedDevice(const std::string& serial, const Map& configurationOverrides,
                    std::vector<Map> statusScript);

    // The answer to a request, or nothing for what the device never answers: KALV,
    // LCFG and primitives it does not know.
    std::optional<kesp::connect::Message> answer(const kesp::connect::Message& request);

    const Map& configuration() const { return configuration_; }
    // Keys a write names that the device answers for but does not store, as a router
    // whose firmware quietly drops a setting does.
    void ignoreOnWrite(std::set<std::string> keys) { ignoredOnWrite_ = std::move(keys); }

    // The status as the next STRS reports it; every call moves time on.
    Map nextStatus();

    // The 28 keys the device stores; anything else is refused by SSCQ.
    static const std::vector<std::string>& configurationKeys();
    static bool isConfigurationKey(const std::string& key);
    static Map defaultConfiguration(const std::string& serial);

    // The firmware image magic number a FURQ payload must start with.
    static constexpr char firmwareMagic[] = "\x27\x05\x19\x56";

private:
    // Stores every line of an SSCQ payload with a known key; false when any key was
    // unknown (such lines are not stored).
    bool store(std::string_view payload);
    Map simulatedStatus();
    Map settledStatus() const;
    void fillPort1Lease(Map& status) const;
    std::string value(const std::string& key) const;

    Map configuration_;
    std::set<std::string> ignoredOnWrite_;
    std::vector<Map> statusScript_;
    std::size_t scriptPosition_ = 0;
    Map scriptedStatus_;
    std::chrono::steady_clock::time_point start_;
    std::minstd_rand random_;
    int rssi_ = -77;
};
