#pragma once

#include <cstdint>
#include <memory>

// The practical limit of the upload benchmark: a plain TLS server on ::1 with no
// WebSocket in between. A sender writes an 8-byte big-endian length and that many
// bytes; the sink answers one byte once it has them all, the way the device answers
// FURQ once the whole message is in. Runs on a thread of its own; one connection
// after the other.
class TlsSink
{
public:
    // Listens on a free port of ::1 with a self-signed certificate like the simulator's.
    TlsSink();
    ~TlsSink();
    TlsSink(const TlsSink&) = delete;
    TlsSink& operator=(const TlsSink&) = delete;

    std::uint16_t port() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
