#pragma once

#include <cstdint>
#include <memory>

// A receiver that costs about as little as the plain TLS sink, so that an upload's
// figures are the sender's: a TLS server on ::1 that completes the WebSocket opening
// handshake and then reads frames into one reused buffer without unmasking them. Only
// the first four bytes of each message are unmasked, to tell FURQ from the rest; after
// a whole FURQ it answers FURS with status 0, and it answers a close frame. Runs on a
// thread of its own.
class WebSocketSink
{
public:
    // Listens on a free port of ::1 with a self-signed certificate like the simulator's.
    WebSocketSink();
    ~WebSocketSink();
    WebSocketSink(const WebSocketSink&) = delete;
    WebSocketSink& operator=(const WebSocketSink&) = delete;

    std::uint16_t port() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
