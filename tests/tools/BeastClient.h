#pragma once

#include <connect/Framing.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// What a client of the device does, written with Beast rather than the project's own
// client (or its WebSocket channel) so the simulator is checked against an independent
// implementation. Blocking; every call throws on a failure.
class BeastClient
{
public:
    static constexpr std::uint16_t normalClosure = 1000;
    static constexpr std::uint16_t goingAway = 1001;

    // Connects to the simulator on [::1]:port and completes TLS and the upgrade.
    explicit BeastClient(std::uint16_t port);
    ~BeastClient();

    void send(std::uint32_t primitive, std::uint32_t correlation, const std::string& payload = {});
    kesp::connect::Message receive();
    kesp::connect::Message request(std::uint32_t primitive, std::uint32_t correlation,
                                   const std::string& payload = {});

    // Reads until the connection ends; true when it ended with the closing handshake
    // (the simulator's close frame), false when it was cut.
    bool readEndsWithCloseFrame();

    // A close frame with this code, or without a body; waits for the answer.
    void close(std::optional<std::uint16_t> code);

private:
    struct Private;
    std::unique_ptr<Private> d_;
};
