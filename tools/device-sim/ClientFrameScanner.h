#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Follows the WebSocket frames a client sends (RFC 6455 framing, after the opening
// handshake) just far enough to see where its close frame begins and what it holds.
// The WebSocket library answers a close frame on its own and says nothing about its
// body, so the server watches the decrypted byte stream with this to log the frame as
// it arrives, and to hold it back when told to ignore the client's close.
class ClientFrameScanner
{
public:
    struct CloseFrame
    {
        bool hasBody = false;
        std::optional<std::uint16_t> code; // present when the body holds one
    };

    // Takes the next bytes of the stream. Returns how many of them come before the
    // client's first close frame: all of them while none has begun, 0 once it has.
    std::size_t feed(const unsigned char* data, std::size_t size);

    bool closeStarted() const { return closeStarted_; }
    // Set once the close frame's header and status code (if any) have been read.
    const std::optional<CloseFrame>& closeFrame() const { return closeFrame_; }

private:
    void headerComplete();

    enum class State { Header, Payload, Done };
    State state_ = State::Header;
    unsigned char header_[14] = {};
    std::size_t headerFill_ = 0;
    std::size_t headerSize_ = 2;
    std::uint64_t remaining_ = 0;
    unsigned char mask_[4] = {};
    bool masked_ = false;
    unsigned char code_[2] = {};
    std::size_t codeFill_ = 0;
    bool closeStarted_ = false;
    std::optional<CloseFrame> closeFrame_;
};
