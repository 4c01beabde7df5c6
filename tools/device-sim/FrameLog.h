#pragma once

#include <connect/Framing.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

// The simulator's record of what crossed the wire, one JSON object per line, flushed
// line by line so a test can read it while the simulator runs. Payloads are logged
// only on request: they carry the PIN, the APN password and the WiFi key. Without a
// file every call does nothing.
class FrameLog
{
public:
    FrameLog();
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Truncates the file. False with the system's reason when it cannot be opened.
    bool open(const std::string& path, bool logPayloads, std::string& error);

    void listening(std::uint16_t port, const std::string& fingerprint);
    void opened(unsigned conn, const std::string& tlsVersion);
    void received(unsigned conn, const kesp::connect::Message& message);
    // event is "send" for an ordinary binary message, or how the hostile faults sent it
    // ("send-text", "send-drip"); unsolicited marks an answer nobody asked for.
    void sent(unsigned conn, const kesp::connect::Message& message, const char* event = "send",
              bool unsolicited = false);
    // A frame whose WebSocket length field announces more than it carries.
    void sentLyingLength(unsigned conn, const kesp::connect::Message& message, std::uint64_t announced,
                         std::size_t carried);
    // A flood of "frames" or "pings" begins; it ended after count of them.
    void floodStarted(unsigned conn, const char* kind, std::size_t bytes);
    void floodEnded(unsigned conn, std::uint64_t count);
    // Messages that are not frames of the protocol: text, or binary under 10 bytes.
    void receivedText(unsigned conn, std::size_t length);
    void receivedShort(unsigned conn, std::size_t length);
    void sentText(unsigned conn, std::size_t length);
    void sentShort(unsigned conn, std::size_t length);
    void closeFrame(unsigned conn, bool hasBody, std::optional<std::uint16_t> code);
    void closed(unsigned conn, const std::string& reason);
    void refusedUpgrade();
    void tlsFailed();

    // The payload as a JSON string: valid UTF-8 stays as it is, other bytes become
    // \u00XX so the line stays valid JSON whatever the payload holds.
    static std::string jsonString(std::string_view bytes);

private:
    void frame(const char* event, unsigned conn, const kesp::connect::Message& message,
               const std::string& extraFields = {});
    void write(const std::string& fields);

    std::FILE* file_ = nullptr;
    bool logPayloads_ = false;
    std::chrono::steady_clock::time_point start_;
};
