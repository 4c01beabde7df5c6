#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A client that sees what TLS hands it, byte for byte: it speaks the upgrade and frames
// its requests itself and cuts what arrives into WebSocket frames by hand, because a
// WebSocket library would hide exactly what the hostile faults get wrong.
class RawClient
{
public:
    struct Frame
    {
        int opcode = 0;
        std::uint64_t length = 0;  // as the frame's header announces it
        std::string payload;       // what arrived of it, up to the first 64 KiB
        std::uint64_t received = 0;
    };

    // What arrived within the time watched.
    struct View
    {
        std::vector<Frame> frames;   // complete ones
        std::optional<Frame> unfinished;
        std::size_t reads = 0;
        std::size_t largestRead = 0;
    };

    // Connects to the simulator on [::1]:port and completes TLS and the upgrade; throws
    // when the upgrade is refused.
    explicit RawClient(std::uint16_t port);
    ~RawClient();

    // A masked binary frame as a client must send it; the mask of zeros leaves the
    // bytes as they are.
    void send(std::uint32_t primitive, std::uint32_t correlation, const std::string& payload = {});

    // Reads until enough frames are complete or the time is up.
    View watch(std::chrono::milliseconds time, std::size_t enoughFrames);

private:
    void consume(View& view);

    struct Private;
    std::unique_ptr<Private> d_;
    std::string pending_;
    std::optional<Frame> current_;
};
